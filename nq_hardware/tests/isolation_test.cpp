// Two arms in one controller_manager: one arm's loss and recovery never stall the other's cycle.
// The other arm's cycle is measured where it shows: in the set-points its controller receives
// and in /joint_states.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "eventually.h"
#include "manager_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kLongestGap = milliseconds(100);
constexpr const char* kLeftTrajectory = "left_joint_trajectory_controller";
constexpr const char* kRightTrajectory = "right_joint_trajectory_controller";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class TwoArmsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.load_configure_activate({"joint_state_broadcaster", kLeftTrajectory, kRightTrajectory}));
        ASSERT_TRUE(left.sim->wait_requests(1, milliseconds(10000)));
    }

    // Waits for a second more of the right arm's stream: the span the gaps are measured over.
    void another_second_of_the_right_arm() {
        const std::size_t now = right.sim->requests("movej_canfd").size();
        ASSERT_TRUE(nq::sim::eventually([&] { return right.sim->requests("movej_canfd").size() >= now + 200; },
                                        milliseconds(20000)));
    }
    void lose_left() {
        left.kill();
        ASSERT_TRUE(nq::sim::eventually(
            [&] { return client.component_states()["left_nq_system"] == State::PRIMARY_STATE_UNCONFIGURED; },
            milliseconds(10000)));
    }
    void expect_right_kept_its_cycle(Clock::time_point from) {
        const auto to = Clock::now();
        const auto set_points = right.longest_set_point_gap(from, to);
        const auto joint_states = longest_gap(client.joint_states_arrivals(), from, to);
        std::printf("longest gap over %.0f ms: right set-points %.1f ms, /joint_states %.1f ms\n", ms(to - from),
                    ms(set_points), ms(joint_states));
        EXPECT_LT(set_points, kLongestGap);
        EXPECT_LT(joint_states, kLongestGap);
        EXPECT_EQ(client.component_states()["right_nq_system"], State::PRIMARY_STATE_ACTIVE);
    }

    Arm left{6};
    Arm right{6};
    const std::string urdf = joined({description("nq41", left, "left_", 5), description("nq41", right, "right_", 5)});
    RosContext ros{controllers_file(urdf, 0.5)};
    Manager manager{urdf};
    Client client;
};

TEST_F(TwoArmsTest, TheLeftControllerKilledDuringAGoalStallsNothing) {
    // Three seconds to 0.3 rad on every joint.
    Client::Follow::Goal goal;
    trajectory_msgs::msg::JointTrajectoryPoint end;
    const auto joints = joints_of(urdf).at(0);
    for (const auto& joint : joints) {
        goal.trajectory.joint_names.push_back(joint.name);
        end.positions.push_back(0.3);
        end.velocities.push_back(0.0);
    }
    end.time_from_start = rclcpp::Duration(seconds(3));
    goal.trajectory.points.push_back(end);
    LogLines log;
    ASSERT_TRUE(client.start(kLeftTrajectory, goal));
    ASSERT_TRUE(nq::sim::eventually([&] { return left.joints()[0] > 1.0; }, milliseconds(10000)));
    const auto from = Clock::now();
    lose_left();
    another_second_of_the_right_arm();
    expect_right_kept_its_cycle(from);
    EXPECT_TRUE(
        log.wait_for("left_nq_system stops streaming, closes its connection and is unconfigured", milliseconds(0)));
    EXPECT_TRUE(
        log.wait_for("set_hardware_component_state left_nq_system inactive, deactivate the controllers that "
                     "command its joints, set_hardware_component_state left_nq_system active",
                     milliseconds(0)));
}

struct RecoveryRow {
    const char* name;
    bool controller_back;
};

class RecoveryTest : public TwoArmsTest, public ::testing::WithParamInterface<RecoveryRow> {};

// The documented recovery, with the left controller back or still absent: the right arm keeps
// its cycle, and only the left arm's hardware and trajectory controller are touched.
TEST_P(RecoveryTest, TheOtherArmKeepsItsCycle) {
    lose_left();
    if (GetParam().controller_back) left.restart({});
    const auto from = Clock::now();
    ASSERT_EQ(client.set_component_state("left_nq_system", State::PRIMARY_STATE_INACTIVE),
              State::PRIMARY_STATE_INACTIVE);
    ASSERT_TRUE(client.switch_controllers({}, {kLeftTrajectory}));
    if (GetParam().controller_back) {
        ASSERT_TRUE(client.activate_when_connected("left_nq_system", milliseconds(15000)));
        ASSERT_TRUE(client.switch_controllers({kLeftTrajectory}, {}));
        const std::size_t streamed = left.sim->requests("movej_canfd").size();
        ASSERT_TRUE(nq::sim::eventually([&] { return left.sim->requests("movej_canfd").size() > streamed + 20; },
                                        milliseconds(10000)));
    } else {
        // Refused at once: the link thread is still trying to connect.
        EXPECT_EQ(client.set_component_state("left_nq_system", State::PRIMARY_STATE_ACTIVE),
                  State::PRIMARY_STATE_INACTIVE);
    }
    another_second_of_the_right_arm();
    expect_right_kept_its_cycle(from);
}

INSTANTIATE_TEST_SUITE_P(Controller, RecoveryTest,
                         ::testing::Values(RecoveryRow{"Absent", false}, RecoveryRow{"Back", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nq_hardware_test
