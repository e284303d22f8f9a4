// Two arms in one controller_manager: one arm's loss and recovery never stall the other's cycle.
// The left arm's controller hangs (it takes connections and requests and answers nothing) for as
// long as a row holds it; meanwhile the right arm must go on streaming set-points, and
// /joint_states must go on. A loop or component that waited on the left's network would show no
// progress until the hold ends, which it does only after the right's progress came.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "eventually.h"
#include "manager_fixture.hpp"
#include "nq_link.h"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Only bounds a failing run.
constexpr auto kFailsafe = milliseconds(30000);
// What the right arm must do while the left is held: a second of its stream.
constexpr std::size_t kProgress = 200;
// The library gives up on an unanswered call after m_nOutTime: stretched past any failsafe, the
// left's calls wait for as long as a row holds its controller.
constexpr int kHeldCallMs = 600'000;
constexpr const char* kLeftTrajectory = "left_joint_trajectory_controller";
constexpr const char* kRightTrajectory = "right_joint_trajectory_controller";
constexpr const char* kLeftStates = "left_joint_state_broadcaster";
constexpr const char* kRightStates = "right_joint_state_broadcaster";

class TwoArmsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.load_configure_activate({kLeftStates, kRightStates, kLeftTrajectory, kRightTrajectory}));
        ASSERT_TRUE(left.sim->wait_requests(1, milliseconds(10000)));
    }
    // A wait still running ends once the reply time is back.
    void TearDown() override {
        if (left.sim) left.sim->hold(false);
        if (out_time_) std::atomic_ref<int>(m_nOutTime).store(*out_time_);
    }

    // The library is started (both arms connected): its reply time is stretched only now, as
    // a call on a connection already closed waits all of it.
    void hold_left() {
        left.sim->hold(true);
        if (!out_time_) out_time_ = std::atomic_ref<int>(m_nOutTime).exchange(kHeldCallMs);
    }
    struct Progress {
        std::size_t set_points, joint_states;
    };
    Progress progress() const {
        return {right.sim->requests("movej_canfd").size(), client.joint_states_arrivals().size()};
    }
    // From `from` on, with the left held and its call pending: the right arm streams kProgress
    // more set-points and as many /joint_states arrive, and the left's controller got nothing
    // more meanwhile (its link still waits for the answer it asked for before from).
    void expect_right_streams_while_left_waits(const Progress& from) {
        const std::size_t left_requests = left.sim->requests().size();
        Progress now{};
        const bool streamed = nq::sim::eventually(
            [&] {
                now = progress();
                return now.set_points >= from.set_points + kProgress &&
                       now.joint_states >= from.joint_states + kProgress;
            },
            kFailsafe);
        ASSERT_TRUE(streamed) << "while the left was held: " << now.set_points - from.set_points
                              << " right set-points and " << now.joint_states - from.joint_states << " /joint_states";
        EXPECT_TRUE(left.sim->held());
        EXPECT_EQ(left.sim->requests().size(), left_requests) << "the left's call ended while it was held";
        EXPECT_EQ(client.component_states()["right_nq_system"], State::PRIMARY_STATE_ACTIVE);
    }
    void lose_left() {
        left.kill();
        ASSERT_TRUE(nq::sim::eventually(
            [&] { return client.component_states()["left_nq_system"] == State::PRIMARY_STATE_UNCONFIGURED; },
            milliseconds(10000)));
        // Its link thread is done with the closed connection.
        ASSERT_TRUE(log.wait_for("left_nq_system: the arm's stop got status", kFailsafe));
    }

    Arm left{6};
    Arm right{6};
    const std::string urdf = joined({description("nq41", left, "left_", 5), description("nq41", right, "right_", 5)});
    RosContext ros{controllers_file(urdf, 0.5)};
    Manager manager{urdf};
    Client client;
    LogLines log;
    std::optional<int> out_time_;
};

// The left's controller hangs during a goal: its push stops, so the left is lost, and its link
// thread's stop waits on the hung controller; then the controller's process ends.
TEST_F(TwoArmsTest, TheLeftControllerHungDuringAGoalStallsNothing) {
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
    ASSERT_TRUE(client.start(kLeftTrajectory, goal));
    ASSERT_TRUE(nq::sim::eventually([&] { return left.joints()[0] > 1.0; }, milliseconds(10000)));
    const std::size_t stops = left.sim->requests("set_arm_stop").size();
    hold_left();
    ASSERT_TRUE(left.sim->wait_request("set_arm_stop", kFailsafe, stops));
    ASSERT_NO_FATAL_FAILURE(expect_right_streams_while_left_waits(progress()));
    EXPECT_EQ(client.component_states()["left_nq_system"], State::PRIMARY_STATE_UNCONFIGURED);
    EXPECT_TRUE(
        log.wait_for("left_nq_system stops streaming, closes its connection and is unconfigured", milliseconds(0)));
    EXPECT_TRUE(
        log.wait_for("set_hardware_component_state left_nq_system inactive, deactivate the controllers that "
                     "command its joints, set_hardware_component_state left_nq_system active",
                     milliseconds(0)));
    left.kill();
    EXPECT_EQ(client.component_states()["left_nq_system"], State::PRIMARY_STATE_UNCONFIGURED);
    EXPECT_EQ(client.component_states()["right_nq_system"], State::PRIMARY_STATE_ACTIVE);
}

