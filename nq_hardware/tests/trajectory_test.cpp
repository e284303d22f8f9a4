// Trajectories through real controller_manager and joint_trajectory_controller, streamed by the
// plugin to the simulated arm, whose joints take each set-point as it comes.
#include <gtest/gtest.h>

#include <hardware_interface/component_parser.hpp>
#include <hardware_interface/system_interface.hpp>
#include <lifecycle_msgs/msg/state.hpp>
#include <pluginlib/class_loader.hpp>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driven_component.hpp"
#include "eventually.h"
#include "manager_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Follow = Client::Follow;

constexpr const char* kTrajectory = "joint_trajectory_controller";

struct Model {
    const char* model;
    int joints;
};

class FullSpeedTest : public ::testing::TestWithParam<Model> {};

// At the speed limit a command runs about two cycles ahead of the pushed state: each set-point
// is checked against the one before it, and none is held back.
TEST_P(FullSpeedTest, TenTrajectoriesAtTheSpeedLimitAllSucceed) {
    Arm arm(GetParam().joints);
    const std::string urdf = description(GetParam().model, arm);
    const auto joints = joints_of(urdf).at(0);
    ASSERT_EQ(joints.size(), static_cast<std::size_t>(GetParam().joints));
    // No path tolerance: the pushed state lags the command by a few cycles at full speed, and by as
    // much as the machine's load delays the push. A held command still fails the goal at its end.
    RosContext ros(controllers_file(urdf, 0.0));
    Manager manager(urdf);
    Client client;
    ASSERT_TRUE(client.load_configure_activate({"joint_state_broadcaster", kTrajectory}));
    LogLines log;
    std::vector<double> at(joints.size(), 0.0);
    int succeeded = 0;
    for (int i = 0; i < 10; ++i) {
        const Follow::Goal goal = full_speed(joints, at, i % 2 ? -1.0 : 1.0);
        const auto code = client.follow(kTrajectory, goal, seconds(30));
        if (code == Follow::Result::SUCCESSFUL)
            ++succeeded;
        else
            ADD_FAILURE() << "trajectory " << i << " ended with " << (code ? std::to_string(*code) : "no result");
        at = goal.trajectory.points.back().positions;
    }
    EXPECT_EQ(succeeded, 10);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("holding"), std::string::npos) << line;
    for (std::size_t j = 0; j < joints.size(); ++j) EXPECT_NEAR(arm.joints()[j], at[j] / kDeg, 0.5) << joints[j].name;
}

INSTANTIATE_TEST_SUITE_P(Models, FullSpeedTest, ::testing::Values(Model{"nq41", 6}, Model{"nq51", 7}),
                         [](const auto& info) { return std::string(info.param.model); });

// The arm was lost at 0.5 rad and its controller came back with the arm at 0 while the trajectory
// controller, left active, still commands 0.5 rad.
class StaleCommandTest : public ::testing::Test {
protected:
    static constexpr double kHalfRadian = 0.5 / kDeg;

    // Pushes every udp_cycle_ms; the manager cycles update_rate times a second.
    void start(int udp_cycle_ms, int update_rate = 200) {
        rate = update_rate;
        arm = std::make_unique<Arm>(
            6, std::array<double, 7>{kHalfRadian, kHalfRadian, kHalfRadian, kHalfRadian, kHalfRadian, kHalfRadian, 0});
        urdf = description("nq41", *arm, "", udp_cycle_ms);
        // No path tolerance: the goals after the recovery are at full speed (see FullSpeedTest).
        ros = std::make_unique<RosContext>(controllers_file(urdf, 0.0, update_rate));
        manager = std::make_unique<Manager>(urdf);
        client = std::make_unique<Client>();
        ASSERT_TRUE(client->load_configure_activate({"joint_state_broadcaster", kTrajectory}));
        ASSERT_TRUE(arm->sim->wait_requests(1, milliseconds(10000)));
    }

    // Loses the arm, brings its controller back with the arm at 0 and reactivates the component:
    // for a second of streaming under the stale command, the arm stays within a degree of 0.
    void reactivate_and_expect_the_arm_held() {
        arm->kill();
        ASSERT_TRUE(nq::sim::eventually(
            [&] { return client->component_states()["nq_system"] == State::PRIMARY_STATE_UNCONFIGURED; },
            milliseconds(10000)));
        arm->restart({});
        LogLines log;
        ASSERT_EQ(client->set_component_state("nq_system", State::PRIMARY_STATE_INACTIVE),
                  State::PRIMARY_STATE_INACTIVE);
        // Activation succeeds once the link thread is connected.
        ASSERT_TRUE(client->activate_when_connected("nq_system", milliseconds(15000)));
        const std::size_t streamed = arm->sim->requests("movej_canfd").size();
        // A second of cycles.
        ASSERT_TRUE(nq::sim::eventually(
            [&] { return arm->sim->requests("movej_canfd").size() >= streamed + static_cast<std::size_t>(rate); },
            milliseconds(20000)));
        double farthest = 0;
        std::string where;
        int index = 0;
        for (const auto& r : arm->sim->requests()) {
            ++index;
            if (r.command != "movej_canfd") continue;
            for (const cJSON* v = r.member("joint")->child; v; v = v->next) {
                if (std::fabs(v->valuedouble / 1000.0) > farthest)
                    where = std::to_string(index) + " conn " + std::to_string(r.connection) + " " + r.raw;
                farthest = std::max(farthest, std::fabs(v->valuedouble / 1000.0));
            }
        }
        EXPECT_LT(farthest, 1.0) << "degrees from where the arm came back, in " << where;
        for (const double j : arm->joints()) EXPECT_LT(std::fabs(j), 1.0);
        // Held 0.5 rad from where the arm came back: measured, or the set-point the component sent in a
        // cycle that ran between its activation and the trajectory controller's next command. (Jazzy's
        // controller_manager deactivated the controller with the component: no command is left.)
        if (!kFailedComponentStopsItsControllers) {
            EXPECT_TRUE(log.wait_for("joint1 command 0.5000 rad is 0.5000 rad from the ", milliseconds(0)));
        }
    }

