// MoveJ through the player: the service answers with the move's own outcome, the
// topic only starts a move.
#include <std_msgs/msg/float64_multi_array.hpp>
#include <tarvik_protocol/srv/one_objective_joint.hpp>

#include "driver_clients.h"
#include "nq_link.h"

using namespace driver_test;
using OneObjectiveJoint = tarvik_protocol::srv::OneObjectiveJoint;

namespace {

// The values and the size are given separately so that a test can make them disagree. The two
// scales are fixed: 0.5 reaches the controller as speed 10, and both are printed by the driver.
OneObjectiveJoint::Request movej_request(std::vector<double> joint, int32_t size = 6) {
    OneObjectiveJoint::Request r;
    r.joint = std::move(joint);
    r.velocity_scale = 0.5;
    r.acc_scale = 0.25;
    r.size = size;
    return r;
}

TEST_F(DriverWithArm, ServiceMovesAndAnswersOnceArrived) {
    start_ready();
    // Capturing begins after start-up so that only the service call's output is searched, and it
    // ends before the first ASSERT, since an early return would leave stdout captured.
    testing::internal::CaptureStdout();
    const auto answer =
        call_service<OneObjectiveJoint>(*observer_, "/robot/movj_service", movej_request({0.1, 0, 0, 0, 0, -0.1}));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(answer->message, "movj cmd success.");
    EXPECT_NE(out.find("velocity_scale: 0.5\nacc_scale: 0.25\n"), std::string::npos);
    // Read without waiting: the answer may come only once the arm has arrived. The simulated arm
    // counts in degrees, so 0.1 rad is about 5.73.
    EXPECT_NEAR(arm->joints()[0], 0.1 * kRadToDeg, 0.01);
    EXPECT_NEAR(arm->joints()[5], -0.1 * kRadToDeg, 0.01);
    // No time is allowed, because a move that has been answered must already have been received.
    const auto movej = sim.wait_request("movej", 0ms);
    ASSERT_TRUE(movej.has_value());
    EXPECT_EQ(cJSON_GetNumberValue(movej->member("v")), 10);
}

// What a move was commanded to in radians, joint_states reads back in radians: the controller
// reports thousandths of a degree, so within 1e-5 rad (the old factors read 1.57 back as 1.569697).
TEST_F(DriverWithArm, JointStatesReadBackTheRadiansAMoveWasCommandedTo) {
    nq::sim::SimArmConfig quick;
    quick.joint_speed = 1800;  // 150 degrees at the service's speed in under a second
    start_ready({}, quick);
    const std::vector<double> target = {1.57, -2.5, 0, 0, 0, 0};
    const auto answer = call_service<OneObjectiveJoint>(*observer_, "/robot/movj_service", movej_request(target));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->result, 0);
    // Polled, since the newest published state can be older than the answer. The limit is tight:
    // 1.57 rad is 89.95437 degrees, reported as 89.954, which is already 6.5e-6 rad off.
    const auto read_back = [&] {
        const auto position = states->messages().back().position;
        return std::fabs(position[0] - target[0]) < 1e-5 && std::fabs(position[1] - target[1]) < 1e-5;
    };
    EXPECT_TRUE(eventually(read_back, 5000ms)) << states->messages().back().position[0];
}

TEST_F(DriverWithArm, ServiceRefusesMalformedRequests) {
    start_ready();
    struct Case {
        std::vector<double> joint;
        int32_t size;
    };
    // In turn: a joint too many with a matching size, fewer values than the size says, and the
    // right count with one value that is not a number.
    for (const Case& c : {Case{{0, 0, 0, 0, 0, 0, 0}, 7}, Case{{0, 0, 0}, 6}, Case{{0, 0, NAN, 0, 0, 0}, 6}}) {
        const auto answer =
            call_service<OneObjectiveJoint>(*observer_, "/robot/movj_service", movej_request(c.joint, c.size));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result, -1) << c.size;
        EXPECT_EQ(answer->message, "moveJ cmd refuse");
    }
    EXPECT_TRUE(sim.requests("movej").empty());
}

