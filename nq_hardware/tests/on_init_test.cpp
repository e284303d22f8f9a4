// Every bad value of the description is refused in on_init, with one line naming it.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <functional>
#include <ostream>
#include <string>

#include "hardware_fixture.hpp"

namespace nq_hardware_test {
namespace {

using hardware_interface::HardwareInfo;
using lifecycle_msgs::msg::State;

struct RefusedRow {
    const char* name;
    std::function<void(HardwareInfo&)> spoil;
    const char* line;  // the line holds this
};

void set(HardwareInfo& i, const char* name, const char* value) { i.hardware_parameters[name] = value; }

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
    {"SecondCommand",
     [](HardwareInfo& i) {
         i.joints[0].command_interfaces.push_back({"velocity", "", "", "", "", 1});
     },
     "joint joint1 has command interfaces position, velocity"},
    {"NoVelocityState", [](HardwareInfo& i) { i.joints[5].state_interfaces.pop_back(); },
     "joint joint6 has state interfaces position: it gives exactly position and velocity"},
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
    HardwareInfo info = description(6, 8080, 8089);
    GetParam().spoil(info);
    LogLines log;
    nq::ros2::ControlLoop loop(load_plugin());
    EXPECT_EQ(loop.initialize(info), State::PRIMARY_STATE_FINALIZED);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(GetParam().line), std::string::npos) << log.lines()[0];
}

INSTANTIATE_TEST_SUITE_P(Description, OnInitTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnInitTest, SevenJointsAndDefaultsAreTaken) {
    HardwareInfo info = description(7, 8080, 8089);
    for (const char* optional : {"tcp_port", "udp_port", "udp_cycle"}) info.hardware_parameters.erase(optional);
    info.hardware_parameters["udp_ip"] = "";  // this computer's address on the connection
    nq::ros2::ControlLoop loop(load_plugin());
    EXPECT_EQ(loop.initialize(info), State::PRIMARY_STATE_UNCONFIGURED);
    EXPECT_EQ(loop.command_names().size(), 7u);
    EXPECT_EQ(loop.state_names().size(), 14u);
}

}  // namespace
}  // namespace nq_hardware_test

namespace nq_hardware_test {
namespace {

// A controller takes every joint's position command or none: a partial one is refused.
TEST(CommandClaimTest, AControllerOfAnotherJointCountIsRefusedWithOneLine) {
    nq::ros2::ControlLoop loop(load_plugin());
    ASSERT_EQ(loop.initialize(description(6, 8080, 8089)), lifecycle_msgs::msg::State::PRIMARY_STATE_UNCONFIGURED);
    std::vector<std::string> all;
    for (int j = 1; j <= 6; ++j) all.push_back("joint" + std::to_string(j) + "/position");
    LogLines log;
    EXPECT_EQ(loop.claim(all), hardware_interface::return_type::OK);
    EXPECT_EQ(loop.claim({}), hardware_interface::return_type::OK);  // a broadcaster claims no command
    all.pop_back();
    EXPECT_EQ(loop.claim(all), hardware_interface::return_type::ERROR);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("claims the position commands of 5 joints: the arm takes all 6"), std::string::npos)
        << log.lines()[0];
}

}  // namespace
}  // namespace nq_hardware_test
