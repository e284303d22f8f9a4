// Every bad value of the description is refused in on_init, with one line naming it. The
// plugin is created by pluginlib by its name and given nq_urdf's block, spoiled, as the resource
// manager gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include <hardware_interface/component_parser.hpp>
#include <hardware_interface/system_interface.hpp>
#include <pluginlib/class_loader.hpp>

#include "driven_component.hpp"
#include "manager_fixture.hpp"

namespace nq_hardware_test {
namespace {

using hardware_interface::CallbackReturn;
using hardware_interface::HardwareInfo;

struct RefusedRow {
    const char* name;
    std::function<void(HardwareInfo&)> spoil;
    const char* line;  // the line holds this
};

void set(HardwareInfo& i, const char* name, const char* value) { i.hardware_parameters[name] = value; }

// The gripper's finger joint as nq_urdf --gripper writes it, its travel (the position command's max) given.
hardware_interface::ComponentInfo gripper_joint(const char* travel) {
    hardware_interface::ComponentInfo g{};
    g.name = "gripper_finger_joint";
    g.type = "joint";
    g.command_interfaces.push_back(interface_info("position", "0", travel));
    for (const char* s : {"position", "velocity", "effort", "age", "status"})
        g.state_interfaces.push_back(interface_info(s));
    return g;
}

const RefusedRow kRefused[] = {
    {"NoArmIp", [](HardwareInfo& i) { i.hardware_parameters.erase("arm_ip"); },
     "hardware parameter arm_ip is missing: give the controller's dotted IPv4 address"},
    {"ArmIpNotDotted", [](HardwareInfo& i) { set(i, "arm_ip", "arm.local"); },
     "arm_ip=\"arm.local\" is refused: the controller's dotted IPv4 address"},
    {"TcpPortZero", [](HardwareInfo& i) { set(i, "tcp_port", "0"); },
     "tcp_port=\"0\" is refused: an integer from 1 to 65535"},
    {"TcpPortTooHigh", [](HardwareInfo& i) { set(i, "tcp_port", "65536"); }, "tcp_port=\"65536\" is refused"},
    {"TcpPortNotANumber", [](HardwareInfo& i) { set(i, "tcp_port", "80a"); }, "tcp_port=\"80a\" is refused"},
    {"UdpIpNotDotted", [](HardwareInfo& i) { set(i, "udp_ip", "10.0.0"); }, "udp_ip=\"10.0.0\" is refused"},
    {"UdpPortNegative", [](HardwareInfo& i) { set(i, "udp_port", "-1"); }, "udp_port=\"-1\" is refused"},
    {"UdpCycleNotAMultipleOfFive", [](HardwareInfo& i) { set(i, "udp_cycle", "7"); },
     "udp_cycle=\"7\" is refused: a multiple of 5 from 5 to 1000 ms"},
    {"UdpCycleZero", [](HardwareInfo& i) { set(i, "udp_cycle", "0"); }, "udp_cycle=\"0\" is refused"},
    {"UdpCycleTooLong", [](HardwareInfo& i) { set(i, "udp_cycle", "1005"); }, "udp_cycle=\"1005\" is refused"},
    {"UnknownParameter", [](HardwareInfo& i) { set(i, "udp_cylce", "5"); },
     "hardware parameter udp_cylce is not known: the parameters are arm_ip, tcp_port, udp_ip, udp_port, udp_cycle, "
     "connect_timeout"},
    {"ConnectTimeoutNegative", [](HardwareInfo& i) { set(i, "connect_timeout", "-1"); },
     "connect_timeout=\"-1\" is refused: an integer from 0 to 600 s"},
    {"ConnectTimeoutFraction", [](HardwareInfo& i) { set(i, "connect_timeout", "2.5"); },
     "connect_timeout=\"2.5\" is refused"},
    {"FiveJoints", [](HardwareInfo& i) { i.joints.pop_back(); }, "the description has 5 joints: the arm has 6 or 7"},
    {"EightJoints",
     [](HardwareInfo& i) {
         i.joints.push_back(i.joints.back());
         i.joints.push_back(i.joints.back());
     },
     "the description has 8 joints"},
    {"VelocityCommand", [](HardwareInfo& i) { i.joints[2].command_interfaces[0].name = "velocity"; },
     "joint joint3 has command interfaces velocity: it takes exactly one, position"},
    {"SecondCommand", [](HardwareInfo& i) { i.joints[0].command_interfaces.push_back(interface_info("velocity")); },
     "joint joint1 has command interfaces position, velocity"},
    {"NoVelocityState",
     [](HardwareInfo& i) {
         auto& s = i.joints[5].state_interfaces;
         s.erase(std::remove_if(s.begin(), s.end(), [](const auto& x) { return x.name == "velocity"; }), s.end());
     },
     "joint joint6 has state interfaces position, current, temperature, voltage, enabled, error_code: it gives "
     "position and velocity once each"},
    // The rest of the arm's interfaces: only what the arm has.
    {"UnknownJointState", [](HardwareInfo& i) { i.joints[0].state_interfaces.push_back(interface_info("torque")); },
     "joint1 has the state interface torque: it gives current, temperature, voltage, enabled, error_code beside "
     "position and velocity"},
    {"UnknownSensorValue", [](HardwareInfo& i) { i.sensors.at(0).state_interfaces[0].name = "force.w"; },
     "ft_sensor has the state interface force.w: it gives force.x"},
    {"UnknownGpio", [](HardwareInfo& i) { i.gpios.at(0).name = "lamp_io"; },
     "gpio lamp_io is not one of the arm's: they are <prefix>controller_io, <prefix>tool_io, <prefix>arm_status"},
    {"ChannelTheArmLacks", [](HardwareInfo& i) { i.gpios.at(0).state_interfaces[0].name = "digital_input_5"; },
     "controller_io has the state interface digital_input_5: it gives digital_input_1..4"},
    {"OutputTheArmLacks", [](HardwareInfo& i) { i.gpios.at(0).command_interfaces[0].name = "analog_output_4"; },
     "controller_io has the command interface analog_output_4: it takes digital_output_1..4, analog_output_1..3"},
    {"GripperTravelNoNumber", [](HardwareInfo& i) { i.joints.push_back(gripper_joint("wide")); },
     "the gripper joint gripper_finger_joint position command has max=\"wide\""},
    {"TwoGrippers",
     [](HardwareInfo& i) {
         i.joints.push_back(gripper_joint("0.04"));
         i.joints.push_back(gripper_joint("0.04"));
     },
     "the description has two gripper joints"},
    {"NoSpeedLimit", [](HardwareInfo& i) { i.joints[3].state_interfaces[1].max = ""; },
     "joint joint4 velocity state has max=\"\": it must be the joint's speed limit (rad/s), above 0"},
    {"ZeroSpeedLimit", [](HardwareInfo& i) { i.joints[3].state_interfaces[1].max = "0"; },
     "joint joint4 velocity state has max=\"0\""},
    {"NoLimits", [](HardwareInfo& i) { i.joints[1].command_interfaces[0].min = ""; },
     "joint joint2 position command has min=\"\""},
    {"LimitsReversed",
     [](HardwareInfo& i) { std::swap(i.joints[1].command_interfaces[0].min, i.joints[1].command_interfaces[0].max); },
     "both must be numbers (rad) with min below max"},
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class OnInitTest : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(OnInitTest, RefusedWithOneLine) {
    use_this_build();
    Arm arm(6);
    HardwareInfo info = hardware_interface::parse_control_resources_from_urdf(description("nq41", arm)).at(0);
    GetParam().spoil(info);
    LoadedComponent plugin(info);
    LogLines log;
    EXPECT_NE(DrivenComponent(*plugin).init(info), CallbackReturn::SUCCESS);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(GetParam().line), std::string::npos) << log.lines()[0];
}

INSTANTIATE_TEST_SUITE_P(Description, OnInitTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nq_hardware_test
