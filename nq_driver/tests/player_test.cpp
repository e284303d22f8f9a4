// The player against the simulated controller: joint moves, sampled trajectories
// streamed every 5 ms, lost connections, and the hand-over of jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "cubic_spline.h"
#include "driver_context.h"
#include "driver_fixture.h"
#include "machine.h"
#include "pose_math.h"
#include "udp_arm_state.h"

using namespace driver_test;

namespace {

void push_joints(const std::array<float, 6>& degrees) {
    RobotStatus st{};
    for (int j = 0; j < 6; ++j) st.joint_position[j] = degrees[j];
    on_realtime_status(st);
}

std::vector<double> joint_array(const nq::sim::Request& r) {
    std::vector<double> out;
    const cJSON* joints = r.member("joint");
    for (const cJSON* v = joints ? joints->child : nullptr; v; v = v->next) out.push_back(v->valuedouble);
    return out;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { connect(6); }
    void connect(int joints) {
        nq::sim::StartupProfile profile;
        profile.joints = joints;
        if (joints == 7) profile.product_version = "NQ51-T";
        arm = nq::sim::install_default_arm(sim, profile);
        ctx.joint_count.store(joints);
        ctx.service.Service_NQ_API_Init(282, nullptr);
        const int sock = ctx.service.Service_Arm_Socket_Start("127.0.0.1", sim.port(), 5000);
        ASSERT_GT(sock, 0);
        ctx.arm_socket.set(sock);
    }
    void TearDown() override {
        machine.request_shutdown();
        if (player.joinable()) player.join();
        ctx.arm_socket.close();
    }
    void run_player() {
        machine.set_connected(true);
        player = std::thread(&Machine::run, &machine);
        ASSERT_TRUE(eventually([&] { return machine.status() == Machine::kStandby; }));
    }

    nq::sim::SimController sim;
    std::unique_ptr<nq::sim::SimArm> arm;
    DriverContext ctx;
    PushReceiver pushes{ctx.udp_arm_state};
    Machine machine{ctx};
    std::thread player;
};

TEST_F(PlayerTest, NoStandbyBeforeAPushedState) {
    machine.set_connected(true);
    for (int i = 0; i < 5; ++i) machine.step();
    EXPECT_EQ(machine.status(), Machine::kInit);
    push_joints({});
    machine.step();
    EXPECT_EQ(machine.status(), Machine::kStandby);
}

TEST_F(PlayerTest, TrajectoryIsSampledEveryFiveMillisecondsAndStreamed) {
    push_joints({});
    run_player();
    const std::vector<double> times{0, 0.4, 1.0};
    std::array<std::vector<double>, 6> joints;
    for (int j = 0; j < 6; ++j) joints[j] = {0.0, 0.1 * (j + 1), -0.05 * j};
    const auto requested = nq::sim::Clock::now();
    ASSERT_TRUE(machine.request_trajectory(times, joints, 1.0));

    // 0, 0.005, ... up to the first time not below 1 s: 201 samples, one per step.
    ASSERT_TRUE(eventually([&] { return sim.requests("movej_canfd").size() >= 201; }, 10000ms));
    // The arm reports the last sample: the end check finds it there and the player stands by.
    std::array<float, 6> last{};
    for (int j = 0; j < 6; ++j) last[j] = static_cast<float>(kRadToDeg * joints[j].back());
    push_joints(last);
    ASSERT_TRUE(eventually([&] { return machine.status() == Machine::kStandby; }, 3000ms));
    const auto sent = sim.requests("movej_canfd");
    ASSERT_EQ(sent.size(), 201u);

    cubic_spline reference;
    for (int j = 0; j < 6; ++j) {
        reference.build(times.data(), joints[j].data(), 3);
        double t = 0;
        for (size_t k = 0; k < sent.size(); ++k, t += 0.005) {
            const auto values = joint_array(sent[k]);
            ASSERT_GE(values.size(), 6u);
            const double expected = static_cast<float>(kRadToDeg * reference.evaluate(t)) * 1000.0;
            EXPECT_NEAR(values[j], expected, 1.0) << "joint " << j << " sample " << k;
        }
        EXPECT_NEAR(joint_array(sent.back())[j], kRadToDeg * joints[j].back() * 1000, 1.0) << j;
    }
    // Sample k holds the trajectory at k x 5 ms (checked above), and the player sends
    // one per step on absolute 5 ms deadlines: the stream never runs ahead of the
    // trajectory's own time, however late some steps were. How evenly it keeps the
    // 5 ms on a busy machine is measured by bench/trajectory_period_bench.
    EXPECT_GE(sent.back().arrival - requested, 200 * 5ms);
}

TEST_F(PlayerTest, JointMoveSentAndArrivalSeenInThePushedState) {
    push_joints({10, 20, 30, 40, 50, 60});
    run_player();
    const float target[6] = {10, 20, 30, 40, 50, 60};
    ASSERT_TRUE(machine.request_movej(target, 30));
    const auto movej = sim.wait_request("movej", 3000ms);
    ASSERT_TRUE(movej.has_value());
    const auto values = joint_array(*movej);
    ASSERT_GE(values.size(), 6u);
    for (int j = 0; j < 6; ++j) EXPECT_DOUBLE_EQ(values[j], target[j] * 1000) << j;
    EXPECT_EQ(cJSON_GetNumberValue(movej->member("v")), 30);
    ASSERT_TRUE(eventually([&] { return machine.status() == Machine::kStandby && !machine.job_requested(); }, 5000ms));
}

TEST_F(PlayerTest, LostConnectionStopsTheStreamAndComesBackThroughInit) {
    push_joints({});
    run_player();
    std::array<std::vector<double>, 6> joints;
    for (auto& j : joints) j = {0.0, 0.5, 1.0};
    ASSERT_TRUE(machine.request_trajectory({0, 2, 4}, joints, 4.0));
    ASSERT_TRUE(eventually([&] { return sim.requests("movej_canfd").size() >= 20; }));
    machine.set_connected(false);
    ASSERT_TRUE(eventually([&] { return machine.status() == Machine::kError; }));
    EXPECT_FALSE(machine.goal_active());
    // Set-points are written to the socket by the player itself, so all it sent is
    // ahead of a marker written after it stood in error: once the controller has the
    // marker, it has them all, however late it reads.
    const auto sent_before_marker = [&](size_t nth) {
        const float zero[7] = {};
        EXPECT_EQ(ctx.service.Service_Movej_Follow(ctx.arm_socket.use(), zero), 0);
        EXPECT_TRUE(sim.wait_request("movej_follow", 10000ms, nth).has_value());
        return sim.requests("movej_canfd").size();
    };
    const size_t sent = sent_before_marker(0);
    std::this_thread::sleep_for(100ms);  // some twenty player steps on an idle machine
    EXPECT_EQ(sent_before_marker(1), sent);
    machine.set_connected(true);
    EXPECT_TRUE(eventually([&] { return machine.status() == Machine::kStandby; }));
}

class SevenJointPlayerTest : public PlayerTest {
protected:
    void SetUp() override { connect(7); }
};

TEST_F(SevenJointPlayerTest, SeventhJointStaysWhereItIs) {
    RobotStatus st{};
    st.joint_position[6] = 33;
    on_realtime_status(st);
    run_player();
    std::array<std::vector<double>, 6> joints;
    for (auto& j : joints) j = {0.0, 0.01, 0.02};
    ASSERT_TRUE(machine.request_trajectory({0, 0.05, 0.1}, joints, 0.1));
    const auto sample = sim.wait_request("movej_canfd", 3000ms);
    ASSERT_TRUE(sample.has_value());
    const auto values = joint_array(*sample);
    ASSERT_EQ(values.size(), 7u);
    EXPECT_DOUBLE_EQ(values[6], 33000);
    ASSERT_TRUE(eventually([&] { return machine.status() == Machine::kStandby; }, 3000ms));
    const float target[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(machine.request_movej(target, 20));
    const auto movej = sim.wait_request("movej", 3000ms);
    ASSERT_TRUE(movej.has_value());
    ASSERT_EQ(joint_array(*movej).size(), 7u);
    EXPECT_DOUBLE_EQ(joint_array(*movej)[6], 33000);
    EXPECT_NEAR(machine.commanded_joint(6), 33 * kDegToRad, 1e-6);
}

TEST(PlayerHandOver, OneRequesterGetsThePlayer) {
    DriverContext ctx;
    PushReceiver pushes(ctx.udp_arm_state);
    Machine machine(ctx);
    push_joints({});
    machine.set_connected(true);
    machine.step();
    ASSERT_EQ(machine.status(), Machine::kStandby);

    std::array<std::vector<double>, 6> joints;
    for (auto& j : joints) j = {0.0, 0.1, 0.2};
    std::atomic<int> granted{0};
    std::vector<std::thread> requesters;
    for (int i = 0; i < 8; ++i) {
        requesters.emplace_back([&, i] {
            const float target[6] = {};
            const bool ok =
                i % 2 ? machine.request_movej(target, 10) : machine.request_trajectory({0, 1, 2}, joints, 2);
            if (ok) ++granted;
        });
    }
    for (auto& t : requesters) t.join();
    EXPECT_EQ(granted.load(), 1);
    EXPECT_TRUE(machine.job_requested());

    // Refused while the job runs; a trajectory too short to fit is refused outright.
    const float target[6] = {};
    EXPECT_FALSE(machine.request_movej(target, 10));
    EXPECT_FALSE(machine.request_trajectory({0, 1}, {}, 1));
}

// The state timer publishes the first pushed state before the player's next cycle: a job
// that comes in between is played once that cycle runs, not refused.
TEST(PlayerHandOver, AJobBeforeTheFirstStepWaitsForIt) {
    DriverContext ctx;
    PushReceiver pushes(ctx.udp_arm_state);
    Machine machine(ctx);
    push_joints({});
    machine.set_connected(true);
    ASSERT_EQ(machine.status(), Machine::kInit);

    std::atomic<int> granted{-1};
    std::thread requester([&] {
        const float target[6] = {};
        granted.store(machine.request_movej(target, 10) ? 1 : 0);
    });
    // A refusal comes at once; a request that waits is still waiting when the player steps.
    eventually([&] { return granted.load() >= 0; }, 200ms);
    machine.step();
    requester.join();
    EXPECT_EQ(granted.load(), 1);
    EXPECT_TRUE(machine.job_requested());
}

}  // namespace
