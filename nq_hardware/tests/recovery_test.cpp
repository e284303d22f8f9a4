// After a lost arm came back: a controller that still holds its old position gets nothing sent,
// and the recovery sequence (hardware inactive, controllers deactivated, hardware active,
// controllers activated) moves nothing.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "eventually.h"
#include "hardware_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using nq::ros2::ControlLoop;
using nq::sim::eventually;
using std::chrono::milliseconds;

constexpr int kJoints = 6;
constexpr std::array<double, 7> kBefore{10, -20, 30, -40, 50, -60, 0};
// Where the arm is when its controller is back: about 30 degrees from the held position.
constexpr std::array<double, 7> kBack{40, 10, 0, -10, 20, -30, 0};

std::string joint(int j) { return "joint" + std::to_string(j + 1); }

class RecoveryTest : public ::testing::Test {
protected:
    // Active, with a trajectory controller holding kBefore; then the arm is lost and comes back
    // at kBack while the controller, left active, still holds kBefore.
    void SetUp() override {
        ASSERT_TRUE(start(loop, description(kJoints, arm.sim.port(), arm.udp_port)));
        ASSERT_EQ(loop.run(20, stale), 20);
        arm.arm.reset();
        loop.run(4000, stale);
        ASSERT_TRUE(loop.taken_out_at().has_value());
        arm.restart_arm(kBack);
    }

    // The set-points of the connection made after the loss, in degrees.
    std::vector<std::vector<double>> sent_since_back() const {
        std::vector<std::vector<double>> out;
        for (const auto& r : arm.sim.requests("movej_canfd"))
            if (r.connection >= back_connection) out.push_back(set_point_degrees(r));
        return out;
    }
    bool at_back(const std::vector<double>& degrees) const {
        for (int j = 0; j < kJoints; ++j)
            if (std::fabs(degrees[j] - kBack[j]) > 0.01) return false;
        return true;
    }
    bool arm_at_back() const {
        const auto joints = arm.arm->joints();
        return at_back(std::vector<double>(joints.begin(), joints.begin() + kJoints));
    }

    Arm arm{kJoints, kBefore};
    ControlLoop loop{load_plugin()};
    // The controller's hold, in rad, at the angles given in degrees.
    static ControlLoop::Update holding(const std::vector<double>& radians) {
        std::vector<std::string> joints;
        for (int j = 0; j < kJoints; ++j) joints.push_back(joint(j));
        return hold(joints, radians);
    }
    std::vector<double> measured() const {
        std::vector<double> out;
        for (int j = 0; j < kJoints; ++j) out.push_back(loop.state_value(joint(j) + "/position"));
        return out;
    }
    const ControlLoop::Update stale = holding([] {
        std::vector<double> out;
        for (int j = 0; j < kJoints; ++j) out.push_back(kBefore[j] * kDeg);
        return out;
    }());
    int back_connection = 0;
};

TEST_F(RecoveryTest, AStaleCommandAfterReactivationSendsNothingAndSaysSo) {
    ASSERT_EQ(loop.configure(), State::PRIMARY_STATE_INACTIVE);
    back_connection = arm.sim.connections() - 1;
    ASSERT_EQ(loop.activate(), State::PRIMARY_STATE_ACTIVE);
    LogLines log;
    ASSERT_EQ(loop.run(40, stale), 40);
    // A command within reach comes: it is streamed, after nothing of the stale one.
    ASSERT_EQ(loop.run(1, holding(measured())), 1);
    ASSERT_TRUE(eventually([&] { return !sent_since_back().empty(); }, milliseconds(10000)));
    const auto sent = sent_since_back();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(at_back(sent[0]));
    EXPECT_TRUE(arm_at_back());
    ASSERT_EQ(log.lines().size(), 1u);
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.4f rad from the measured", std::fabs(kBefore[0] - kBack[0]) * kDeg);
    EXPECT_NE(log.lines()[0].find("joint1 command"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(distance), std::string::npos) << log.lines()[0];
}

TEST_F(RecoveryTest, TheRecoverySequenceMovesNothing) {
    LogLines log;
    // Hardware inactive, while the controller still holds its old position.
    ASSERT_EQ(loop.configure(), State::PRIMARY_STATE_INACTIVE);
    back_connection = arm.sim.connections() - 1;
    ASSERT_EQ(loop.run(20, stale), 20);
    // Controllers deactivated: nobody writes the commands.
    // Hardware active.
    ASSERT_EQ(loop.activate(), State::PRIMARY_STATE_ACTIVE);
    ASSERT_EQ(loop.run(20, nullptr), 20);
    // Controllers activated: they hold where the arm is.
    ASSERT_EQ(loop.run(40, holding(measured())), 40);
    // One set-point a cycle since the hardware was active, each where the arm stood.
    ASSERT_TRUE(eventually([&] { return sent_since_back().size() >= 60; }, milliseconds(10000)));
    const auto sent = sent_since_back();
    EXPECT_EQ(sent.size(), 60u);
    for (const auto& s : sent) EXPECT_TRUE(at_back(s));
    EXPECT_TRUE(arm_at_back());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

}  // namespace
}  // namespace nq_hardware_test
