#ifndef NQ_PLATFORM_ROS2_RCLCPP_NODE_INTERFACES_NODE_PARAMETERS_INTERFACE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_NODE_INTERFACES_NODE_PARAMETERS_INTERFACE_HPP
// The parameters part of a node, as rclcpp's Node hands it out.
#include <map>
#include <string>
#include <vector>

#include <rcl_interfaces/msg/parameter_descriptor.hpp>
#include <rcl_interfaces/msg/set_parameters_result.hpp>

#include "rclcpp/macros.hpp"
#include "rclcpp/parameter.hpp"

namespace rclcpp
{
namespace node_interfaces
{

class NodeParametersInterface
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(NodeParametersInterface)

  virtual ~NodeParametersInterface() = default;

  virtual const rclcpp::ParameterValue & declare_parameter(
    const std::string & name, const rclcpp::ParameterValue & default_value,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor =
      rcl_interfaces::msg::ParameterDescriptor(),
    bool ignore_override = false) = 0;

  virtual const rclcpp::ParameterValue & declare_parameter(
    const std::string & name, rclcpp::ParameterType type,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor =
      rcl_interfaces::msg::ParameterDescriptor(),
    bool ignore_override = false) = 0;

  virtual bool has_parameter(const std::string & name) const = 0;

  // One at a time: each result says whether its parameter was set.
  virtual std::vector<rcl_interfaces::msg::SetParametersResult> set_parameters(
    const std::vector<rclcpp::Parameter> & parameters) = 0;

  // All or none.
  virtual rcl_interfaces::msg::SetParametersResult set_parameters_atomically(
    const std::vector<rclcpp::Parameter> & parameters) = 0;

  virtual rclcpp::Parameter get_parameter(const std::string & name) const = 0;

  virtual bool get_parameter(const std::string & name, rclcpp::Parameter & parameter) const = 0;

  virtual std::vector<rcl_interfaces::msg::ParameterDescriptor> describe_parameters(
    const std::vector<std::string> & names) const = 0;

  // The values from the command line, parameter files and NodeOptions that win over
  // the defaults given at declaration.
  virtual const std::map<std::string, rclcpp::ParameterValue> & get_parameter_overrides() const = 0;
};

}  // namespace node_interfaces
}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_NODE_INTERFACES_NODE_PARAMETERS_INTERFACE_HPP
