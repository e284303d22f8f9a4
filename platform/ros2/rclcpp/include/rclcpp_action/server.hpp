/*
 * Serves the server side of an action: client requests are queued as executor work, decided by the
 * user's callbacks and answered through weakly held client sinks. Accepting a goal makes one
 * record that the server's map and the goal handle share, so a state change made through the
 * handle is what later cancel and result requests see. A result request for a goal still in
 * progress is parked in its record until the handle ends the goal and calls deliver_result. The
 * graph lock guards the records and both maps, and the execute functions let go of it before they
 * call the user. The server must be owned by a shared_ptr, as create_server arranges, because
 * handles are given weak_from_this.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_SERVER_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_SERVER_HPP
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <action_msgs/msg/goal_info.hpp>
#include <action_msgs/msg/goal_status.hpp>
#include <action_msgs/srv/cancel_goal.hpp>

#include "rcl_action/action_server.h"
#include "rclcpp/context.hpp"
#include "rclcpp/detail/graph.hpp"
#include "rclcpp/detail/node_access.hpp"
#include "rclcpp/exceptions.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node.hpp"
#include "rclcpp_action/detail/plumbing.hpp"
#include "rclcpp_action/server_goal_handle.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action
{

// Goal, cancel and result requests are served by the executor in the server's callback group.
template<typename ActionT>
class Server : public rclcpp::detail::Entity, public std::enable_shared_from_this<Server<ActionT>>
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Server)
  using GoalCallback =
    std::function<GoalResponse(const GoalUUID &, std::shared_ptr<const typename ActionT::Goal>)>;
  using CancelCallback = std::function<CancelResponse(std::shared_ptr<ServerGoalHandle<ActionT>>)>;
  using AcceptedCallback = std::function<void(std::shared_ptr<ServerGoalHandle<ActionT>>)>;
  using CancelResponseMsg = action_msgs::srv::CancelGoal::Response;
  using Status = action_msgs::msg::GoalStatus;

  Server(
    rclcpp::Context::SharedPtr context, std::chrono::nanoseconds result_timeout,
    GoalCallback handle_goal, CancelCallback handle_cancel, AcceptedCallback handle_accepted)
  : context_(std::move(context)),
    result_timeout_(result_timeout),
    handle_goal_(std::move(handle_goal)),
    handle_cancel_(std::move(handle_cancel)),
    handle_accepted_(std::move(handle_accepted))
  {
  }

  // Requests from clients (under the graph lock).
  void receive_goal(
    const GoalUUID & uuid, std::shared_ptr<const typename ActionT::Goal> goal,
    std::weak_ptr<detail::ClientSink<ActionT>> client)
  {
    // The references belong to the caller and the work runs later, so everything is captured by
    // value. The client stays weak: a queued request does not keep it alive.
    enqueue([this, uuid, goal, client]() { execute_goal_request(uuid, goal, client); }, 0);
  }

  void receive_cancel(
    const action_msgs::msg::GoalInfo & info, int64_t request_id,
    std::weak_ptr<detail::ClientSink<ActionT>> client)
  {
    enqueue(
      [this, info, request_id, client]() { execute_cancel_request(info, request_id, client); }, 0);
  }

  void receive_result_request(
    const GoalUUID & uuid, std::weak_ptr<detail::ClientSink<ActionT>> client)
  {
    enqueue(
      [this, uuid, client]() {
        // The lock spans both the status check and the parking of the waiter. If the goal could
        // end between the two, deliver_result would already have emptied the list and this client
        // would never get its answer.
        rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
        auto sink = client.lock();
        if (!sink) {
          return;
        }
        auto it = goals_.find(uuid);
        if (it == goals_.end()) {
          // An unknown or already forgotten goal is answered at once with an empty result, so the
          // client does not wait for something that cannot come.
          sink->receive_result(
            uuid, Status::STATUS_UNKNOWN, std::make_shared<typename ActionT::Result>());
        } else if (detail::is_terminal_status(it->second->status)) {
          sink->receive_result(uuid, it->second->status, it->second->result);
        } else {
          it->second->result_waiters.push_back(client);
        }
      },
      0);
  }

  // Goal handle side (under the graph lock). Once the context is shut down every publisher
  // of the server is invalid, and rcl_action names the first it checks.
  void check_can_publish() const
  {
    if (!context_->is_valid()) {
      throw_server_invalid();
    }
  }

  void deliver_result(const GoalUUID & uuid, detail::GoalRecord<ActionT> & record, bool publish)
  {
    // With publish false, results go out only while the context is valid. The waiters are dropped
    // either way, so a parked request is answered at most once.
    if (publish || context_->is_valid()) {
      for (auto & waiter : record.result_waiters) {
        if (auto sink = waiter.lock()) {
          sink->receive_result(uuid, record.status, record.result);
        }
      }
    }
    record.result_waiters.clear();
  }

private:
  void execute_goal_request(
    const GoalUUID & uuid, std::shared_ptr<const typename ActionT::Goal> goal,
    std::weak_ptr<detail::ClientSink<ActionT>> client)
  {
    // Runs without the graph lock, so a slow user callback does not hold up the rest of the graph.
    const GoalResponse response = handle_goal_(uuid, goal);
    const bool accepted = response != GoalResponse::REJECT;
    std::shared_ptr<ServerGoalHandle<ActionT>> handle;
    {
      rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
      builtin_interfaces::msg::Time stamp = rclcpp::Clock().now();
      // Expiry is done here, when a goal request is handled, and not by a timer. An ended goal can
      // therefore outlive result_timeout until the next goal request arrives.
      forget_expired_results();
      if (accepted) {
        auto record = std::make_shared<detail::GoalRecord<ActionT>>();
        record->stamp = stamp;
        record->owner = client;
        goals_[uuid] = record;
        handle =
          std::make_shared<ServerGoalHandle<ActionT>>(this->weak_from_this(), record, uuid, goal);
        handles_[uuid] = handle;
      }
      if (auto sink = client.lock()) {
        // The response goes out before execute() and the accepted callback below, so a client
        // hears of the acceptance before feedback or a result for that goal can reach it.
        sink->receive_goal_response(uuid, accepted, stamp);
      }
    }
    if (!accepted) {
      return;
    }
    if (response == GoalResponse::ACCEPT_AND_EXECUTE) {
      handle->execute();
    }
    // The local handle is a strong reference. If the accepted callback keeps no copy, the handle
    // is destroyed when this function returns, and its destructor cancels a goal that has not
    // ended.
    handle_accepted_(handle);
  }

  void execute_cancel_request(
    const action_msgs::msg::GoalInfo & info, int64_t request_id,
    std::weak_ptr<detail::ClientSink<ActionT>> client)
  {
    auto response = std::make_shared<CancelResponseMsg>();
    // A request with both UUID and stamp left at zero selects every goal that has not ended;
    // otherwise goals are matched by UUID.
    const bool all =
      info.goal_id.uuid == GoalUUID{} && info.stamp.sec == 0 && info.stamp.nanosec == 0;
    // Matches are collected under the lock and handled after it is released, because the user's
    // cancel callback runs for each. The shared records stay alive even if goals_ drops them
    // meanwhile.
    std::vector<std::pair<GoalUUID, std::shared_ptr<detail::GoalRecord<ActionT>>>> candidates;
    {
      rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
      for (auto & [uuid, record] : goals_) {
        if ((all || uuid == info.goal_id.uuid) && !detail::is_terminal_status(record->status)) {
          candidates.emplace_back(uuid, record);
        }
      }
      // Only a request for one goal fails here. Asking for all goals when none is in progress
      // keeps the default return code and an empty list.
      if (!all && candidates.empty()) {
        response->return_code = goals_.count(info.goal_id.uuid)
                                  ? CancelResponseMsg::ERROR_GOAL_TERMINATED
                                  : CancelResponseMsg::ERROR_UNKNOWN_GOAL_ID;
      }
    }
    for (auto & [uuid, record] : candidates) {
      auto handle = find_handle(uuid);
      // The handle is null when the user has already let it go; there is then nothing to ask
      // about, and the goal is skipped.
      if (!handle || handle_cancel_(handle) != CancelResponse::ACCEPT) {
        continue;
      }
      try {
        // Throws if the state machine has no CANCEL_GOAL step from the current status, which also
        // holds for a goal that is already canceling.
        handle->cancel_goal();
      } catch (const rclcpp::exceptions::RCLError &) {
        continue;  // the goal ended meanwhile
      }
      action_msgs::msg::GoalInfo canceling;
      canceling.goal_id.uuid = uuid;
      canceling.stamp = record->stamp;
      response->goals_canceling.push_back(canceling);
    }
    // Partial success is still success: with three candidates and one accepted, the list has one
    // entry and the code stays at its default. ERROR_REJECTED is set only when none of the three
    // was accepted.
    if (!candidates.empty() && response->goals_canceling.empty()) {
      response->return_code = CancelResponseMsg::ERROR_REJECTED;
    }
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    if (auto sink = client.lock()) {
      sink->receive_cancel_response(request_id, response);
    }
  }

  // Results are kept for result_timeout after the goal ended, as the server options say.
  void forget_expired_results()
  {
    const auto now = std::chrono::steady_clock::now();
    // Goals still in progress are kept however old they are. With a timeout of 10 s and a goal
    // that ended at 5 s, the record survives a check at 15 s, since 10 > 10 is false, and goes at
    // 16 s.
    std::erase_if(goals_, [&](const auto & entry) {
      return detail::is_terminal_status(entry.second->status) &&
             now - entry.second->ended > result_timeout_;
    });
    std::erase_if(handles_, [](const auto & entry) { return entry.second.expired(); });
  }

  // The user holds the goal handles; the server keeps them weakly.
  std::shared_ptr<ServerGoalHandle<ActionT>> find_handle(const GoalUUID & uuid)
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    auto it = handles_.find(uuid);
    return it == handles_.end() ? nullptr : it->second.lock();
  }

  const rclcpp::Context::SharedPtr context_;
  const std::chrono::nanoseconds result_timeout_;
  GoalCallback handle_goal_;
  CancelCallback handle_cancel_;
  AcceptedCallback handle_accepted_;
  // Under the graph lock.
  std::map<GoalUUID, std::shared_ptr<detail::GoalRecord<ActionT>>> goals_;
  // Weak, so that the user's last release really destroys the handle and its destructor can end
  // the goal.
  std::map<GoalUUID, std::weak_ptr<ServerGoalHandle<ActionT>>> handles_;
};

// Accepts any pointer-like node that dereferences to an rclcpp::Node. Of the options only
// result_timeout is read, as a count of nanoseconds. The server joins the node and its callback
// group before it is registered under its resolved name.
template<typename ActionT, typename NodeT>
typename Server<ActionT>::SharedPtr create_server(
  NodeT node, const std::string & name, typename Server<ActionT>::GoalCallback handle_goal,
  typename Server<ActionT>::CancelCallback handle_cancel,
  typename Server<ActionT>::AcceptedCallback handle_accepted,
  const rcl_action_server_options_t & options = rcl_action_server_get_default_options(),
  rclcpp::CallbackGroup::SharedPtr group = nullptr)
{
  rclcpp::Node & n = *node;
  using Access = rclcpp::detail::NodeAccess;
  const std::string resolved = Access::resolve_name(n, name);
  auto server = std::make_shared<Server<ActionT>>(
    Access::context(n), std::chrono::nanoseconds(options.result_timeout), std::move(handle_goal),
    std::move(handle_cancel), std::move(handle_accepted));
  Access::add_entity(n, std::move(group), server, "action server");
  rclcpp::detail::register_endpoint(
    rclcpp::detail::EndpointKind::action, resolved, typeid(ActionT), server, true);
  return server;
}

}  // namespace rclcpp_action

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_SERVER_HPP
