// A stop while a callback or the player sits in a long wait: a blocking move waiting
// for the arm to finish, or the ctrl_io service giving its device time. The driver
// ends at once instead of when the wait would have.
#include <atomic>
#include <csignal>

#include <std_msgs/msg/float64_multi_array.hpp>
#include <tarvik_nq_ros_interfaces/msg/movec.hpp>
#include <tarvik_nq_ros_interfaces/msg/movejp.hpp>
#include <tarvik_nq_ros_interfaces/msg/movel.hpp>
#include <tarvik_protocol/srv/ctrl_tool.hpp>
#include <tarvik_protocol/srv/one_objective_joint.hpp>

#include "driver_clients.h"
#include "virtual_gripper.h"

using namespace driver_test;
namespace msgs = tarvik_nq_ros_interfaces::msg;
using OneObjectiveJoint = tarvik_protocol::srv::OneObjectiveJoint;
using CtrlTool = tarvik_protocol::srv::CtrlTool;

namespace {

// Every move of the simulated arm lasts this long.
constexpr int kMoveMs = 20000;

// Starts the wait; what it returns must live while the driver runs (a service client).
using Start = std::function<std::shared_ptr<void>(rclcpp::Node&)>;

template <typename MsgT>
Start publish(std::string topic, MsgT msg) {
    return [topic, msg](rclcpp::Node& node) {
        auto pub = node.create_publisher<MsgT>(topic, 10);
        pub->publish(msg);
        return pub;
    };
}

template <typename SrvT>
Start call(std::string name, typename SrvT::Request request) {
    return [name, request](rclcpp::Node& node) -> std::shared_ptr<void> {
        auto client = node.create_client<SrvT>(name);
        if (!client->wait_for_service(5s)) return nullptr;
        client->async_send_request(std::make_shared<typename SrvT::Request>(request));
        return client;
    };
}

// A blocking MoveL or MoveJ_P.
template <typename MsgT>
MsgT pose_move() {
    MsgT m;
    m.pose = pose_at(0.3, 0.08, 0.3);
    m.speed = 50;
    m.block = true;
    return m;
}
msgs::Movec blocking_movec() {
    msgs::Movec m;
    m.pose_via = pose_at(0.3, 0.04, 0.32);
    m.pose_to = pose_at(0.3, 0.08, 0.3);
    m.speed = 50;
    m.block = true;
    return m;
}
std_msgs::msg::Float64MultiArray player_movej() {
    std_msgs::msg::Float64MultiArray m;
    m.data = {0.5, 0, 0, 0, 0, 0, 50};
    return m;
}
OneObjectiveJoint::Request service_movej() {
    OneObjectiveJoint::Request r;
    r.joint = {0.5, 0, 0, 0, 0, 0};
    r.size = 6;
    return r;
}
CtrlTool::Request ctrl_io_command() {
    CtrlTool::Request r;
    r.data = {1, 7};  // device 1 of the fixture's device file
    r.size = 2;
    return r;
}

struct WaitCase {
    const char* name;
    int signal;
    Start start;
    // The controller word whose request shows the move began; empty for the device.
    const char* move;
    // From the signal to the driver's end; the wait itself would take far longer.
    std::chrono::milliseconds within;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

const WaitCase kWaits[] = {
    {"MoveLTopic", SIGINT, publish("/nq_driver/movel_cmd", pose_move<msgs::Movel>()), "movel", 2000ms},
    {"MoveJPTopic", SIGTERM, publish("/nq_driver/movej_p_cmd", pose_move<msgs::Movejp>()), "movej_p", 2000ms},
    {"MoveCTopic", SIGINT, publish("/nq_driver/movec_cmd", blocking_movec()), "movec", 2000ms},
    {"PlayerMoveJTopic", SIGINT, publish("/robot/movj_topic", player_movej()), "movej", 2000ms},
    {"PlayerMoveJTopicSigterm", SIGTERM, publish("/robot/movj_topic", player_movej()), "movej", 2000ms},
    {"MoveJService", SIGTERM, call<OneObjectiveJoint>("/robot/movj_service", service_movej()), "movej", 2000ms},
    {"MoveJServiceSigint", SIGINT, call<OneObjectiveJoint>("/robot/movj_service", service_movej()), "movej", 2000ms},
    // The device gets 2 s before its status is read.
    {"CtrlIoService", SIGINT, call<CtrlTool>("/robot/ctrl_tool_service", ctrl_io_command()), "", 1500ms},
};

class StopDuringAWait : public DriverWithArm, public ::testing::WithParamInterface<WaitCase> {
protected:
    void TearDown() override { VirtualGripper::set_script(nullptr); }
};

TEST_P(StopDuringAWait, EndsWithoutWaitingItOut) {
    const WaitCase& c = GetParam();
    VirtualGripper::set_script([](int) { return 1; });
    nq::sim::SimArmConfig slow;
    slow.min_move_ms = kMoveMs;
    start_ready({}, slow);
    const auto keep = c.start(*observer_);
    ASSERT_TRUE(keep);
    if (*c.move != '\0') {
        ASSERT_TRUE(sim.wait_request(c.move, 10000ms).has_value());
        // The library now polls the running trajectory until the arm stops.
        ASSERT_TRUE(sim.wait_request("get_arm_current_trajectory", 10000ms).has_value());
    } else {
        const auto& device = *ctx.ctrl_io_devices.at(1);
        ASSERT_TRUE(eventually([&] { return !device.commands().empty(); }, 10000ms));
    }
    const auto stopped = Clock::now();
    std::raise(c.signal);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_LT(Clock::now() - stopped, c.within);
}

// A blocking move that a stop ends lets no message queued behind it start another
// move: the arm gets no new motion from a stopping driver.
TEST_F(DriverWithArm, StopSendsNoQueuedMoveAfterTheBlockingOne) {
    nq::sim::SimArmConfig slow;
    slow.min_move_ms = kMoveMs;
    // SIGINT reaches ROS 2 at the state timer's next tick, a second from now.
    start_ready({"udp_cycle:=1000"}, slow);
    auto commands = observer_->create_publisher<msgs::Movel>("/nq_driver/movel_cmd", 10);
    commands->publish(pose_move<msgs::Movel>());
    ASSERT_TRUE(sim.wait_request("get_arm_current_trajectory", 10000ms).has_value());
    commands->publish(pose_move<msgs::Movel>());  // waits behind the first in the motion group
    std::raise(SIGINT);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(sim.requests("movel").size(), 1u);
}

// ROS 2 shut down by another part of the process (0) or by SIGTERM (rclcpp's handler) while a
// callback waits: the shutdown lets the callback finish first, so nothing of the driver's
// executor runs on an invalid context (rclcpp_action's server throws there, ending the process).
class ShutdownDuringACallback : public DriverWithArm, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override { VirtualGripper::set_script(nullptr); }
};

TEST_P(ShutdownDuringACallback, WaitsForItOnAValidContext) {
    std::atomic<int> read_while_valid{-1};
    VirtualGripper::set_script([&](int) {
        read_while_valid = rclcpp::ok() ? 1 : 0;
        return 1;
    });
    start_ready();
    const auto keep = call<CtrlTool>("/robot/ctrl_tool_service", ctrl_io_command())(*observer_);
    ASSERT_TRUE(keep);
    const auto& device = *ctx.ctrl_io_devices.at(1);
    ASSERT_TRUE(eventually([&] { return !device.commands().empty(); }, 10000ms));
    if (GetParam() == 0) {
        rclcpp::shutdown();
    } else {
        std::raise(GetParam());
    }
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(read_while_valid, 1);
}

INSTANTIATE_TEST_SUITE_P(Stops, ShutdownDuringACallback, ::testing::Values(0, SIGTERM),
                         [](const auto& info) { return std::string(info.param == 0 ? "Shutdown" : "SIGTERM"); });

INSTANTIATE_TEST_SUITE_P(Waits, StopDuringAWait, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
