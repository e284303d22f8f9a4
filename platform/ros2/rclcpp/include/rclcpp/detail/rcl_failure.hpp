#ifndef NQ_PLATFORM_ROS2_RCLCPP_DETAIL_RCL_FAILURE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_DETAIL_RCL_FAILURE_HPP
// How the stand-in fails where rcl would: it sets rcl's error state (message, where) and throws
// what rclcpp throws for ret, "prefix: message, at file:line".
#include <cstddef>
#include <string>

#include "rcl/types.h"

namespace rclcpp
{
namespace detail
{

[[noreturn]] void throw_rcl_failure(
  rcl_ret_t ret, const std::string & prefix, const std::string & rcl_message, const char * file,
  std::size_t line);

}  // namespace detail
}  // namespace rclcpp

// Names the stand-in's own source and line as where the error was set.
#define NQ_RCL_FAIL(ret, prefix, rcl_message) \
  ::rclcpp::detail::throw_rcl_failure(ret, prefix, rcl_message, __FILE__, __LINE__)

#endif  // NQ_PLATFORM_ROS2_RCLCPP_DETAIL_RCL_FAILURE_HPP
