// Connection start-up against the simulated controller's start-up profile.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "link/connection_table.h"
#include "link/realtime.h"
#include "link/recv_framer.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_kinematics.h"
#include "nq_link.h"
#include "nq_status.h"
#include "push_socket.h"
#include "sim_controller.h"
#include "startup_profile.h"
#include "udp_stranger.h"

using namespace std::chrono_literals;
using nq::sim::StartupProfile;

namespace {

// A wait that should end long before this has hung (a busy machine stretches one to seconds).
constexpr nq::sim::Millis kStartWait = 30000ms;

bool table_empty() {
    for (const Socket_Entry& e : SockInfo)
        if (nq::load_shared(const_cast<int&>(e.sock)) != 0) return false;
    return true;
}

// A controller that does not answer the query, which then ends soon.
nq::sim::Handler silent() {
    return [](const nq::sim::Request&) {
        nq::store_shared(m_nOutTime, 300);
        return nq::sim::no_answer();
    };
}

class Start : public ::testing::Test {
protected:
    void SetUp() override {
        NQ_API_Init(0, nullptr);
        // Every answer comes, however long a busy machine makes it: a row whose controller stays
        // silent lowers the limit for that query (silent()).
        nq::store_shared(m_nOutTime, static_cast<int>(kStartWait.count()));
    }
    void TearDown() override {
        for (int s : started_) Arm_Socket_Close(s);
    }
    int start(const StartupProfile& p) {
        nq::sim::install_startup_profile(sim_, p);
        const int s = Arm_Socket_Start("127.0.0.1", sim_.port(), 5000);
        if (s > 0 && Get_Socket_Idx(s) >= 0) started_.push_back(s);
        return s;
    }
    nq::sim::SimController sim_;
    std::vector<int> started_;
};

}  // namespace

TEST_F(Start, ProductVersionPicksModelSensorAndJoints) {
    struct Case {
        const char* product;
        int joints_on_wire;
        int type, sensor, joints, kind;
    } cases[] = {
        {"NQ41-T", 6, 0, 0, 6, 41},  {"ZEV28-PG", 6, 8, 1, 6, 41}, {"NQ51", 7, 1, 1, 7, 51},
        {"NQ41-28", 6, 3, 1, 6, 41}, {"57-T", 7, 7, 0, 7, 51},     {"X-T", 7, 7, 0, 7, 51},
    };
    for (const Case& c : cases) {
        StartupProfile p;
        p.product_version = c.product;
        p.joints = c.joints_on_wire;
        const int sock = start(p);
        ASSERT_GE(sock, 32) << c.product;
        EXPECT_EQ(Curr_Robot_Type, c.type) << c.product;
        EXPECT_EQ(Curr_Senser_Type, c.sensor) << c.product;
        const int idx = Get_Socket_Idx(sock);
        ASSERT_GE(idx, 0);
        EXPECT_EQ(SockInfo[idx].joint_count, c.joints) << c.product;
        EXPECT_EQ(SockInfo[idx].arm_kind, c.kind) << c.product;
        EXPECT_EQ(g_is_robot_type_i, 1);
    }
}

TEST_F(Start, ModelTheKinematicsRejectsFailsTheStartUp) {
    StartupProfile p;
    p.product_version = "57-4H";  // no tables for this model with this sensor
    p.joints = 7;
    ASSERT_NE(Algo_Init_Sys_Data(7, 2), 0);
    EXPECT_EQ(start(p), NQ_ERR_UNSUPPORTED);
    EXPECT_TRUE(table_empty());
    EXPECT_FALSE(sim_.wait_request("get_current_tool_frame", 200ms));
}

// Frame names are the user's: one holding another reply's word ("point" is
// also the drag-teach point line's) must not hide the frame from the start-up.
TEST_F(Start, FrameNamesHoldingOtherReplyWordsStillStart) {
    StartupProfile p;
    p.tool_name = "point1";
    p.work_name = "movej_base";
    ASSERT_GE(start(p), 32);
}

