/*
 * Declares the callbacks a lifecycle component may override and the three results they can report.
 * A callback receives a State and returns a verdict; nothing here stores or changes a state, so
 * the caller maps the result to the next one.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_LIFECYCLE_NODE_INTERFACES_LIFECYCLE_NODE_INTERFACE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_LIFECYCLE_NODE_INTERFACES_LIFECYCLE_NODE_INTERFACE_HPP
#include <cstdint>

#include <lifecycle_msgs/msg/transition.hpp>

#include "rclcpp_lifecycle/state.hpp"

namespace rclcpp_lifecycle
{
namespace node_interfaces
{

// The lifecycle callbacks, as rclcpp_lifecycle declares them: each returns SUCCESS by
// default, on_error FAILURE.
class LifecycleNodeInterface
{
protected:
  LifecycleNodeInterface() {}

public:
  // The values come from the Transition message, so a result can be cast to the message's code.
  enum class CallbackReturn : uint8_t {
    SUCCESS = lifecycle_msgs::msg::Transition::TRANSITION_CALLBACK_SUCCESS,
    FAILURE = lifecycle_msgs::msg::Transition::TRANSITION_CALLBACK_FAILURE,
    ERROR = lifecycle_msgs::msg::Transition::TRANSITION_CALLBACK_ERROR
  };

  virtual CallbackReturn on_configure(const State &) { return CallbackReturn::SUCCESS; }
  virtual CallbackReturn on_cleanup(const State &) { return CallbackReturn::SUCCESS; }
  virtual CallbackReturn on_shutdown(const State &) { return CallbackReturn::SUCCESS; }
  virtual CallbackReturn on_activate(const State &) { return CallbackReturn::SUCCESS; }
  virtual CallbackReturn on_deactivate(const State &) { return CallbackReturn::SUCCESS; }
  // With this default, ControlLoop::error ends in finalized; a component that can recover
  // overrides it and returns SUCCESS.
  virtual CallbackReturn on_error(const State &) { return CallbackReturn::FAILURE; }

  virtual ~LifecycleNodeInterface() {}
};

}  // namespace node_interfaces
}  // namespace rclcpp_lifecycle

#endif  // NQ_PLATFORM_ROS2_RCLCPP_LIFECYCLE_NODE_INTERFACES_LIFECYCLE_NODE_INTERFACE_HPP
