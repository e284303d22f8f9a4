#ifndef NQ_PLATFORM_ROS2_RCLCPP_DETAIL_NODE_ACCESS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_DETAIL_NODE_ACCESS_HPP
// What rclcpp_action needs of a node beyond rclcpp's public API (the node interfaces of a
// real build).
#include <memory>
#include <string>

#include "rclcpp/node.hpp"

namespace rclcpp
{
namespace detail
{
struct NodeAccess
{
  static std::string resolve_name(const rclcpp::Node & node, const std::string & name)
  {
    return node.resolve_name(name, true);
  }
  static void add_entity(
    rclcpp::Node & node, rclcpp::CallbackGroup::SharedPtr group,
    const std::shared_ptr<Entity> & entity, const char * what)
  {
    node.add_entity(std::move(group), entity, what);
  }
  static rclcpp::Context::SharedPtr context(const rclcpp::Node & node) { return node.context_; }
};
}  // namespace detail
}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_DETAIL_NODE_ACCESS_HPP