TEST_F(DriverWithArm, ServiceRefusesWhileATrajectoryPlays) {
    start_ready();
    TrajectoryClient client(observer_);
    auto goal = client.send(ramp_goal(0.3, 2.0));
    ASSERT_TRUE(goal);
    // Set-points arriving prove that the trajectory is playing; a move requested earlier could
    // still find the player free.
    ASSERT_TRUE(eventually([&] { return sim.requests("movej_canfd").size() >= 5; }));
    const auto answer =
        call_service<OneObjectiveJoint>(*observer_, "/robot/movj_service", movej_request({0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(answer);
    // The message is the same as for a malformed request, so only the code, -2 instead of -1,
    // tells a busy player apart.
    EXPECT_EQ(answer->result, -2);
    EXPECT_EQ(answer->message, "moveJ cmd refuse");
}

TEST_F(DriverWithArm, ServiceReportsAMoveCutShortByALostConnection) {
    nq::sim::SimArmConfig slow;
    slow.joint_speed = 5;  // the move takes seconds
    start_ready({}, slow);
    // The player's move waits out the library's reply time-outs once the connection is gone.
    __atomic_store_n(&m_nOutTime, 300, __ATOMIC_SEQ_CST);
    // The connection is dropped from a second thread because the service call below blocks this
    // one until its answer.
    std::thread drop([&] {
        if (sim.wait_request("movej", 5000ms)) {
            // Lets the move get under way, so that it is cut in the middle; 1 rad is about 57
            // degrees, far from done by then.
            std::this_thread::sleep_for(200ms);
            sim.send(sim.connections() - 1, nq::sim::close_connection());  // the driver's connection
        }
    });
    const auto answer =
        call_service<OneObjectiveJoint>(*observer_, "/robot/movj_service", movej_request({1, 0, 0, 0, 0, 0}), 20000ms);
    // Joined before any ASSERT can return: destroying a thread that is still joinable ends the
    // process.
    drop.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, -4);
    EXPECT_EQ(answer->message, "moveJ cmd false");
}

// The topic gives no answer, so the outcome is judged by what the controller receives.
TEST_F(DriverWithArm, TopicStartsAMoveWithItsSpeed) {
    start_ready();
    auto pub = observer_->create_publisher<std_msgs::msg::Float64MultiArray>("/robot/movj_topic", 10);
    std_msgs::msg::Float64MultiArray six;
    six.data = {0, 0, 0, 0, 0, 0};
    pub->publish(six);  // no speed: ignored
    std_msgs::msg::Float64MultiArray bad_speed;
    bad_speed.data = {0, 0, 0, 0, 0, 0, 300};
    pub->publish(bad_speed);  // would wrap to 44: ignored
    // An ignored message leaves nothing to wait for, so both get a fixed time in which a wrongly
    // started move would show.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(sim.requests("movej").empty());
    std_msgs::msg::Float64MultiArray good;
    good.data = {0.05, 0, 0, 0, 0, 0, 20.7};
    pub->publish(good);
    const auto movej = sim.wait_request("movej", 5000ms);
    ASSERT_TRUE(movej.has_value());
    // The seventh value is the speed itself, not a scale as in the service, and its fraction is
    // dropped: 20.7 becomes 20.
    EXPECT_EQ(cJSON_GetNumberValue(movej->member("v")), 20);
    const cJSON* joint = movej->member("joint");
    ASSERT_TRUE(joint && joint->child);
    // The controller takes thousandths of a degree: 0.05 rad is 2.8648 degrees, sent as about
    // 2865, so the tolerance is one unit.
    EXPECT_NEAR(joint->child->valuedouble, 1000 * static_cast<float>(0.05 * kRadToDeg), 1.0);
}

}  // namespace
