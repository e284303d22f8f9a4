#ifndef NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_COMPONENT_PARSER_HPP
#define NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_COMPONENT_PARSER_HPP
#include <string>
#include <vector>

#include "hardware_interface/hardware_info.hpp"

namespace hardware_interface
{

// Every <ros2_control> block of a URDF, as controller_manager reads them: name and type,
// <hardware>'s <plugin> and <param>s, each <joint>, <sensor> and <gpio> with its
// <command_interface>s and <state_interface>s (their "min", "max" and "initial_value" params)
// and its own <param>s. Throws std::runtime_error for a text that is not well-formed XML, a
// URDF without <ros2_control>, a block without <hardware><plugin>, or an element without a
// name that needs one.
std::vector<HardwareInfo> parse_control_resources_from_urdf(const std::string & urdf);

}  // namespace hardware_interface

#endif  // NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_COMPONENT_PARSER_HPP
