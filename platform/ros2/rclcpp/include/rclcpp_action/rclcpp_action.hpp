#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_RCLCPP_ACTION_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_RCLCPP_ACTION_HPP
// In-process stand-in for the subset of rclcpp_action (ROS 2 Humble) this project uses.
#include "rclcpp_action/client.hpp"
#include "rclcpp_action/client_goal_handle.hpp"
#include "rclcpp_action/server.hpp"
#include "rclcpp_action/server_goal_handle.hpp"
#include "rclcpp_action/types.hpp"

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_RCLCPP_ACTION_HPP
