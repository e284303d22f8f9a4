/*
 * Collects the settings for constructing a Node: its context, its parameter overrides and whether
 * global arguments are used. The setters return the object itself, so calls can be chained.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_NODE_OPTIONS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_NODE_OPTIONS_HPP
#include <string>
#include <vector>

#include "rclcpp/context.hpp"
#include "rclcpp/parameter.hpp"

namespace rclcpp
{

class NodeOptions
{
public:
  NodeOptions() = default;

  rclcpp::Context::SharedPtr context() const;
  NodeOptions & context(rclcpp::Context::SharedPtr context)
  {
    context_ = std::move(context);
    return *this;
  }

  // Overrides that win over those from the command line and parameter files.
  const std::vector<rclcpp::Parameter> & parameter_overrides() const
  {
    return parameter_overrides_;
  }
  // Replaces the whole list, so overrides added earlier with append_parameter_override() are lost;
  // call this one first.
  NodeOptions & parameter_overrides(const std::vector<rclcpp::Parameter> & overrides)
  {
    parameter_overrides_ = overrides;
    return *this;
  }
  // The override's type follows the C++ type: 10 becomes an integer, 10.0 a double. A repeated
  // name is appended again, not replaced.
  template<typename ParameterT>
  NodeOptions & append_parameter_override(const std::string & name, const ParameterT & value)
  {
    parameter_overrides_.emplace_back(name, rclcpp::ParameterValue(value));
    return *this;
  }

  bool use_global_arguments() const { return use_global_arguments_; }
  NodeOptions & use_global_arguments(bool use)
  {
    use_global_arguments_ = use;
    return *this;
  }

private:
  rclcpp::Context::SharedPtr context_;
  std::vector<rclcpp::Parameter> parameter_overrides_;
  bool use_global_arguments_ = true;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_NODE_OPTIONS_HPP
