// A socket number is the library's only while the connection table holds it:
// a close, a queued text or an upload's hold never reaches a descriptor the
// program owns, nor the next connection the platform gives the same number.
// Two threads asking one arm the same kind of question each get their own
// answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <string>
#include <thread>

#include "link/connection_table.h"
#include "link/recv_socket_guard.h"
#include "link/send_whole.h"
#include "nq_io.h"
#include "nq_programs.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"

namespace nq::test {
namespace {

namespace fs = std::filesystem;

// A descriptor of the program's own, at the lowest free number at or above
// at, naming the same file as fd.
int program_file(int at) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (at <= 0) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, at);
    ::close(fd);
    return moved;
}

// Whether fd is still open on /dev/null.
bool still_the_programs(int fd) {
    struct stat got {};
    struct stat null {};
    return ::fstat(fd, &got) == 0 && ::stat("/dev/null", &null) == 0 && got.st_rdev == null.st_rdev &&
           S_ISCHR(got.st_mode);
}

// Runs each of fns on a thread of its own, all released at the same moment.
template <class... F>
void at_once(F&&... fns) {
    std::latch go(static_cast<std::ptrdiff_t>(sizeof...(fns)));
    std::thread threads[] = {std::thread([&] {
        go.arrive_and_wait();
        fns();
    })...};
    for (auto& t : threads) t.join();
}

// A small file to upload.
fs::path upload_file() {
    const fs::path p = fs::temp_directory_path() / ("nq_hold_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(p, std::ios::binary) << "{\"file\":6}\n";
    return p;
}

int upload(int sock, const fs::path& file) {
    Send_Project_Params params{};
    file.string().copy(params.project_path, sizeof params.project_path - 1);
    params.project_path_len = static_cast<int>(file.string().size());
    return Send_TrajectoryFile(sock, params, nullptr);
}

}  // namespace

// A program's own descriptors, low and high, and a closed connection's number
// that the program opened again: a close of any of them touches nothing, with
// an arm connected or not.
void close_of_a_number_that_is_not_a_connection(SeveralArms& f) {
    SimulatedArm& a = f.started_arm();
    ASSERT_GE(a.sock, 32);
    const int low = program_file(0);
    const int high = program_file(200);
    ASSERT_GE(low, 0);
    ASSERT_GE(high, 200);
    for (const int fd : {low, high}) {
        Arm_Socket_Close(fd);
        EXPECT_TRUE(still_the_programs(fd)) << "descriptor " << fd << ", an arm connected";
    }
    const int a_sock = a.sock;
    close_arm(a);
    for (const int fd : {low, high}) {
        Arm_Socket_Close(fd);
        EXPECT_TRUE(still_the_programs(fd)) << "descriptor " << fd << ", no arm connected";
    }
    const int reused = program_file(a_sock);
    ASSERT_EQ(reused, a_sock) << "the program did not get the closed connection's number";
    Arm_Socket_Close(a_sock);
    EXPECT_TRUE(still_the_programs(reused)) << "a second close of the connection closed the program's file";
    for (const int fd : {low, high, reused}) ::close(fd);

    // A close of a stale number beside a start: before the start enters its
    // socket the close touches nothing; after, the number is the start's and
    // the close ends it (5). Never a start that waits out its limit, nor a
    // race on the descriptor (ThreadSanitizer).
    SimulatedArm& b = f.add_arm();
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_GE(f.start(a), 32);
        const int stale = a.sock;
        close_arm(a);
        at_once([&] { Arm_Socket_Close(stale); }, [&] { f.start(b); });
        EXPECT_TRUE(b.sock >= 32 || b.sock == NQ_ERR_NO_CONNECTION) << "round " << round << ": " << b.sock;
        if (b.sock >= 32) close_arm(b);
    }
}

// A listening socket of the row's own: each connection to it is entered in the
// table as a start enters its socket (a number from 32 up, connected, then
// entered), without a start-up's queries, so a row can make thousands.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(fd_, 64);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        addr_ = addr;
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // A connection entered in the table: its socket, or -1.
    int enter() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int sock = ::fcntl(fd, F_DUPFD_CLOEXEC, 32);
        ::close(fd);
        if (::connect(sock, reinterpret_cast<const sockaddr*>(&addr_), sizeof addr_) != 0 ||
            register_socket(sock) < 0) {
            ::close(sock);
            return -1;
        }
        return sock;
    }
    // Closes the far ends of the connections made so far.
    void drop_peers() const {
        for (int peer; (peer = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) ::close(peer);
    }

private:
    int fd_ = -1;
    sockaddr_in addr_{};
};

