/*
 * Brings the node up in a fixed order: parameters are read and checked, the controller is
 * connected and told where to push its state, and only then are topics, services and the action
 * created. The parameters land in members and in the shared DriverContext, which also holds the
 * socket that the later steps use. A refused parameter or a stop during start-up leaves the
 * constructor as an exception, whereas a failed version query or push set-up is only logged.
 * Shutdown ends the goal threads before it closes the socket.
 */
#include "nq_arm.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstring>

#include "nq_link.h"

#include "arm_socket.h"
#include "ctrl_io_devices.h"
#include "driver_parameters.h"
#include "push_setup.h"
#include "robot_description.h"
#include "stop_ends_waits.h"
#include "udp_arm_state.h"

namespace {

// These codes go to Service_NQ_API_Init; model_code picks between them.
constexpr int kModelNQ28 = 282;
constexpr int kModelZev28 = 284;
// Room for the address in the push configuration, without its terminating zero.
constexpr std::size_t kPushIpChars = sizeof(Realtime_Push_Config{}.ip) - 1;

// The library connects to and pushes to four decimal numbers and nothing else; a host name
// or any other text would leave the driver waiting for a connection that cannot come.
bool dotted_ipv4(const std::string& text) {
    // inet_pton returns 1 only for a complete dotted address, so "localhost", "10.0.0" and empty
    // text all give false.
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

void refuse_unless_address(const OtherParameter& parameter, const std::string& value) {
    if (!dotted_ipv4(value))
        throw ParameterRefused(std::string(parameter.name) + ":=" + value + " is refused: a dotted IPv4 address");
}

// Only the exact text NQ_zev28 selects the second code; every other arm_type gets kModelNQ28.
int model_code(const std::string& arm_type) { return arm_type == "NQ_zev28" ? kModelZev28 : kModelNQ28; }

// Product-version suffixes of arms with a six-axis force sensor.
bool names_force_sensor(const ArmSoftwareInfo& info) {
    // The length is bounded by the array because the text may fill it without a terminating zero.
    const std::string version(info.product_version, strnlen(info.product_version, sizeof info.product_version));
    return version.find("-PG") != std::string::npos || version.find("-4H") != std::string::npos;
}

}  // namespace

// The order matters: the library needs the model code before it connects, connect_to_controller
// reads the values set here, and create_entities needs the callback groups which
// connect_to_controller makes.
NqArm::NqArm(DriverContext& ctx, Machine& machine) : rclcpp::Node("nq_driver"), ctx_(ctx), machine_(machine) {
    read_parameters();
    ctx_.udp_cycle = udp_cycle_;
    ctx_.service.Service_NQ_API_Init(model_code(arm_type_), nullptr);
    ctx_.arm_ip = arm_ip_;
    ctx_.tcp_port = tcp_port_;
    ctx_.udp_hand.store(udp_hand_);
    connect_to_controller();
    create_entities();
}

NqArm::~NqArm() {
    // Goal threads use the node and the connection, so they must have ended before the socket
    // closes and the members go.
    goal_threads_.stop_and_join();
    ctx_.arm_socket.close();
}

void NqArm::read_parameters() {
    // Declared without a default, so a start that gives no value fails here with an exception. The
    // file itself is loaded last, once the other parameters have passed.
    const std::string arm_configs =
        declare_parameter<std::string>(kArmConfigs.name, read_only(kArmConfigs.description));
    // The member's initial value is the default, so the defaults are kept in nq_arm.h alone.
    arm_ip_ = declare_parameter<std::string>(kArmIp.name, arm_ip_, read_only(kArmIp.description));
    udp_ip_ = declare_parameter<std::string>(kUdpIp.name, udp_ip_, read_only(kUdpIp.description));
    refuse_unless_address(kArmIp, arm_ip_);
    // Empty is allowed here: Set_UDP_Configuration then uses this computer's own address on the
    // connection.
    if (!udp_ip_.empty()) refuse_unless_address(kUdpIp, udp_ip_);
    arm_type_ = declare_parameter<std::string>(kArmType.name, arm_type_, read_only(kArmType.description));
    tcp_port_ = declare_integer(*this, kTcpPort);
    udp_port_ = declare_integer(*this, kUdpPort);
    arm_dof_ = declare_integer(*this, kArmDof);
    udp_cycle_ = declare_integer(*this, kUdpCycle);
    udp_force_coordinate_ = declare_integer(*this, kUdpForceCoordinate);
    udp_hand_ = declare_parameter<bool>(kUdpHand.name, udp_hand_, read_only(kUdpHand.description));
    ctx_.tf_prefix = declare_parameter<std::string>(kTfPrefix.name, "", read_only(kTfPrefix.description));
    // The prefix becomes part of the joint names through size_for, so a bad one is refused before
    // any name is built from it.
    if (!valid_tf_prefix(ctx_.tf_prefix)) {
        throw ParameterRefused(std::string(kTfPrefix.name) + ":=" + ctx_.tf_prefix +
                               " is refused: letters, digits, '_' and '/' (not first) only");
    }
    ctx_.expected_model =
        declare_parameter<std::string>(kExpectedModel.name, "", read_only(kExpectedModel.description));
    trajectory_mode_ = declare_integer(*this, kTrajectoryMode);
    radio_ = declare_integer(*this, kRadio);
    // Every value is known good before anything is loaded or connected.
    ctx_.ctrl_io_devices = load_ctrl_io_devices(arm_configs);
}

void NqArm::connect_to_controller() {
    // A stop is seen between any two replies of the start-up, however slow the controller.
    StopEndsReplyWaits stop_watch(ctx_);
    // Each waiting step reports a stop through its return value, which becomes StartupCancelled
    // here so that the constructor never finishes half connected.
    if (!wait_for_controller(ctx_, get_logger(), "Waiting for connect")) throw StartupCancelled();
    if (!sleep_unless_stopped(ctx_, std::chrono::seconds(2))) throw StartupCancelled();
    RCLCPP_INFO(get_logger(), "%s_driver is running ", arm_type_.c_str());

    const int joints = arm_dof_;
    ctx_.messages.size_for(joints, ctx_.tf_prefix);
    // Stored after size_for, so code that sees the new count finds the lists already sized.
    ctx_.joint_count.store(joints);

    // From here on the connection belongs to ctx_.arm_socket, which the queries below read; a
    // negative value means that the wait was given up.
    const int sock = connect_arm(ctx_, get_logger(), "Waiting for connect");
    if (sock < 0) throw StartupCancelled();
    ctx_.arm_socket.set(sock);

    // Callbacks within one group never overlap, but a query can run beside a motion command when
    // the executor has more than one thread. Both groups must exist before create_entities hands
    // them to the subscriptions.
    query_group_ = create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, true);
    motion_group_ = create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, true);

    Get_Arm_Version();
    warn_of_another_joint_count(sock);
    // Get_Arm_Version only logs a failure and returns nothing, so a stop that cut it short has to
    // be looked for here.
    if (ctx_.stop_requested()) throw StartupCancelled();
    Set_UDP_Configuration(udp_cycle_, udp_port_, udp_force_coordinate_, udp_ip_, udp_hand_);
    if (ctx_.stop_requested()) throw StartupCancelled();
}

