#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_TYPES_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_TYPES_HPP
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <action_msgs/msg/goal_status.hpp>

namespace rclcpp_action
{

using GoalUUID = std::array<uint8_t, 16>;
std::string to_string(const GoalUUID & goal_id);

enum class GoalResponse : int8_t { REJECT = 1, ACCEPT_AND_EXECUTE = 2, ACCEPT_AND_DEFER = 3 };
enum class CancelResponse : int8_t { REJECT = 1, ACCEPT = 2 };
enum class ResultCode : int8_t {
  UNKNOWN = action_msgs::msg::GoalStatus::STATUS_UNKNOWN,
  SUCCEEDED = action_msgs::msg::GoalStatus::STATUS_SUCCEEDED,
  CANCELED = action_msgs::msg::GoalStatus::STATUS_CANCELED,
  ABORTED = action_msgs::msg::GoalStatus::STATUS_ABORTED
};

namespace exceptions
{
class UnknownGoalHandleError : public std::invalid_argument
{
public:
  UnknownGoalHandleError() : std::invalid_argument("Goal handle is not known to this client.") {}
};
}  // namespace exceptions

namespace detail
{
// The goal state machine of ROS 2 actions.
enum class GoalEvent { EXECUTE, CANCEL_GOAL, SUCCEED, ABORT, CANCELED };
// Next status after event; throws rclcpp::exceptions::RCLError for a transition the state
// machine does not allow.
int8_t next_goal_status(int8_t status, GoalEvent event);
bool is_terminal_status(int8_t status);
GoalUUID random_goal_uuid();
}  // namespace detail

}  // namespace rclcpp_action

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_TYPES_HPP