    int rate = 200;
    std::unique_ptr<Arm> arm;
    std::string urdf;
    std::unique_ptr<RosContext> ros;
    std::unique_ptr<Manager> manager;
    std::unique_ptr<Client> client;
};

TEST_F(StaleCommandTest, ReactivatedUnderAnActiveTrajectoryControllerTheArmStaysWithinADegree) {
    start(5);
    ASSERT_NO_FATAL_FAILURE(reactivate_and_expect_the_arm_held());
    // The documented recovery: the trajectory controller again (with the broadcaster, where Jazzy's
    // controller_manager deactivated both), which then holds where the arm is.
    if (kFailedComponentStopsItsControllers) {
        ASSERT_TRUE(client->switch_controllers({"joint_state_broadcaster", kTrajectory}, {}));
    } else {
        ASSERT_TRUE(client->switch_controllers({}, {kTrajectory}));
        ASSERT_TRUE(client->switch_controllers({kTrajectory}, {}));
    }
    const auto joints = joints_of(urdf).at(0);
    const Follow::Goal goal = full_speed(joints, std::vector<double>(joints.size(), 0.0), 1.0);
    EXPECT_EQ(client->follow(kTrajectory, goal, seconds(30)), Follow::Result::SUCCESSFUL);
}

// A manager that cycles five times a second: the first cycle after the activation comes 200 ms after
// the one before, in which the joint could have gone far; the arm, though, stood still until then.
TEST_F(StaleCommandTest, ALongCycleLetsNoStaleCommandThroughAtTheActivation) {
    start(5, 5);
    reactivate_and_expect_the_arm_held();
}

// A push every second: the last one before the loss stays within its freshness window (20 s)
// through the recovery; only the connection it came on tells it from the new controller's.
TEST_F(StaleCommandTest, APushFromBeforeTheLossIsNotTheNewControllersState) {
    start(1000);
    reactivate_and_expect_the_arm_held();
}

// A cycle whose read ran long hands its set-point later than the manager's period says, and the
// trajectory controller sampled its trajectory that much further on. The arm, following, may
// move as far as the time since the previous set-point allows at its speed limit; one period's
// reach would hold it, and the goal fails on its path.
TEST(ReachTest, ASetPointHandedLateMayMoveAsFarAsTheTimeSinceThePreviousAllows) {
    Arm arm(6);
    const std::string urdf = description("nq41", arm);
    const double speed = joints_of(urdf).at(0).at(0).velocity;
    const auto info = hardware_interface::parse_control_resources_from_urdf(urdf).at(0);
    LoadedComponent component(info);
    DrivenComponent driven(*component);
    ASSERT_EQ(driven.init(info), hardware_interface::CallbackReturn::SUCCESS);
    driven.export_interfaces();
    ASSERT_EQ(driven.configure(), hardware_interface::CallbackReturn::SUCCESS);
    ASSERT_TRUE(nq::sim::eventually([&] { return driven.activate() == hardware_interface::CallbackReturn::SUCCESS; },
                                    seconds(30)));
    LogLines log;
    const auto period = std::chrono::milliseconds(5);
    ASSERT_EQ(driven.read(), hardware_interface::return_type::OK);
    const double start = driven.state("joint1/position");
    // Each cycle hands its set-point 20 ms after the previous one, 16 ms of travel at the speed
    // limit further on: more than one period's reach, within the time's.
    const auto late = std::chrono::milliseconds(20);
    const double step = speed * 0.016;
    const int steps = 10;
    for (int k = 0; k <= steps; ++k) {
        ASSERT_EQ(driven.read(), hardware_interface::return_type::OK);
        for (int j = 2; j <= 6; ++j) {
            const std::string joint = "joint" + std::to_string(j) + "/position";
            driven.command(joint, driven.state(joint));
        }
        driven.command("joint1/position", start + k * step);
        ASSERT_EQ(driven.write(period), hardware_interface::return_type::OK);
        std::this_thread::sleep_for(late);
    }
    const double end_deg = (start + steps * step) / kDeg;
    EXPECT_TRUE(nq::sim::eventually([&] { return std::fabs(arm.joints()[0] - end_deg) < 0.01; }, seconds(10)))
        << "joint 1 at " << arm.joints()[0] << " degrees, commanded " << end_deg;
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("holding"), std::string::npos) << line;
    EXPECT_EQ(driven.deactivate(), hardware_interface::CallbackReturn::SUCCESS);
}

}  // namespace
}  // namespace nq_hardware_test
