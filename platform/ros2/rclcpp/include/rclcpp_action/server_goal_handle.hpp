#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_SERVER_GOAL_HANDLE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_SERVER_GOAL_HANDLE_HPP
#include <functional>
#include <memory>

#include <action_msgs/msg/goal_status.hpp>

#include "rclcpp/detail/graph.hpp"
#include "rclcpp/exceptions.hpp"
#include "rclcpp_action/detail/plumbing.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action
{

template<typename ActionT>
class Server;

// What rcl_action answers a publish (feedback, status, result) on a server whose handles are
// finalised or whose context is shut down; rclcpp throws it as an RCLError.
[[noreturn]] inline void throw_server_invalid()
{
  rcl_reset_error();
  rcl_set_error_state("feedback publisher is invalid", "./src/rcl_action/action_server.c", 915);
  rclcpp::exceptions::throw_from_rcl_error(RCL_RET_ERROR);
}

// Server side of one goal. State changes follow the goal state machine; a change it does not
// allow throws rclcpp::exceptions::RCLError, and so does any change that must be published
// (execute, the terminal states, feedback) once the server is going away: its context shut
// down or the server itself released. The state changes all the same, as in rclcpp_action.
template<typename ActionT>
class ServerGoalHandle
{
public:
  using SharedPtr = std::shared_ptr<ServerGoalHandle<ActionT>>;
  using Status = action_msgs::msg::GoalStatus;

  ServerGoalHandle(
    std::weak_ptr<Server<ActionT>> server, std::shared_ptr<detail::GoalRecord<ActionT>> record,
    const GoalUUID & uuid, std::shared_ptr<const typename ActionT::Goal> goal)
  : server_(std::move(server)), record_(std::move(record)), uuid_(uuid), goal_(std::move(goal))
  {
  }

  ServerGoalHandle(const ServerGoalHandle &) = delete;
  ServerGoalHandle & operator=(const ServerGoalHandle &) = delete;

  // A goal whose handle goes away before it ended is canceled and the change published, as
  // rclcpp_action does. Once the context is shut down that publishing throws, here from a
  // destructor, which ends the process (std::terminate) just as it does with rclcpp_action:
  // a goal must reach a terminal state before its last handle goes.
  virtual ~ServerGoalHandle()
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    if (detail::is_terminal_status(record_->status)) {
      return;
    }
    if (record_->status != Status::STATUS_CANCELING) {
      record_->status = detail::next_goal_status(record_->status, detail::GoalEvent::CANCEL_GOAL);
    }
    record_->status = detail::next_goal_status(record_->status, detail::GoalEvent::CANCELED);
    record_->result = std::make_shared<typename ActionT::Result>();
    record_->ended = std::chrono::steady_clock::now();
    if (auto server = server_.lock()) {
      server->check_can_publish();
      server->deliver_result(uuid_, *record_, true);
    }
  }

  bool is_canceling() const { return status() == Status::STATUS_CANCELING; }
  bool is_active() const { return !detail::is_terminal_status(status()); }
  bool is_executing() const { return status() == Status::STATUS_EXECUTING; }

  void execute() { change(detail::GoalEvent::EXECUTE, nullptr); }
  void succeed(typename ActionT::Result::SharedPtr result_msg)
  {
    change(detail::GoalEvent::SUCCEED, std::move(result_msg));
  }
  void abort(typename ActionT::Result::SharedPtr result_msg)
  {
    change(detail::GoalEvent::ABORT, std::move(result_msg));
  }
  void canceled(typename ActionT::Result::SharedPtr result_msg)
  {
    change(detail::GoalEvent::CANCELED, std::move(result_msg));
  }

  void publish_feedback(std::shared_ptr<typename ActionT::Feedback> feedback_msg)
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    auto server = server_.lock();
    if (!server) {
      throw_server_invalid();
    }
    server->check_can_publish();
    if (auto client = record_->owner.lock()) {
      client->receive_feedback(
        uuid_, std::make_shared<const typename ActionT::Feedback>(*feedback_msg));
    }
  }

  const std::shared_ptr<const typename ActionT::Goal> get_goal() const { return goal_; }
  const GoalUUID & get_goal_id() const { return uuid_; }

private:
  friend class Server<ActionT>;

  int8_t status() const
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    return record_->status;
  }

  // Server thread, accepted cancel request.
  void cancel_goal()
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    record_->status = detail::next_goal_status(record_->status, detail::GoalEvent::CANCEL_GOAL);
  }

  void change(detail::GoalEvent event, typename ActionT::Result::SharedPtr result)
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    record_->status = detail::next_goal_status(record_->status, event);
    const bool terminal = detail::is_terminal_status(record_->status);
    if (terminal) {
      record_->result = result ? result : std::make_shared<typename ActionT::Result>();
      record_->ended = std::chrono::steady_clock::now();
    }
    auto server = server_.lock();
    if (!server) {
      throw_server_invalid();
    }
    server->check_can_publish();
    if (terminal) {
      server->deliver_result(uuid_, *record_, true);
    }
  }

  std::weak_ptr<Server<ActionT>> server_;
  std::shared_ptr<detail::GoalRecord<ActionT>> record_;
  const GoalUUID uuid_;
  const std::shared_ptr<const typename ActionT::Goal> goal_;
};

}  // namespace rclcpp_action

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_SERVER_GOAL_HANDLE_HPP
