// The player's side of a trajectory goal: each job's own outcome, and a cancel that
// stops the stream at the next step. Runs the player against the simulated
// controller without the node.
#include <gtest/gtest.h>

#include <thread>

#include "driver_context.h"
#include "driver_fixture.h"
#include "machine.h"
#include "udp_arm_state.h"

using namespace driver_test;

namespace {

// Hands the same angle for all six joints straight to the library's push callback, as if the
// controller had pushed it. The values reach ctx's record only while a PushReceiver lives, which
// is why the fixture holds one.
void push_joints(float degrees) {
    RobotStatus st{};
    for (int j = 0; j < 6; ++j) st.joint_position[j] = degrees;
    on_realtime_status(st);
}

// A player thread running against the simulated controller, with the arm reported at zero until a
// test pushes something else.
class PlayerOutcome : public ::testing::Test {
protected:
    void SetUp() override {
        nq::sim::install_startup_profile(sim);
        arm = std::make_unique<nq::sim::SimArm>(sim);
        ctx.service.Service_NQ_API_Init(282, nullptr);
        const int sock = ctx.service.Service_Arm_Socket_Start("127.0.0.1", sim.port(), 5000);
        ASSERT_GT(sock, 0);
        ctx.arm_socket.set(sock);
        push_joints(0);
        machine.set_connected(true);
        player = std::thread(&Machine::run, &machine);
        ASSERT_TRUE(eventually([&] { return machine.status() == Machine::kStandby; }));
    }
    // Also runs when an assertion ended SetUp early, so the thread may never have been started.
    // The player is joined before the socket closes, since it streams over that connection.
    void TearDown() override {
        machine.request_shutdown();
        if (player.joinable()) player.join();
        ctx.arm_socket.close();
    }
    // Plays three points on all six joints alike: zero, half the angle and the full angle at 0,
    // half and all of the time. With 0.5 and 4.0 that is 0, 0.25 and 0.5 rad at 0, 2 and 4 s.
    Machine::Ticket trajectory(double to_radians, double seconds) {
        std::array<std::vector<double>, 6> joints;
        for (auto& j : joints) j = {0.0, to_radians / 2, to_radians};
        Machine::Ticket ticket = 0;
        EXPECT_TRUE(machine.request_trajectory({0, seconds / 2, seconds}, joints, seconds, &ticket));
        return ticket;
    }
    // A timeout is not reported here: the outcome is then still kRunning and fails the caller's
    // comparison.
    Machine::Outcome wait_outcome(Machine::Ticket ticket) {
        eventually([&] { return machine.outcome(ticket) != Machine::kRunning; }, 10000ms);
        return machine.outcome(ticket);
    }

    // Members are destroyed in reverse order, so the simulator and ctx outlive the machine that
    // works on them.
    nq::sim::SimController sim;
    std::unique_ptr<nq::sim::SimArm> arm;
    DriverContext ctx;
    PushReceiver pushes{ctx.udp_arm_state};
    Machine machine{ctx};
    std::thread player;
};

TEST_F(PlayerOutcome, EachJobKeepsItsOwnOutcome) {
    // Nothing pushes the arm's angles but the test: the first job's arm never arrives.
    const auto first = trajectory(0.2, 0.1);
    EXPECT_EQ(wait_outcome(first), Machine::kNotArrived);
    const float target[6] = {0, 0, 0, 0, 0, 0};
    Machine::Ticket second = 0;
    ASSERT_TRUE(machine.request_movej(target, 50, &second));
    EXPECT_NE(second, first);
    // The target is zero, the angle SetUp pushed, so this job arrives without a further push.
    EXPECT_EQ(wait_outcome(second), Machine::kArrived);
    EXPECT_EQ(machine.outcome(first), Machine::kNotArrived);
}

TEST_F(PlayerOutcome, CancelStopsTheStreamAtTheNextStep) {
    const auto ticket = trajectory(0.5, 4.0);
    ASSERT_TRUE(eventually([&] { return sim.requests("movej_canfd").size() >= 20; }));
    machine.cancel(ticket);
    EXPECT_EQ(wait_outcome(ticket), Machine::kCanceled);
    EXPECT_EQ(machine.status(), Machine::kStandby);
    EXPECT_FALSE(machine.goal_active());
    std::this_thread::sleep_for(30ms);  // a set-point sent just before may still be on its way
    const size_t sent = sim.requests("movej_canfd").size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sim.requests("movej_canfd").size(), sent);
    EXPECT_LT(sent, 400u);
}

TEST_F(PlayerOutcome, LostConnectionIsTheJobsOutcome) {
    const auto ticket = trajectory(0.5, 4.0);
    ASSERT_TRUE(eventually([&] { return sim.requests("movej_canfd").size() >= 5; }));
    // Only the machine is told of the loss; the socket itself stays open.
    machine.set_connected(false);
    EXPECT_EQ(wait_outcome(ticket), Machine::kConnectionLost);
}

TEST_F(PlayerOutcome, HoldKeepsJobsOutUntilReleased) {
    ASSERT_TRUE(machine.hold());
    EXPECT_FALSE(machine.hold());
    const float target[6] = {};
    // A refused request leaves nothing queued: the one after release() gets its own ticket and
    // arrives.
    EXPECT_FALSE(machine.request_movej(target, 10));
    machine.release();
    Machine::Ticket ticket = 0;
    ASSERT_TRUE(machine.request_movej(target, 10, &ticket));
    EXPECT_FALSE(machine.hold());  // a job is there
    EXPECT_EQ(wait_outcome(ticket), Machine::kArrived);
    EXPECT_TRUE(machine.hold());
    machine.release();
}

}  // namespace