TEST_F(Start, ControllerFramesInstallAnglesAndLimitsReachTheKinematics) {
    StartupProfile p;
    p.tool_pose = {100000, 0, 0, 0, 0, 1571};
    p.tool_payload = 500;
    p.work_pose = {0, 200000, 0, 0, 0, 0};
    p.install = {7.783, 0, 0};
    p.joint_speed = 30000;  // 180 deg/s
    ASSERT_GE(start(p), 32);
    FRAME tool{};
    Algo_Get_Curr_ToolFrame(&tool);
    EXPECT_NEAR(tool.pose.position[0], 0.1f, 1e-6f);
    EXPECT_NEAR(tool.pose.euler.rz, 1.571f, 1e-6f);
    EXPECT_NEAR(g_tool_pose.position[0], 0.1f, 1e-6f);
    EXPECT_NEAR(Tool_Matrix.data[0][3], 0.1f, 1e-6f);
    FRAME work{};
    Algo_Get_Curr_WorkFrame(&work);
    EXPECT_NEAR(work.pose.position[1], 0.2f, 1e-6f);
    float x = 0, y = 0, z = 0;
    Algo_Get_Angle(&x, &y, &z);
    EXPECT_NEAR(x, 7.783f, 1e-4f);
    float rpm[7] = {};
    Algo_Get_Joint_Max_Speed(rpm);
    EXPECT_NEAR(rpm[0], 30.0f, 1e-3f);
    float max_deg[7] = {};
    Algo_Get_Joint_Max_Limit(max_deg);
    EXPECT_NEAR(max_deg[0], 178.0f, 1e-3f);
}

TEST_F(Start, EachSilentOrFailingQueryClosesTheConnection) {
    for (const char* word : nq::sim::startup_queries()) {
        if (std::string(word) == "get_realtime_push") continue;  // its failure does not stop a start-up
        nq::sim::SimController sim;
        nq::sim::install_startup_profile(sim);
        nq::store_shared(m_nOutTime, static_cast<int>(kStartWait.count()));
        sim.on(word, silent());
        const int conn = sim.connections();
        EXPECT_EQ(Arm_Socket_Start("127.0.0.1", sim.port(), 5000), NQ_ERR_TIMEOUT) << word;
        EXPECT_TRUE(sim.wait_closed(conn, kStartWait)) << word;
        EXPECT_TRUE(table_empty()) << word;
    }
    nq::store_shared(m_nOutTime, static_cast<int>(kStartWait.count()));
    nq::sim::install_startup_profile(sim_);
    sim_.on("get_arm_software_info", nq::sim::answer("{\"state\":\"arm_software_info\",\"Product_version\":41}"));
    EXPECT_EQ(Arm_Socket_Start("127.0.0.1", sim_.port(), 5000), NQ_ERR_REPLY_VALUE_TYPE);
    EXPECT_TRUE(table_empty());
}

TEST_F(Start, SilentPushQueryStillStartsWithoutUdp) {
    StartupProfile p;
    p.push_enable = true;
    nq::sim::install_startup_profile(sim_, p);
    sim_.on("get_realtime_push", silent());
    const int sock = Arm_Socket_Start("127.0.0.1", sim_.port(), 5000);
    ASSERT_GE(sock, 32);
    started_.push_back(sock);
    const int udp = nq::load_shared(g_udp_socket);
    EXPECT_TRUE(udp == 0 || udp == -1);
}

TEST_F(Start, PushEnabledOpensOneUdpSocketOnItsPort) {
    StartupProfile p;
    ASSERT_GE(start(p), 32);
    EXPECT_EQ(nq::test::push_port(), -1);  // push disabled: none

    const int port = nq::sim::free_udp_port();
    p.push_enable = true;
    p.push_port = port;
    ASSERT_GE(start(p), 32);
    EXPECT_EQ(nq::test::push_port(), port);
    const int udp = nq::load_shared(g_udp_socket);

    // A later start-up keeps the one socket.
    p.push_port = nq::sim::free_udp_port();
    ASSERT_GE(start(p), 32);
    EXPECT_EQ(nq::load_shared(g_udp_socket), udp);

    // The controller pushes at its cycle; the state is fresh while it does.
    std::atomic<bool> pushing{true};
    std::thread pusher([&] {
        nq::sim::UdpSender sender(static_cast<uint16_t>(port));
        while (pushing) {
            sender.send(nq::sim::state_datagram(1000));
            std::this_thread::sleep_for(5ms);
        }
    });
    RobotStatus state{};
    EXPECT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_OK);
    pushing = false;
    pusher.join();
}

// Another program (a driver beside this one) holds the push port: the start says
// so in one line, the connection serves commands without the push, and a
// start-up after the port was freed gets it.
TEST_F(Start, BusyPushPortKeepsTheConnectionWithoutThePush) {
    const int port = nq::sim::free_udp_port();
    const int taken = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    StartupProfile p;
    p.push_enable = true;
    p.push_port = port;
    testing::internal::CaptureStderr();
    const int sock = start(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "push port " + std::to_string(port) + " cannot be bound: " + std::strerror(EADDRINUSE) + "\n");
    ASSERT_GE(sock, 32);
    EXPECT_EQ(nq::test::push_port(), -1);
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(Get_Install_Pose(sock, &x, &y, &z), NQ_OK);
    RobotStatus state{};
    EXPECT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_ERR_REALTIME);

    close(taken);
    ASSERT_GE(start(p), 32);
    EXPECT_EQ(nq::test::push_port(), port);
}

