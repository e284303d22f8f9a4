/*
 * Defines the interface through which a server answers a client, and a record of one goal's state.
 * The interface depends only on the action type, so code that answers needs no definition of
 * Client. Both client links in the record are weak, so a record does not keep a client alive.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_DETAIL_PLUMBING_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_DETAIL_PLUMBING_HPP
// How action servers and clients of one process reach each other (all under the graph lock).
#include <chrono>
#include <memory>
#include <vector>

#include <action_msgs/msg/goal_status.hpp>
#include <action_msgs/srv/cancel_goal.hpp>
#include <builtin_interfaces/msg/time.hpp>

#include "rclcpp_action/types.hpp"

namespace rclcpp_action
{
namespace detail
{

template<typename ActionT>
class ClientSink
{
public:
  virtual ~ClientSink() = default;
  // Called with the graph lock held, so an implementation should only queue work, as Client does.
  virtual void receive_goal_response(
    const GoalUUID & uuid, bool accepted, const builtin_interfaces::msg::Time & stamp) = 0;
  virtual void receive_result(
    const GoalUUID & uuid, int8_t status, std::shared_ptr<typename ActionT::Result> result) = 0;
  virtual void receive_feedback(
    const GoalUUID & uuid, std::shared_ptr<const typename ActionT::Feedback> feedback) = 0;
  // request_id is the number the client sent with its cancel request, and Client uses it to find
  // the waiting promise.
  virtual void receive_cancel_response(
    int64_t request_id, std::shared_ptr<action_msgs::srv::CancelGoal::Response> response) = 0;
};

template<typename ActionT>
struct GoalRecord
{
  int8_t status = action_msgs::msg::GoalStatus::STATUS_ACCEPTED;
  builtin_interfaces::msg::Time stamp;
  // A shared pointer, so one result can be handed to several waiters without copying it.
  std::shared_ptr<typename ActionT::Result> result;
  std::chrono::steady_clock::time_point ended;  // when it reached a terminal status
  std::weak_ptr<ClientSink<ActionT>> owner;
  std::vector<std::weak_ptr<ClientSink<ActionT>>> result_waiters;
};

}  // namespace detail
}  // namespace rclcpp_action

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_DETAIL_PLUMBING_HPP