// Two threads close A while a third enters C, which may take A's number and
// entry: C stays entered and open. Reads of the library's sockets are held
// until both closes have begun, so A's descriptor, and with it A's number, is
// let go only then: neither close is a close of C's number that merely came
// late, after the other had ended.
void two_closes_beside_a_start(SeveralArms&) {
    const Listener listener;
    constexpr int kRounds = 2000;
    int same_number = 0;
    for (int round = 0; round < kRounds; ++round) {
        listener.drop_peers();
        const int a = listener.enter();
        ASSERT_GE(a, 32);
        const unsigned before = closes_begun();
        std::unique_lock<std::mutex> reads(socket_read_lock());
        std::atomic<bool> let_go{false};
        const auto close_a = [a] { Arm_Socket_Close(a); };
        int c = -1;
        std::thread closes_and_start([&] {
            at_once(close_a, close_a, [&] {
                while (!let_go.load()) std::this_thread::yield();
                c = listener.enter();
            });
        });
        while (closes_begun() - before < 2) std::this_thread::yield();
        reads.unlock();
        let_go = true;
        closes_and_start.join();
        ASSERT_GE(c, 32) << "round " << round;
        same_number += c == a ? 1 : 0;
        const bool entered = Get_Socket_Idx(c) >= 0;
        const bool open = ::fcntl(c, F_GETFD) != -1;
        if (open) Arm_Socket_Close(c);
        ASSERT_TRUE(entered && open) << "round " << round << ": C was " << (entered ? "closed" : "taken out");
    }
    EXPECT_GT(same_number, 0) << "C never got A's number: the rounds tried nothing";
}

// A is closed while its upload waits for the controller's run answer, and B
// starts at once, often under A's number before A's upload call has returned:
// B is never held by A's upload (18), and A's upload ends with 5.
void start_after_a_close_during_an_upload(SeveralArms& f) {
    store_shared(m_nOutTime, 60000);
    SimulatedArm& a = f.add_arm();
    SimulatedArm& b = f.add_arm();
    a.sim->on("run_project", sim::no_answer());
    const fs::path file = upload_file();
    constexpr int kRounds = 30;
    int same_number = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_GE(f.start(a), 32);
        const int a_sock = a.sock;
        const std::size_t asked = a.sim->requests("run_project").size();
        std::atomic<int> uploaded{-100};
        std::thread uploader([&] { uploaded = upload(a_sock, file); });
        ASSERT_TRUE(a.sim->wait_request("run_project", SeveralArms::kWait, asked).has_value());
        close_arm(a);
        const int b_sock = f.start(b);
        uploader.join();
        EXPECT_EQ(uploaded, NQ_ERR_NO_CONNECTION) << "round " << round;
        ASSERT_GE(b_sock, 32) << "round " << round << ": B's start under A's number " << a_sock;
        same_number += b_sock == a_sock ? 1 : 0;
        close_arm(b);
    }
    fs::remove(file);
    EXPECT_GT(same_number, 0) << "B never got A's number: nothing was tried";
    EXPECT_EQ(IsSendFile, 0) << "a closed connection's upload still holds";
}

// A text queued with Add_Queue for a closed connection's number is dropped
// with the line, and the next connection under that number never gets it.
void add_queue_after_the_close(SeveralArms& f) {
    SimulatedArm& a = f.add_arm();
    SimulatedArm& b = f.add_arm();
    const std::string text = "{\"command\":\"set_arm_power\",\"arm_power\":false}\r\n";
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_GE(f.start(a), 32);
        const int a_sock = a.sock;
        close_arm(a);
        ::testing::internal::CaptureStdout();
        Add_Queue(a_sock, text.data(), static_cast<int>(text.size()));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "enqueue socket:" + std::to_string(a_sock) + "\r\n") << "round " << round;
        ASSERT_GE(f.start(b), 32);
        float got[7] = {};
        EXPECT_EQ(Get_Joint_Degree(b.sock, got), NQ_OK);  // a text queued before would have gone first
        close_arm(b);
        EXPECT_TRUE(b.sim->requests("set_arm_power").empty()) << "round " << round << ", A's number " << a_sock;
    }
}

// Two threads ask one arm for two digital outputs, one on, one off, 200 times
// each: every answer is the caller's own channel's.
void two_threads_ask_one_arm_for_two_channels(SeveralArms& f) {
    SimulatedArm& a = f.started_arm();
    ASSERT_GE(a.sock, 32);
    ASSERT_EQ(Set_DO_State(a.sock, 1, true, true), NQ_OK);
    ASSERT_EQ(Set_DO_State(a.sock, 2, false, true), NQ_OK);
    constexpr int kRounds = 200;
    int wrong[2] = {};
    int failed[2] = {};
    const auto ask = [&](int k) {
        const uint8_t channel = static_cast<uint8_t>(k + 1);
        const uint8_t expected = k == 0 ? 1 : 0;
        for (int i = 0; i < kRounds; ++i) {
            uint8_t state = 7;
            const int st = Get_DO_State(a.sock, channel, &state);
            failed[k] += st != NQ_OK ? 1 : 0;
            wrong[k] += st == NQ_OK && state != expected ? 1 : 0;
        }
    };
    at_once([&] { ask(0); }, [&] { ask(1); });
    EXPECT_EQ(wrong[0], 0) << "channel 1 answered with channel 2's state";
    EXPECT_EQ(wrong[1], 0) << "channel 2 answered with channel 1's state";
    EXPECT_EQ(failed[0] + failed[1], 0);
}

}  // namespace nq::test
