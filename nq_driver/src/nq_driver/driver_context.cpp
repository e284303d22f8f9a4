/*
 * Combines the run's own stop flag, SIGINT and ROS 2 shutdown.
 */
#include "driver_context.h"

#include <rclcpp/rclcpp.hpp>

#include "sigint_flag.h"

bool DriverContext::stop_signalled() const { return stop_.load() || sigint_received(); }

bool DriverContext::stop_requested() const { return stop_signalled() || !rclcpp::ok(); }
