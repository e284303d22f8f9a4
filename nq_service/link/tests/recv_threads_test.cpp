// The receive and UDP threads, started by the library, against the simulated
// controller.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/connection_table.h"
#include "link/realtime.h"
#include "link/recv_framer.h"
#include "link/reply_slot.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_link.h"
#include "sim_controller.h"
#include "udp_stranger.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A wait for another thread that should end long before this has hung (a busy machine stretches
// one to seconds).
constexpr std::chrono::milliseconds kHungMs = 30s;

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = kHungMs) {
    const auto until = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// What the registered callback saw.
std::mutex g_seen_lock;
std::condition_variable g_seen_cv;
std::vector<RobotStatus> g_seen;
std::atomic<int> g_callback_delay_ms{0};

void on_status(RobotStatus st) {
    std::this_thread::sleep_for(std::chrono::milliseconds(g_callback_delay_ms.load()));
    std::lock_guard<std::mutex> hold(g_seen_lock);
    g_seen.push_back(st);
    g_seen_cv.notify_all();
}

bool wait_seen(std::size_t n, std::chrono::milliseconds timeout = kHungMs) {
    std::unique_lock<std::mutex> hold(g_seen_lock);
    return g_seen_cv.wait_for(hold, timeout, [&] { return g_seen.size() >= n; });
}

std::vector<RobotStatus> seen() {
    std::lock_guard<std::mutex> hold(g_seen_lock);
    return g_seen;
}

std::string datagram(int joint1_millideg) {
    return "{\"joint_status\":{\"joint_current\":[1000,0,0,0,0,0],\"joint_en_flag\":[1,1,1,1,1,1],"
           "\"joint_err_code\":[0,0,0,0,0,0],\"joint_position\":[" +
           std::to_string(joint1_millideg) +
           ",0,0,0,0,0],\"joint_temperature\":[0,0,0,0,0,0],\"joint_voltage\":[0,0,0,0,0,0]},"
           "\"waypoint\":{\"quat\":[1000000,0,0,0],\"euler\":[0,0,0],\"position\":[100000,0,0]},\"err\":[0]}";
}

// A UDP socket sending from a given loopback address.
int sender_from(const char* address) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, address, &src.sin_addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src), 0);
    return fd;
}

class RealtimeThread : public ::testing::Test {
protected:
    void SetUp() override { NQ_API_Init(0, nullptr); }

    // A controller connection in the table and the push socket, receiving with `timeout`.
    void connect(std::chrono::milliseconds timeout = 300ms, int push_cycle = 2) {
        ctrl_ = nq::sim::connect_to(sim_.port());
        ASSERT_GE(ctrl_, 0);
        ASSERT_GE(nq::register_socket(ctrl_), 0);
        Init_Socket_Joint(0, ctrl_);
        nq::g_push_cycle.store(push_cycle);
        nq::g_robot_status_callback.store(on_status);
        open_push_socket(timeout);
    }

