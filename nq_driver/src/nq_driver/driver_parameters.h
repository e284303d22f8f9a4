// The parameters of the node "nq_driver": each declared read-only with its description
// and, for integers, the range the driver can honour. The driver reads them once, at
// start; a value outside its range ends the start with one line that names it.
#ifndef NQ_DRIVER_DRIVER_PARAMETERS_H
#define NQ_DRIVER_DRIVER_PARAMETERS_H

#include <cstdint>
#include <stdexcept>
#include <string>

#include <rcl_interfaces/msg/integer_range.hpp>
#include <rcl_interfaces/msg/parameter_descriptor.hpp>

#include <rclcpp/rclcpp.hpp>

// What() is the whole line: "<name>:=<value> is refused: <what is allowed>".
struct ParameterRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct IntegerParameter {
    const char* name;
    int64_t default_value;
    int64_t from;
    int64_t to;
    uint64_t step;     // 1: every integer from..to
    const char* unit;  // "" or " ms", after the allowed values
    const char* description;
};

// The push counts in 5 ms units. A longer period would let the 3 s push-silence check start
// the connection again between two pushes, and hold a Ctrl-C back for a whole period (it is
// seen at the next state tick).
inline constexpr int64_t kPushUnitMs = 5;
inline constexpr int64_t kLongestUdpCycleMs = 1000;

inline constexpr IntegerParameter kTcpPort{"tcp_port", 8080, 1, 65535, 1, "", "Controller's TCP command port"};
inline constexpr IntegerParameter kUdpPort{
    "udp_port", 8089, 1, 65535, 1, "", "UDP port on this computer that the controller pushes its state to"};
inline constexpr IntegerParameter kArmDof{"arm_dof", 6, 6, 7, 1, "", "Joint count of the arm"};
inline constexpr IntegerParameter kUdpCycle{
    "udp_cycle",
    5,
    kPushUnitMs,
    kLongestUdpCycleMs,
    kPushUnitMs,
    " ms",
    "Period of the state push and of the joint_states publishing, in milliseconds (the push counts in 5 ms units)"};
// 0xFFFF reads back as "none" in the push settings the driver publishes.
inline constexpr IntegerParameter kUdpForceCoordinate{
    "udp_force_coordinate", 0, 0, 0xFFFE, 1, "", "Frame of the pushed force data, as the controller numbers it"};
// Both travel as one byte.
inline constexpr IntegerParameter kTrajectoryMode{
    "trajectory_mode",
    0,
    0,
    255,
    1,
    "",
    "Stream mode of movej_canfd_cmd and movep_canfd_cmd, as the controller numbers it"};
inline constexpr IntegerParameter kRadio{
    "radio", 0, 0, 255, 1, "", "Smoothing value of movej_canfd_cmd and movep_canfd_cmd"};

// The driver's parameters in the order its usage lists them.
inline constexpr IntegerParameter kIntegerParameters[] = {
    kTcpPort, kUdpPort, kArmDof, kUdpCycle, kUdpForceCoordinate, kTrajectoryMode, kRadio};

// A text or flag parameter; "arm_configs" has no default and must be given.
struct OtherParameter {
    const char* name;
    const char* type;
    const char* description;
};
inline constexpr OtherParameter kArmConfigs{"arm_configs", "string", "Path of the device file (ctrl_io devices)"};
inline constexpr OtherParameter kArmIp{"arm_ip", "string", "Controller's dotted IPv4 address (TCP commands)"};
inline constexpr OtherParameter kUdpIp{
    "udp_ip", "string",
    "Dotted IPv4 address of this computer that the controller pushes its state to; empty (the default): this "
    "computer's address on the connection to the controller"};
inline constexpr OtherParameter kArmType{"arm_type", "string", "Arm type, named in the log: NQ_28 or NQ_zev28"};
inline constexpr OtherParameter kUdpHand{"udp_hand", "bool", "Whether the push carries the dexterous hand's state"};
inline constexpr OtherParameter kTfPrefix{"tf_prefix", "string",
                                          "Put before every link and joint name of robot_description and joint_states"};
inline constexpr OtherParameter kExpectedModel{
    "expected_model", "string",
    "Arm model and sensor the controller should name, as <model>_<sensor> (nq41_t): another is warned of"};
inline constexpr OtherParameter kOtherParameters[] = {kArmConfigs, kArmIp,    kUdpIp,        kArmType,
                                                      kUdpHand,    kTfPrefix, kExpectedModel};

// "a multiple of 5 from 5 to 1000 ms", "6 or 7", "an integer from 1 to 65535".
std::string allowed_values(const IntegerParameter& parameter);

// A read-only descriptor with this description.
rcl_interfaces::msg::ParameterDescriptor read_only(const std::string& description);

// Declares the parameter with its range and returns its value; throws ParameterRefused for an
// override outside the range or of another type.
int32_t declare_integer(rclcpp::Node& node, const IntegerParameter& parameter);

#endif  // NQ_DRIVER_DRIVER_PARAMETERS_H
