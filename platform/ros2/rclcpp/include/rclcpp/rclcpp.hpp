#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_HPP
// In-process stand-in for the subset of rclcpp (ROS 2 Humble) this project uses; same
// headers, namespaces and signatures, so code written against it builds against rclcpp.
#include "rclcpp/callback_group.hpp"
#include "rclcpp/client.hpp"
#include "rclcpp/context.hpp"
#include "rclcpp/exceptions.hpp"
#include "rclcpp/executor.hpp"
#include "rclcpp/logging.hpp"
#include "rclcpp/node.hpp"
#include "rclcpp/node_options.hpp"
#include "rclcpp/parameter.hpp"
#include "rclcpp/publisher.hpp"
#include "rclcpp/qos.hpp"
#include "rclcpp/service.hpp"
#include "rclcpp/subscription.hpp"
#include "rclcpp/time.hpp"
#include "rclcpp/timer.hpp"

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_HPP