    // The push socket, as the connection start makes it: bound, with a receive time-out.
    void open_push_socket(std::chrono::milliseconds timeout) {
        const int udp = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        getsockname(udp, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        const long us = static_cast<long>(timeout.count()) * 1000;
        timeval tv{us / 1000000, static_cast<suseconds_t>(us % 1000000)};
        setsockopt(udp, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        nq::store_shared(g_udp_socket, udp);
    }

    void TearDown() override {
        nq::g_robot_status_callback.store(nullptr);
        if (ctrl_ > 0) Arm_Socket_Close(ctrl_);
    }

    bool push(const std::string& text) const {
        nq::sim::UdpSender sender(port_);
        return sender.send(text);
    }

    nq::sim::SimController sim_;
    int ctrl_ = -1;
    uint16_t port_ = 0;
};

TEST_F(RealtimeThread, DatagramFromTheControllerReachesTheCallbackInDegrees) {
    connect(300ms, 100);  // current for 10,199 ms: still when looked at, however busy the machine
    ASSERT_TRUE(push(datagram(90500)));
    ASSERT_TRUE(wait_seen(1));
    const RobotStatus st = seen()[0];
    EXPECT_EQ(st.errCode, 0);
    EXPECT_FLOAT_EQ(st.joint_position[0], 90.5f);
    EXPECT_FLOAT_EQ(st.waypoint.position[0], 0.1f);
    ASSERT_NE(st.arm_ip, nullptr);
    EXPECT_STREQ(st.arm_ip, "127.0.0.1");
    EXPECT_TRUE(nq::state_is_current());
    RobotStatus copy{};
    nq::copy_robot_status(&copy);
    EXPECT_FLOAT_EQ(copy.joint_position[0], 90.5f);
}

TEST_F(RealtimeThread, DatagramsFromOtherHostsAreDropped) {
    connect();
    const int intruder = sender_from("127.0.0.2");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string forged = datagram(-170000);
    ASSERT_EQ(sendto(intruder, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(forged.size()));
    close(intruder);
    ASSERT_TRUE(push(datagram(1000)));
    ASSERT_TRUE(wait_seen(1));
    std::this_thread::sleep_for(100ms);
    const auto all = seen();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FLOAT_EQ(all[0].joint_position[0], 1.0f);
    RobotStatus copy{};
    nq::copy_robot_status(&copy);
    EXPECT_FLOAT_EQ(copy.joint_position[0], 1.0f);
}

TEST_F(RealtimeThread, NoConnectionNoState) {
    connect();
    // Take the controller out of the table: its datagrams now come from nobody we know.
    const int idx = Get_Socket_Idx(ctrl_);
    ASSERT_GE(idx, 0);
    nq::store_shared(SockInfo[idx].sock, 0);
    ASSERT_TRUE(push(datagram(2000)));
    EXPECT_FALSE(wait_seen(1, 300ms));
    nq::store_shared(SockInfo[idx].sock, ctrl_);
    ASSERT_TRUE(push(datagram(3000)));
    ASSERT_TRUE(wait_seen(1));
    EXPECT_FLOAT_EQ(seen()[0].joint_position[0], 3.0f);
}

TEST_F(RealtimeThread, FullSizeAndOversizedDatagramsAreSafe) {
    connect();
    std::string full = datagram(4000);
    full.append(1024 - full.size(), ' ');  // exactly 1024 bytes, still valid JSON
    ASSERT_EQ(full.size(), 1024u);
    ASSERT_TRUE(push(full));
    ASSERT_TRUE(wait_seen(1));
    EXPECT_EQ(seen()[0].errCode, 0);
    EXPECT_FLOAT_EQ(seen()[0].joint_position[0], 4.0f);

    std::string longer = datagram(5000);
    longer.insert(1, "\"pad\":\"" + std::string(3000, 'p') + "\",");  // cut at 1024: not JSON any more
    ASSERT_TRUE(push(longer));
    ASSERT_TRUE(wait_seen(2));
    EXPECT_EQ(seen()[1].errCode, 9);
    EXPECT_FLOAT_EQ(seen()[1].joint_position[0], 4.0f);
}

// The controller's last state stops being current by its window (cycle 2:
// 399 ms from its arrival) while another host keeps sending, with the socket's
// receive time-out far away.
TEST_F(RealtimeThread, StateStopsBeingCurrentByItsWindowWhileAStrangerSends) {
    connect(5000ms, 2);
    const nq::sim::UdpStranger stranger(port_, datagram(-170000));
    ASSERT_TRUE(stranger.ready());
    ASSERT_TRUE(eventually([&] { return stranger.sent() > 0; }));
    const auto sent = Clock::now();
    ASSERT_TRUE(push(datagram(1000)));
    ASSERT_TRUE(wait_seen(1));
    const auto seen_at = Clock::now();
    EXPECT_TRUE(eventually([] { return !nq::state_is_current(); })) << "the stranger kept it current";
    const auto stale_at = Clock::now();
    EXPECT_GE(stale_at - sent, 398ms);  // not before its window
    // Nor long after it (a busy machine may hold this thread's looks up for a while).
    EXPECT_LE(stale_at - seen_at, 399ms + 2s) << "the stranger kept it current for a while";
    const int before = stranger.sent();
    EXPECT_TRUE(eventually([&] { return stranger.sent() >= before + 20; }));
    EXPECT_FALSE(nq::state_is_current());
    ASSERT_TRUE(push(datagram(1000)));
    ASSERT_TRUE(wait_seen(2));
    EXPECT_EQ(seen().size(), 2u);  // none of the stranger's
}

TEST_F(RealtimeThread, SlowCallbackDoesNotStretchTheWindow) {
    // Cycle 0: current for 199 ms from arrival, while the callback still runs.
    connect(5000ms, 0);
    g_callback_delay_ms = 260;
    ASSERT_TRUE(push(datagram(1000)));
    ASSERT_TRUE(wait_seen(1));
    EXPECT_FALSE(nq::state_is_current());
    g_callback_delay_ms = 0;
    // A state after a pause longer than its window is current from its arrival.
    nq::g_push_cycle.store(2);
    // Told only by a look within the window after sending: a busy machine may hold the look up
    // past it, and then another state is sent.
    bool looked_in_time = false;
    for (std::size_t sent = 2; !looked_in_time && sent <= 10; ++sent) {
        std::this_thread::sleep_for(500ms);
        const auto before = Clock::now();
        ASSERT_TRUE(push(datagram(2000)));
        ASSERT_TRUE(wait_seen(sent));
        const bool current = nq::state_is_current();
        looked_in_time = Clock::now() - before < 399ms;
        EXPECT_TRUE(current || !looked_in_time) << "state " << sent;
    }
    EXPECT_TRUE(looked_in_time) << "never looked within the window";
    EXPECT_FLOAT_EQ(seen()[1].joint_position[0], 2.0f);
}

TEST_F(RealtimeThread, ClosingAConnectionEndsThePushUntilANewSocket) {
    // Cycle 100: the state is current for 10,199 ms.
    connect(30000ms, 100);
    ASSERT_TRUE(push(datagram(1000)));
    ASSERT_TRUE(wait_seen(1));
    // Closed while the thread waits on it: the state goes stale at once, not
    // after its window or the receive time-out (a busy machine may hold the
    // looks up for seconds).
    Arm_Socket_Close(ctrl_);
    EXPECT_TRUE(eventually([] { return !nq::state_is_current(); }, 5000ms));
    EXPECT_EQ(nq::load_shared(g_udp_socket), -1);
    ctrl_ = nq::sim::connect_to(sim_.port());
    ASSERT_GE(nq::register_socket(ctrl_), 0);
    open_push_socket(2000ms);
    ASSERT_TRUE(push(datagram(7000)));
    ASSERT_TRUE(wait_seen(2));
    EXPECT_FLOAT_EQ(seen()[1].joint_position[0], 7.0f);
}

TEST_F(RealtimeThread, PushSocketThatIsNoSocketIsWaitedOut) {
    connect(2000ms, 10);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const int udp = nq::exchange_shared(g_udp_socket, pipe_fds[0]);
    std::this_thread::sleep_for(250ms);
    nq::store_shared(g_udp_socket, udp);
    ASSERT_TRUE(push(datagram(8000)));
    ASSERT_TRUE(wait_seen(1));
    EXPECT_FLOAT_EQ(seen()[0].joint_position[0], 8.0f);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

// A callback that holds on from the moment its replacement begins: whoever replaced it may
// let its code go (a plugin unloaded) as soon as the replacement returns.
std::mutex g_held_lock;
std::condition_variable g_held_cv;
bool g_held_entered = false;
bool g_replacing = false;
std::atomic<bool> g_held_returned{false};

void held_callback(RobotStatus) {
    std::unique_lock<std::mutex> hold(g_held_lock);
    g_held_entered = true;
    g_held_cv.notify_all();
    g_held_cv.wait_for(hold, 10s, [] { return g_replacing; });
    hold.unlock();
    std::this_thread::sleep_for(200ms);
    g_held_returned = true;
}

TEST_F(RealtimeThread, ReplacedCallbackHasReturnedWhenItsReplacementReturns) {
    connect();
    nq::g_robot_status_callback.store(held_callback);
    ASSERT_TRUE(push(datagram(1000)));
    {
        std::unique_lock<std::mutex> hold(g_held_lock);
        ASSERT_TRUE(g_held_cv.wait_for(hold, 10s, [] { return g_held_entered; }));
        g_replacing = true;
        g_held_cv.notify_all();
    }
    Realtime_Arm_Joint_State(on_status);
    EXPECT_TRUE(g_held_returned);
}

// A callback that replaces itself cannot wait for its own return.
void replacing_callback(RobotStatus st) {
    Realtime_Arm_Joint_State(on_status);
    on_status(st);
}

TEST_F(RealtimeThread, CallbackReplacesItself) {
    connect();
    nq::g_robot_status_callback.store(replacing_callback);
    ASSERT_TRUE(push(datagram(1000)));
    ASSERT_TRUE(wait_seen(1, 30s));
    ASSERT_TRUE(push(datagram(2000)));
    ASSERT_TRUE(wait_seen(2, 30s));
}

// Bytes the library has not read yet on its side of a connection.
int unread(int fd) {
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

// n connections in the table, simulator connection i on fds[i]; the last one
// has seven joints when asked.
template <std::size_t N>
void connect_all(nq::sim::SimController& sim, int (&fds)[N], bool last_seven = false) {
    NQ_API_Init(0, nullptr);
    for (std::size_t i = 0; i < N; ++i) {
        fds[i] = nq::sim::connect_to(sim.port());
        ASSERT_GE(fds[i], 0);
        ASSERT_TRUE(sim.wait_connections(static_cast<int>(i + 1), kHungMs));
        ASSERT_GE(nq::register_socket(fds[i]), 0);
        Init_Socket_Joint(last_seven && i + 1 == N ? 1 : 0, fds[i]);
    }
}

TEST(RecvThread, DrainsEveryConnectionWhileOneNeverEndsItsLine) {
    nq::sim::SimController sim;
    int fds[3];
    connect_all(sim, fds, true);
    // Connection 0 starts a line and never finishes it; 1 streams notices and a
    // line far longer than any reply; 2 gets a reply in three pieces.
    sim.send(0, nq::sim::raw("{\"joint_state\":{\"joint\":[1,2,3"));
    std::string burst;
    for (int i = 0; i < 400; ++i)
        burst += "{\"state\":\"joint_state\",\"joint\":[1,2,3,4,5,6],\"pose\":[1,2,3,4,5,6],\"arm_err\":0}\r\n";
    burst += "{\"big\":\"" + std::string(nq::ReplyFramer::kTextBytes + 50000, 'b') + "\"}\r\n";
    burst += "{\"command\":\"set_joint_max_speed\",\"joint_max_speed\":true}\r\n";
    sim.send(1, nq::sim::raw(burst));
    sim.send(2, nq::sim::split("{\"command\":\"joint_max_speed\",\"joint_speed\":[1,2,3,4,5,6,7]}", 20, 5ms));
    EXPECT_TRUE(eventually([&] { return unread(fds[1]) == 0 && unread(fds[2]) == 0; }));
    EXPECT_TRUE(eventually([&] { return unread(fds[0]) == 0; }));
    for (int fd : fds) Arm_Socket_Close(fd);
}

double cpu_ms() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto ms = [](timeval t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(use.ru_utime) + ms(use.ru_stime);
}

// The thread waits for data instead of looking: a connection whose controller
// hung up (its socket stays readable for ever) must not keep it spinning, and
// the other connections are still served.
TEST(RecvThread, ClosedPeerAndIdleConnectionsKeepTheThreadAsleep) {
    nq::sim::SimController sim;
    int fds[2];
    connect_all(sim, fds);
    sim.send(0, nq::sim::raw("{\"state\":\"pose_state\"") + nq::sim::close_connection());
    ASSERT_TRUE(sim.wait_closed(0, kHungMs));
    std::this_thread::sleep_for(50ms);
    const double before = cpu_ms();
    std::this_thread::sleep_for(500ms);
    // A spinning thread would have used about the whole half second.
    EXPECT_LT(cpu_ms() - before, 250.0);
    sim.send(1, nq::sim::raw("{\"state\":\"pose_state\",\"pose\":[1,2,3,4,5,6],\"arm_err\":0}\r\n"));
    EXPECT_TRUE(eventually([&] { return unread(fds[1]) == 0; }));
    for (int fd : fds) Arm_Socket_Close(fd);
}

TEST(RecvThread, ConnectionsCloseWhileTheControllerStreams) {
    nq::sim::SimController sim;
    NQ_API_Init(0, nullptr);
    std::string burst;
    for (int i = 0; i < 200; ++i) burst += "{\"state\":\"pose_state\",\"pose\":[1,2,3,4,5,6],\"arm_err\":0}\r\n";
    for (int round = 0; round < 20; ++round) {
        const int fd = nq::sim::connect_to(sim.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sim.wait_connections(round + 1, kHungMs));
        ASSERT_GE(nq::register_socket(fd), 0);
        sim.send(round, nq::sim::raw(burst) + nq::sim::raw(burst, 1ms) + nq::sim::raw(burst, 1ms));
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        Arm_Socket_Close(fd);  // the platform hands the number out again next round
    }
    // The last connection still works after all that.
    const int fd = nq::sim::connect_to(sim.port());
    ASSERT_TRUE(sim.wait_connections(21, kHungMs));
    ASSERT_GE(nq::register_socket(fd), 0);
    sim.send(20, nq::sim::raw(burst));
    EXPECT_TRUE(eventually([&] { return unread(fd) == 0; }));
    Arm_Socket_Close(fd);
}

// A caller may enter its connection in the exported table itself, as the
// connection start does: the socket in the first free entry, then the arm
// model through Init_Socket_Joint.
int enter_in_table(int fd) {
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        if (nq::load_shared(SockInfo[i].sock) != 0) continue;
        nq::store_shared(SockInfo[i].sock, fd);
        return i;
    }
    return -1;
}

constexpr const char* kSpeedReply = "{\"command\":\"joint_max_speed\",\"joint_speed\":[1000,2000,3000,4000,5000,6000]}";

class TableEntry : public ::testing::Test {
protected:
    void SetUp() override {
        NQ_API_Init(0, nullptr);
        nq::store_shared(m_nOutTime, 3000);
        sim_.on("get_joint_max_speed", nq::sim::answer(kSpeedReply));
    }
    void TearDown() override {
        for (int fd : fds_) Arm_Socket_Close(fd);
    }
    int connect() {
        const int fd = nq::sim::connect_to(sim_.port());
        EXPECT_GE(fd, 0);
        fds_.push_back(fd);
        EXPECT_TRUE(sim_.wait_connections(static_cast<int>(fds_.size()), kHungMs));
        return fd;
    }
    // The thread has looked at the table and waits for data.
    static void let_the_receiver_settle() { std::this_thread::sleep_for(50ms); }

    nq::sim::SimController sim_;
    std::vector<int> fds_;
};

TEST_F(TableEntry, SocketEnteredByTheCallerAndCompletedGetsItsReplies) {
    let_the_receiver_settle();
    const int fd = connect();
    ASSERT_EQ(enter_in_table(fd), 0);
    ASSERT_EQ(Init_Socket_Joint(0, fd), 0);
    float speeds[7] = {};
    EXPECT_EQ(Get_Joint_Speed(fd, speeds), 0);
    EXPECT_GT(speeds[5], speeds[0]);
}

// Nothing tells the thread about this entry: it finds it on its own.
TEST_F(TableEntry, SocketEnteredWithoutAWakeUpIsReadSoon) {
    let_the_receiver_settle();
    const int fd = connect();
    const int idx = enter_in_table(fd);
    ASSERT_EQ(idx, 0);
    sim_.send(0, nq::sim::answer(kSpeedReply));
    // Soon: the thread looks at the table every few ms (a busy machine may hold it up for seconds).
    EXPECT_TRUE(eventually([&] { return nq::slot::ready(Joint_Max_Speed_Cmd, idx); }, 5000ms));
}

// A controller that hung up leaves its entry's reading ended; the caller
// closes it and enters a new connection that got the same socket number.
TEST_F(TableEntry, NewConnectionUnderAClosedOnesNumberIsRead) {
    static std::atomic<bool> hold{false};
    static std::atomic<bool> held{false};
    NQ_API_Init(0, [](CallbackData) {
        held = true;
        while (hold) std::this_thread::sleep_for(1ms);
        held = false;
    });
    nq::store_shared(m_nOutTime, 3000);
    const int old_fd = connect();
    ASSERT_EQ(nq::register_socket(old_fd), 0);
    ASSERT_EQ(Init_Socket_Joint(0, old_fd), 0);
    const int other = connect();
    ASSERT_EQ(nq::register_socket(other), 1);
    ASSERT_EQ(Init_Socket_Joint(0, other), 0);
    sim_.send(0, nq::sim::close_connection());
    ASSERT_TRUE(sim_.wait_closed(0, kHungMs));
    // The receiver sees the hang-up, then stops in the callback of a notice
    // on the other connection while the entry is closed and entered again.
    hold = true;
    sim_.send(1, nq::sim::answer("{\"state\":\"pose_state\",\"pose\":[1,2,3,4,5,6],\"arm_err\":0}"));
    ASSERT_TRUE(eventually([] { return held.load(); }));
    Arm_Socket_Close(old_fd);
    fds_.erase(fds_.begin());
    const int fresh = nq::sim::connect_to(sim_.port());
    ASSERT_TRUE(sim_.wait_connections(3, kHungMs));
    if (fresh != old_fd) {
        ASSERT_EQ(dup2(fresh, old_fd), old_fd);
        close(fresh);
    }
    fds_.push_back(old_fd);
    ASSERT_EQ(enter_in_table(old_fd), 0);
    ASSERT_EQ(Init_Socket_Joint(0, old_fd), 0);
    hold = false;
    float speeds[7] = {};
    EXPECT_EQ(Get_Joint_Speed(old_fd, speeds), 0);
}

}  // namespace