// Another program on the controller switches its push off, as a pendant or a script may.
bool switch_push_off(nq::sim::SimController& sim) {
    const std::size_t before = sim.requests("set_realtime_push").size();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.port());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const std::string off = "{\"command\":\"set_realtime_push\",\"enable\":false}\r\n";
    const bool sent = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                      write(fd, off.data(), off.size()) == static_cast<ssize_t>(off.size()) &&
                      sim.wait_request("set_realtime_push", kFailsafe, before).has_value();
    if (fd >= 0) close(fd);
    return sent;
}

// An inactive arm whose push another program switched off: the activation that finds no
// current state connects again, setting the push anew, and a later one is taken.
TEST_F(TwoArmsTest, APushSwitchedOffWhileInactiveIsSetAgainForTheNextActivation) {
    ASSERT_TRUE(client.switch_controllers({}, {kLeftTrajectory}));
    ASSERT_EQ(client.set_component_state("left_nq_system", State::PRIMARY_STATE_INACTIVE),
              State::PRIMARY_STATE_INACTIVE);
    ASSERT_TRUE(switch_push_off(*left.sim));
    // The push stops once the controller took the request: its last state is stale once no
    // datagram came for longer than the component's window (300 ms at this cycle).
    int pushed = left.arm->datagrams_sent();
    auto last_datagram = std::chrono::steady_clock::now();
    ASSERT_TRUE(nq::sim::eventually(
        [&] {
            if (const int now = left.arm->datagrams_sent(); now != pushed) {
                pushed = now;
                last_datagram = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - last_datagram > milliseconds(1000);
        },
        kFailsafe));
    EXPECT_TRUE(client.activate_when_connected("left_nq_system", milliseconds(15000)));
    EXPECT_TRUE(log.wait_for("left_nq_system: the arm at 127.0.0.1 pushes no current state: connecting again",
                             milliseconds(0)));
    ASSERT_TRUE(client.switch_controllers({kLeftTrajectory}, {}));
    const std::size_t streamed = left.sim->requests("movej_canfd").size();
    EXPECT_TRUE(nq::sim::eventually([&] { return left.sim->requests("movej_canfd").size() > streamed + 20; },
                                    milliseconds(10000)));
    EXPECT_EQ(client.component_states()["right_nq_system"], State::PRIMARY_STATE_ACTIVE);
}

struct RecoveryRow {
    const char* name;
    bool controller_back;
};

class RecoveryTest : public TwoArmsTest, public ::testing::WithParamInterface<RecoveryRow> {};

// The documented recovery after the left controller was killed, while its controller, started
// again, hangs in the left's connection start-up; then it answers (Back) or its process ends
// (Absent). The right arm keeps streaming, and only the left arm's hardware and trajectory
// controller are touched.
TEST_P(RecoveryTest, TheOtherArmKeepsItsCycle) {
    lose_left();
    left.restart({});
    hold_left();
    ASSERT_EQ(client.set_component_state("left_nq_system", State::PRIMARY_STATE_INACTIVE),
              State::PRIMARY_STATE_INACTIVE);
    // The left's link thread connected and waits for the first answer of its start-up.
    ASSERT_TRUE(left.sim->wait_requests(1, kFailsafe));
    const Progress from = progress();
    if (!kFailedComponentStopsItsControllers) {
        ASSERT_TRUE(client.switch_controllers({}, {kLeftTrajectory}));
    }
    // Refused at once: the link thread is still connecting.
    ASSERT_EQ(client.set_component_state("left_nq_system", State::PRIMARY_STATE_ACTIVE), State::PRIMARY_STATE_INACTIVE);
    ASSERT_NO_FATAL_FAILURE(expect_right_streams_while_left_waits(from));
    if (GetParam().controller_back) {
        left.sim->hold(false);
        ASSERT_TRUE(client.activate_when_connected("left_nq_system", milliseconds(15000)));
        ASSERT_TRUE(kFailedComponentStopsItsControllers ? client.switch_controllers({kLeftStates, kLeftTrajectory}, {})
                                                        : client.switch_controllers({kLeftTrajectory}, {}));
        const std::size_t streamed = left.sim->requests("movej_canfd").size();
        ASSERT_TRUE(nq::sim::eventually([&] { return left.sim->requests("movej_canfd").size() > streamed + 20; },
                                        milliseconds(10000)));
    } else {
        left.kill();
        EXPECT_EQ(client.set_component_state("left_nq_system", State::PRIMARY_STATE_ACTIVE),
                  State::PRIMARY_STATE_INACTIVE);
    }
    EXPECT_EQ(client.component_states()["right_nq_system"], State::PRIMARY_STATE_ACTIVE);
}

INSTANTIATE_TEST_SUITE_P(Controller, RecoveryTest,
                         ::testing::Values(RecoveryRow{"Absent", false}, RecoveryRow{"Back", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nq_hardware_test
