#ifndef NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_HARDWARE_INFO_HPP
#define NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_HARDWARE_INFO_HPP
#include <string>
#include <unordered_map>
#include <vector>

namespace hardware_interface
{

// One <command_interface> or <state_interface>; every value as the description's text.
struct InterfaceInfo
{
  std::string name;
  std::string min;
  std::string max;
  std::string initial_value;
  std::string data_type;
  int size;
};

// A <joint>, <sensor> or <gpio> of a <ros2_control> block.
struct ComponentInfo
{
  std::string name;
  std::string type;
  std::vector<InterfaceInfo> command_interfaces;
  std::vector<InterfaceInfo> state_interfaces;
  std::unordered_map<std::string, std::string> parameters;
};

// One <ros2_control> block: <hardware> holds the plugin and its <param>s. (Transmissions are
// not part of the stand-in.)
struct HardwareInfo
{
  std::string name;
  std::string type;
  std::string hardware_class_type;
  std::unordered_map<std::string, std::string> hardware_parameters;
  std::vector<ComponentInfo> joints;
  std::vector<ComponentInfo> sensors;
  std::vector<ComponentInfo> gpios;
  std::string original_xml;
};

}  // namespace hardware_interface

#endif  // NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_HARDWARE_INFO_HPP
