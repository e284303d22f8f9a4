#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCL_ERROR_HANDLING_H
#define NQ_PLATFORM_ROS2_RCLCPP_RCL_ERROR_HANDLING_H
// rcl's error state is rcutils' (thread-local): rcl sets it, rclcpp turns it into an exception.
#include <rcutils/error_handling.h>

typedef rcutils_error_state_t rcl_error_state_t;
typedef rcutils_error_string_t rcl_error_string_t;

#define rcl_set_error_state rcutils_set_error_state
#define RCL_SET_ERROR_MSG(msg) RCUTILS_SET_ERROR_MSG(msg)
#define RCL_SET_ERROR_MSG_WITH_FORMAT_STRING(format_string, ...) \
  RCUTILS_SET_ERROR_MSG_WITH_FORMAT_STRING(format_string, __VA_ARGS__)
#define rcl_error_is_set rcutils_error_is_set
#define rcl_get_error_state rcutils_get_error_state
#define rcl_get_error_string rcutils_get_error_string
#define rcl_reset_error rcutils_reset_error

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCL_ERROR_HANDLING_H
