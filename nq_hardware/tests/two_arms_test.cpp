// Two arms behind one address, prefixed left_ and right_, as two components of one loop: each
// component's states are its own arm's, each arm gets its own component's set-points.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "eventually.h"
#include "hardware_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using nq::ros2::ControlLoop;
using std::chrono::milliseconds;

constexpr int kJoints = 6;
// Degrees, one per joint; the seventh entry is not used with kJoints at 6. No joint has the same
// angle in both arms, so a state or set-point that reached the wrong arm shows up in the
// comparisons.
constexpr std::array<double, 7> kLeft{10, -20, 30, -40, 50, -60, 0};
constexpr std::array<double, 7> kRight{-35, 25, -15, 45, -55, 65, 0};

// Takes a zero-based index while the joint names count from 1: joint("left_", 0) gives
// "left_joint1/position".
std::string joint(const char* prefix, int j) { return prefix + ("joint" + std::to_string(j + 1)) + "/position"; }

TEST(TwoArmsTest, PrefixedArmsBehindOneAddressEachGetTheirOwnStatesAndSetPoints) {
    Arm left(kJoints, kLeft);
    Arm right(kJoints, kRight);
    // With one address for both arms, only the TCP and UDP ports passed to each description tell
    // them apart.
    ASSERT_EQ(left.sim.address(), right.sim.address());
    ControlLoop l(load_plugin());
    ControlLoop r(load_plugin());
    ASSERT_TRUE(start(l, description(kJoints, left.sim.port(), left.udp_port, 178.0, "left_")));
    ASSERT_TRUE(start(r, description(kJoints, right.sim.port(), right.udp_port, 178.0, "right_")));
    // The left arm moves 10 degrees on joint1 over 1 s while the right one holds.
    int wrong_states = 0;
    // Commands are in radians, the arithmetic in degrees: joint1 goes 0.05 degrees further each
    // cycle, from 10.05 at n = 0 to 20 at n = 199. The left joint1 is left out of the state check
    // because it is moving; the other eleven joints must stay at their starting angles.
    const auto cycle = [&](int n) {
        l.set_command(joint("left_", 0), (kLeft[0] + 10.0 * (n + 1) / 200) * kDeg);
        for (int j = 0; j < kJoints; ++j) {
            if (std::fabs(r.state_value(joint("right_", j)) / kDeg - kRight[j]) > 0.01) ++wrong_states;
            if (j > 0 && std::fabs(l.state_value(joint("left_", j)) / kDeg - kLeft[j]) > 0.01) ++wrong_states;
        }
    };
    ASSERT_EQ(ControlLoop::run_together({&l, &r}, 200, cycle).run, 200);
    EXPECT_EQ(wrong_states, 0);
    // The checks below read what the simulators received, so both must first have the whole run's
    // set-points; back() would otherwise be a point partway through the move.
    ASSERT_TRUE(nq::sim::eventually(
        [&] {
            return left.sim.requests("movej_canfd").size() >= 200 && right.sim.requests("movej_canfd").size() >= 200;
        },
        milliseconds(10000)));
    for (const auto& request : right.sim.requests("movej_canfd")) {
        const auto got = set_point_degrees(request);
        for (int j = 0; j < kJoints; ++j) ASSERT_NEAR(got[j], kRight[j], 0.01) << request.raw;
    }
    // The first element of the joint array is joint1, in thousandths of a degree: 20000 for the
    // final 20 degrees.
    EXPECT_NEAR(left.sim.requests("movej_canfd").back().member("joint")->child->valuedouble / 1000.0, kLeft[0] + 10.0,
                0.01);
    EXPECT_EQ(l.state(), State::PRIMARY_STATE_ACTIVE);
    EXPECT_EQ(r.state(), State::PRIMARY_STATE_ACTIVE);
}

TEST(TwoArmsTest, ASecondComponentForTheSameAddressAndPushPortIsRefused) {
    Arm arm(kJoints, kLeft);
    ControlLoop first(load_plugin());
    ControlLoop second(load_plugin());
    ASSERT_EQ(first.initialize(description(kJoints, arm.sim.port(), arm.udp_port, 178.0, "left_")),
              State::PRIMARY_STATE_UNCONFIGURED);
    // The TCP port differs from the first component's, so the address and the UDP port are all the
    // two have in common. Initializing still succeeds; the clash only surfaces in configure().
    ASSERT_EQ(second.initialize(description(kJoints, arm.sim.port() + 1, arm.udp_port, 178.0, "right_")),
              State::PRIMARY_STATE_UNCONFIGURED);
    ASSERT_EQ(first.configure(), State::PRIMARY_STATE_INACTIVE);
    // Created after the first component is configured, so that the one line expected below is the
    // second's refusal.
    LogLines log;
    EXPECT_NE(second.configure(), State::PRIMARY_STATE_INACTIVE);
    // Fatal on a mismatch, since the next check indexes the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("right_nq_system: another component of this process already takes what 127.0.0.1 "
                                  "pushes to UDP port " +
                                  std::to_string(arm.udp_port)),
              std::string::npos)
        << log.lines()[0];
}

}  // namespace
}  // namespace nq_hardware_test
