// Connection probe against a live, a silent and a closed simulated controller,
// and reply slots polled while the receive thread routes replies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "link/connection_table.h"
#include "link/reply_slot.h"
#include "link/short_windows.h"
#include "nq_link.h"
#include "nq_routing.h"
#include "sim_controller.h"

namespace {

using namespace std::chrono_literals;
using nq::sim::SimController;

constexpr const char* speed_reply = R"({"command":"joint_max_speed","joint_speed":[1000,1000,1000,1000,1000,1000]})";

// A live connection in the table, with the library's threads running.
struct Connected {
    SimController sim;
    int sock = -1;
    int index = -1;
    Connected() {
        NQ_API_Init(0, nullptr);
        sock = nq::sim::connect_to(sim.port());
        index = nq::register_socket(sock);
        Init_Socket_Joint(0, sock);
    }
    ~Connected() { Arm_Socket_Close(sock); }
};

int elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

TEST(Probe, RefusesWithoutSending) {
    IsSendFile = 1;
    EXPECT_EQ(Arm_Socket_State(7), 18);
    IsSendFile = 0;
    EXPECT_EQ(Arm_Socket_State(0), 5);
    EXPECT_EQ(Arm_Socket_State(7), 2) << "before the library is started";
}

TEST(Probe, LiveControllerAnswers) {
    Connected c;
    ASSERT_GE(c.index, 0);
    c.sim.on("get_joint_max_speed", nq::sim::answer(speed_reply));
    EXPECT_EQ(Arm_Socket_State(c.sock), 0);
    EXPECT_EQ(nq::slot::pending(Joint_Max_Speed_Cmd, c.index), 0) << "the probe takes its reply";
    auto request = c.sim.wait_request("get_joint_max_speed", 30s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->raw, "{\n\t\"command\":\t\"get_joint_max_speed\"\n}");

    c.sim.on("get_joint_max_speed", nq::sim::answer(R"({"command":"joint_max_speed","joint_speed":[1,2]})"));
    EXPECT_EQ(Arm_Socket_State_Block(c.sock), 10) << "a malformed reply gives its parser's status";
}

// An answer 700 ms late is the probe's where the suite widens its window, and 5
// with the fixed 500 ms.
TEST(Probe, AnswerIsWaitedForTheWholeWindow) {
    Connected c;
    ASSERT_GE(c.index, 0);
    const bool widened = nq::short_window_ms(500) >= 1500;
    c.sim.on("get_joint_max_speed", nq::sim::answer_after(700ms, speed_reply));
    EXPECT_EQ(Arm_Socket_State_Block(c.sock), widened ? NQ_OK : NQ_ERR_NO_CONNECTION);
}

// Probes of one connection share its reply record: one that sees a reply taken
// by another probe first goes on waiting for its own instead of failing.
TEST(Probe, ProbesSharingTheRecordEachGetAnAnswer) {
    Connected c;
    ASSERT_GE(c.index, 0);
    c.sim.on("get_joint_max_speed", nq::sim::answer(speed_reply));
    constexpr int kProbes = 8;
    constexpr int kRounds = 80;
    std::atomic<int> failed{0};
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> ready{0};
        std::vector<std::thread> probes;
        for (int i = 0; i < kProbes; ++i)
            probes.emplace_back([&] {
                for (++ready; ready < kProbes;) std::this_thread::yield();
                if (Arm_Socket_State_Block(c.sock) != 0) ++failed;
            });
        for (auto& p : probes) p.join();
    }
    EXPECT_EQ(failed.load(), 0);
}

TEST(Probe, SilentControllerTimesOut) {
    Connected c;
    c.sim.on("get_joint_max_speed", nq::sim::no_answer());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Arm_Socket_State_Block(c.sock), 5);
    EXPECT_GE(elapsed_ms(start), 499);  // the probe reads a whole-millisecond clock
    EXPECT_EQ(Arm_Socket_State_nBlock(c.sock), 0);
}

TEST(Probe, ClosedControllerFailsWithoutKillingTheProcess) {
    Connected c;
    ASSERT_TRUE(c.sim.wait_connections(1, 30s));
    c.sim.send(0, nq::sim::reset_connection());
    ASSERT_TRUE(c.sim.wait_closed(0, 30s));
    std::this_thread::sleep_for(20ms);
    for (int i = 0; i < 3; ++i) {
        const int status = Arm_Socket_State_Block(c.sock);
        EXPECT_TRUE(status == 6 || status == 5) << status;
    }
}

TEST(Probe, SocketOutsideTheTableHasNoSlot) {
    NQ_API_Init(0, nullptr);
    SimController sim;
    sim.on("get_joint_max_speed", nq::sim::answer(speed_reply));
    const int sock = nq::sim::connect_to(sim.port());
    EXPECT_EQ(Arm_Socket_State_Block(sock), 5);
    ::close(sock);
}

// A command thread takes replies while the receive thread routes them: every
// reply is taken exactly once.
TEST(Probe, CommandsPollWhileRepliesArrive) {
    Connected c;
    constexpr int replies = 200;
    std::atomic<int> taken{0};
    std::thread command([&] {
        const auto start = std::chrono::steady_clock::now();
        while (taken < replies && elapsed_ms(start) < 10000) {
            if (!nq::slot::ready(Joint_Max_Speed_Cmd, c.index)) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            float speeds[7] = {};
            if (nq::slot::take_consume(Joint_Max_Speed_Cmd, c.index, speeds, sizeof speeds) == 0 && speeds[0] == 6.0f)
                ++taken;
        }
    });
    for (int i = 0; i < replies; ++i) c.sim.send(0, nq::sim::answer(speed_reply));
    command.join();
    EXPECT_EQ(taken.load(), replies);
    EXPECT_EQ(nq::slot::pending(Joint_Max_Speed_Cmd, c.index), 0);
}

}  // namespace
