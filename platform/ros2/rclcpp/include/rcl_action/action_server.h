#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCL_ACTION_ACTION_SERVER_H
#define NQ_PLATFORM_ROS2_RCLCPP_RCL_ACTION_ACTION_SERVER_H
#include "rcl/allocator.h"
#include "rmw/qos_profiles.h"

// Options of an action server; the stand-in uses result_timeout (nanoseconds a result is kept
// after its goal ended) and serves everything else in process.
typedef struct rcl_action_server_options_s
{
  rmw_qos_profile_t goal_service_qos;
  rmw_qos_profile_t cancel_service_qos;
  rmw_qos_profile_t result_service_qos;
  rmw_qos_profile_t feedback_topic_qos;
  rmw_qos_profile_t status_topic_qos;
  rcl_allocator_t allocator;
  int64_t result_timeout;
} rcl_action_server_options_t;

static inline rcl_action_server_options_t rcl_action_server_get_default_options(void)
{
  rcl_action_server_options_t options;
  options.goal_service_qos = rmw_qos_profile_services_default;
  options.cancel_service_qos = rmw_qos_profile_services_default;
  options.result_service_qos = rmw_qos_profile_services_default;
  options.feedback_topic_qos = rmw_qos_profile_default;
  options.status_topic_qos = rmw_qos_profile_default;
  options.status_topic_qos.depth = 1;
  options.allocator = rcl_get_default_allocator();
  options.result_timeout = 15LL * 60 * 1000 * 1000 * 1000;
  return options;
}

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCL_ACTION_ACTION_SERVER_H
