#ifndef NQ_PLATFORM_ROS2_RCLCPP_ROS_ARGUMENTS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_ROS_ARGUMENTS_HPP
// ROS command line arguments (after --ros-args) and parameter files.
#include <map>
#include <string>
#include <vector>

#include "rclcpp/parameter.hpp"

namespace rclcpp
{
namespace detail
{

struct ParameterRule
{
  std::string node;  // fully qualified node name or pattern with * / **
  std::string name;
  rclcpp::ParameterValue value;
};

struct RosArguments
{
  std::vector<ParameterRule> parameters;  // in the order given
};

// Throws rclcpp::exceptions::RCLInvalidROSArgsError for a malformed argument or parameter file,
// UnknownROSArgsError for arguments the stand-in does not know.
RosArguments parse_ros_arguments(int argc, char const * const * argv);

// The value a YAML scalar or sequence text stands for, typed as ROS 2 types parameters.
rclcpp::ParameterValue parse_parameter_value(const std::string & text);

// Overrides for one node, resolved as rclcpp Humble resolves them.
std::map<std::string, rclcpp::ParameterValue> parameter_overrides(
  const RosArguments & arguments, const std::string & node_fully_qualified_name);

}  // namespace detail
}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_ROS_ARGUMENTS_HPP
