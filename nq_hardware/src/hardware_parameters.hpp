// What the <ros2_control> block of the description gives the hardware component: the
// connection parameters of <hardware> and the joints, each checked with a line that says what
// is wrong and what is valid.
#ifndef NQ_HARDWARE_HARDWARE_PARAMETERS_HPP
#define NQ_HARDWARE_HARDWARE_PARAMETERS_HPP

#include <string>
#include <variant>
#include <vector>

#include <hardware_interface/hardware_info.hpp>

#include "arm_interfaces.hpp"

namespace nq_hardware {

struct ArmParameters {
    std::string arm_ip;  // dotted IPv4
    int tcp_port = 8080;
    std::string udp_ip;  // empty: the address this computer reaches the controller from
    int udp_port = 8089;
    int udp_cycle_ms = 5;        // a multiple of the push's 5 ms unit
    int connect_timeout_s = 10;  // how long configure tries to connect: a controller may start later
    // Whether the push must carry the hand's and the lift's state: the description has their blocks.
    bool push_hand = false;
    bool push_lift = false;
};

struct JointDescription {
    std::string name;
    double min = 0;  // rad, the position command's limits
    double max = 0;
    double velocity = 0;  // rad/s, the speed limit: the velocity state interface's max
};

struct Description {
    ArmParameters arm;
    std::vector<JointDescription> joints;  // the arm's, without the gripper's finger
    ArmInterfaces interfaces;
};

inline constexpr int kPushUnitMs = 5;

// A whole number as text. Not std::to_string: its digit table is a GNU unique symbol, which
// keeps the plugin's library loaded after pluginlib unloads it.
std::string decimal(long long value);

// The description, or the one line that refuses it.
std::variant<Description, std::string> read_description(const hardware_interface::HardwareInfo& info);

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_HARDWARE_PARAMETERS_HPP
