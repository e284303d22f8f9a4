/*
 * Maps rcl's allocator type and default-allocator getter straight onto those of rcutils.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCL_ALLOCATOR_H
#define NQ_PLATFORM_ROS2_RCLCPP_RCL_ALLOCATOR_H
#include <rcutils/allocator.h>

typedef rcutils_allocator_t rcl_allocator_t;
#define rcl_get_default_allocator rcutils_get_default_allocator

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCL_ALLOCATOR_H