// On an error the force sensor kind is left as it was and the start-up goes on.
void NqArm::Get_Arm_Version() {
    ArmSoftwareInfo info{};
    const int status = ctx_.service.Service_Get_Arm_Software_Info(ctx_.arm_socket.use(), &info);
    if (status != 0) {
        RCLCPP_INFO(get_logger(), "Service_Get_Arm_Software_Version error = %d", status);
        return;
    }
    const std::string version(info.product_version, strnlen(info.product_version, sizeof info.product_version));
    RCLCPP_INFO(get_logger(), "product_version = %s", version.c_str());
    // A version containing "-PG" or "-4H" gives kind 2, any other gives kind 1.
    ctx_.udp_arm_state.set_force_sensor_kind(names_force_sensor(info) ? 2 : 1);
}

// The connection's start learned the model and with it the joint count; arm_dof decides how
// many joints the driver publishes and moves, so a difference is worth a word.
void NqArm::warn_of_another_joint_count(int sock) {
    // A negative index means that the library has no entry for this socket, so there is no model
    // to compare with. The result is a warning only: with a 7-joint model and arm_dof 6 the driver
    // keeps working with 6.
    const int entry = Get_Socket_Idx(sock);
    if (entry < 0) return;
    const int model_joints = SockInfo[entry].joint_count;
    if (model_joints == arm_dof_) return;
    RCLCPP_WARN(get_logger(), "The controller's arm model has %d joints but arm_dof is %d: set arm_dof:=%d to match it",
                model_joints, arm_dof_, model_joints);
}

// ip is taken by value because an empty one is replaced below. Each early return leaves the
// controller's push settings untouched.
void NqArm::Set_UDP_Configuration(int cycle, int port, int force_coordinate, std::string ip, bool hand) {
    ctx_.udp_hand.store(hand);
    // A controller on another computer reaches this one at the address the connection comes from.
    if (ip.empty()) ip = local_address(ctx_.arm_socket.use());
    if (ip.empty()) {
        RCLCPP_INFO(get_logger(),
                    "udp_ip is not given and the connection names no address of this computer: the "
                    "push is not configured");
        return;
    }
    // The copy below also takes the terminating zero, so the text must be at least one character
    // shorter than the array.
    if (ip.size() > kPushIpChars) {
        RCLCPP_INFO(get_logger(), "udp_ip is longer than %zu characters, the push is not configured: %s", kPushIpChars,
                    ip.c_str());
        return;
    }
    Realtime_Push_Config config{};
    // The controller counts the cycle in steps of 5 ms and the division drops the rest: 5 gives 1,
    // 20 gives 4, 12 gives 2.
    config.cycle = cycle / 5;
    config.enable = true;
    config.port = port;
    config.force_coordinate = force_coordinate;
    std::memcpy(config.ip, ip.c_str(), ip.size() + 1);
    config.hand = hand ? 1 : 0;

    const PushSetup done = leave_push_configured(ctx_, config, get_logger(), "Waiting for connect");
    // A failed set-up does not throw, so a stop that caused it is caught by the check which
    // follows this call in connect_to_controller.
    if (done.status != 0) {
        RCLCPP_INFO(get_logger(), "The error code is %d\n", done.status);
        return;
    }
    // Logs the cycle in milliseconds as requested, not the divided value that was sent.
    RCLCPP_INFO(get_logger(), "UDP_Configuration is cycle:%dms,port:%d,force_coordinate:%d,ip:%s\n", cycle, port,
                force_coordinate, ip.c_str());
    if (done.stopped) throw StartupCancelled();
}