TEST_F(Start, StartUpClearsTheStateCallback) {
    static std::atomic<int> calls{0};
    Realtime_Arm_Joint_State([](RobotStatus) { ++calls; });
    ASSERT_GE(start(StartupProfile{}), 32);
    EXPECT_EQ(nq::g_robot_status_callback.load(), nullptr);
}

TEST_F(Start, FullTableFailsAtOnceWithoutQueries) {
    std::vector<int> fakes;
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        const int s = nq::sim::connect_to(sim_.port());
        ASSERT_GT(s, 0);
        ASSERT_GE(nq::register_socket(s), 0);
        fakes.push_back(s);
    }
    nq::sim::install_startup_profile(sim_);
    EXPECT_EQ(Arm_Socket_Start("127.0.0.1", sim_.port(), 5000), NQ_ERR_LOCAL_CHECK);
    EXPECT_FALSE(sim_.wait_requests(1, 200ms));
    for (int s : fakes) Arm_Socket_Close(s);
}

TEST_F(Start, RefusedConnectAndMissingAddress) {
    int port = 0;
    {
        nq::sim::SimController gone;
        port = gone.port();
    }
    EXPECT_EQ(Arm_Socket_Start("127.0.0.1", port, 5000), NQ_ERR_NO_CONNECTION);
    EXPECT_EQ(Arm_Socket_Start(nullptr, port, 5000), NQ_ERR_ARGUMENT);
    EXPECT_TRUE(table_empty());
}

TEST_F(Start, SocketsNeverLookLikeStatusCodes) {
    // Low descriptors free: a plain socket() would land on one of them.
    ASSERT_GE(start(StartupProfile{}), 32);
}

TEST_F(Start, RestartRightAfterATornOrEndlessLineStartsClean) {
    // The controller leaves the connection in the middle of a line; the caller
    // closes and starts again at once. The new connection gets the same entry
    // and, usually, the same descriptor number; its replies must not be glued to
    // the old text or dropped with it.
    const struct {
        const char* name;
        std::string left_over;
    } cases[] = {
        {"torn line", "{\"command\":\"get_current_tool_frame\",\"tool_frame\":{\"name\":\"To"},
        {"line longer than any reply", std::string(nq::ReplyFramer::kTextBytes + 2000, 'x')},
    };
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the flood outruns a receive thread slowed this much; the reset is checked in the other builds";
#endif
    nq::store_shared(m_nOutTime, 3000);  // a lost reply fails the round, a slow machine does not
    nq::sim::install_startup_profile(sim_);
    // A busy neighbour connection keeps the receive thread's passes long, as a
    // flooding controller does, so the restart falls inside a pass.
    const int busy = nq::sim::connect_to(sim_.port());
    ASSERT_TRUE(sim_.wait_connections(1, kStartWait));
    ASSERT_EQ(nq::register_socket(busy), 0);
    started_.push_back(busy);
    std::string notices;
    for (int i = 0; i < 60; ++i) notices += "{\"state\":\"pose_state\",\"pose\":[1,2,3,4,5,6],\"arm_err\":0}\r\n";
    struct Flood {
        std::atomic<bool> on{true};
        std::thread thread;
        ~Flood() {
            on = false;
            thread.join();
        }
    } flood;
    // Paced by what the library takes: a batch only once the controller has
    // nothing left to write there and the library's socket holds less than one
    // read. An unpaced flood on a busy machine queues the start-up replies behind
    // seconds of notices, and the start times out for that reason alone.
    flood.thread = std::thread([&] {
        while (flood.on) {
            int unread = 0;
            if (sim_.unsent(0) == 0 && ioctl(busy, FIONREAD, &unread) == 0 &&
                unread < static_cast<int>(nq::ReplyFramer::kTextBytes))
                sim_.send(0, nq::sim::raw(notices));
            std::this_thread::sleep_for(1ms);
        }
    });
    for (const auto& c : cases) {
        for (int round = 0; round < 10; ++round) {
            const int sock = Arm_Socket_Start("127.0.0.1", sim_.port(), 5000);
            ASSERT_GE(sock, 32) << c.name << " round " << round;
            sim_.send(sim_.connections() - 1, nq::sim::raw(c.left_over));
            std::this_thread::sleep_for(20ms);  // the receive thread has gathered it
            Arm_Socket_Close(sock);
        }
    }
}
