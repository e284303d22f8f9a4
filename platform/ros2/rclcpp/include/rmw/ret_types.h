#ifndef NQ_PLATFORM_ROS2_RCLCPP_RMW_RET_TYPES_H
#define NQ_PLATFORM_ROS2_RCLCPP_RMW_RET_TYPES_H
// Return codes of the layer below rcl, as rmw spells them.
#include <stdint.h>

typedef int32_t rmw_ret_t;
#define RMW_RET_OK 0
#define RMW_RET_ERROR 1
#define RMW_RET_TIMEOUT 2
#define RMW_RET_UNSUPPORTED 3
#define RMW_RET_BAD_ALLOC 10
#define RMW_RET_INVALID_ARGUMENT 11
#define RMW_RET_INCORRECT_RMW_IMPLEMENTATION 12

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RMW_RET_TYPES_H
