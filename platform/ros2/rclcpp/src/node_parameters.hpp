/*
 * Declares the parameter store of one node. Each declared name maps to a value kept beside its
 * descriptor, while a second map holds the overrides given at construction. The private declare
 * takes a type as well as a default value, so its signature covers what the two public
 * declare_parameter overloads accept.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_SRC_NODE_PARAMETERS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_SRC_NODE_PARAMETERS_HPP
// A node's parameters with rclcpp's rules: static typing, descriptor ranges checked at
// declaration and on every set, read-only parameters refused on set.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "rclcpp/node_interfaces/node_parameters_interface.hpp"

namespace rclcpp
{
namespace node_interfaces
{

class NodeParameters : public NodeParametersInterface
{
public:
  explicit NodeParameters(std::map<std::string, rclcpp::ParameterValue> overrides);

  const rclcpp::ParameterValue & declare_parameter(
    const std::string & name, const rclcpp::ParameterValue & default_value,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor,
    bool ignore_override) override;
  const rclcpp::ParameterValue & declare_parameter(
    const std::string & name, rclcpp::ParameterType type,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor,
    bool ignore_override) override;
  bool has_parameter(const std::string & name) const override;
  std::vector<rcl_interfaces::msg::SetParametersResult> set_parameters(
    const std::vector<rclcpp::Parameter> & parameters) override;
  rcl_interfaces::msg::SetParametersResult set_parameters_atomically(
    const std::vector<rclcpp::Parameter> & parameters) override;
  rclcpp::Parameter get_parameter(const std::string & name) const override;
  bool get_parameter(const std::string & name, rclcpp::Parameter & parameter) const override;
  std::vector<rcl_interfaces::msg::ParameterDescriptor> describe_parameters(
    const std::vector<std::string> & names) const override;
  // Returns a reference without taking the mutex. That works because overrides_ is const; the
  // reference is valid as long as this object lives.
  const std::map<std::string, rclcpp::ParameterValue> & get_parameter_overrides() const override
  {
    return overrides_;
  }

private:
  struct ParameterInfo
  {
    rclcpp::ParameterValue value;
    rcl_interfaces::msg::ParameterDescriptor descriptor;
  };

  // The descriptor comes by value, so it can be adjusted here without touching the caller's copy.
  const rclcpp::ParameterValue & declare(
    const std::string & name, rclcpp::ParameterType type,
    const rclcpp::ParameterValue & default_value,
    rcl_interfaces::msg::ParameterDescriptor descriptor, bool ignore_override);

  // Mutable so that const getters can lock it.
  mutable std::mutex mutex_;
  // Fixed once the node is built.
  const std::map<std::string, rclcpp::ParameterValue> overrides_;
  // A std::map keeps its elements in place when others are inserted, which matters because
  // declare_parameter hands out references; erasing an entry would invalidate references to it.
  std::map<std::string, ParameterInfo> parameters_;
};

}  // namespace node_interfaces
}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_SRC_NODE_PARAMETERS_HPP
