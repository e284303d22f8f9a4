/*
 * Sends goals, result requests and cancel requests straight to the in-process action server and
 * turns its answers into futures and user callbacks. Each request is recorded under the graph lock
 * before the server is called, and the server answers through the receive_ methods, which only
 * queue jobs. Those jobs, run by the executor, look the record up again, fulfil the promise and
 * then call the user. An accepted goal moves from pending_goals_ to goal_handles_, where it stays
 * until its result is handled.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_CLIENT_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_CLIENT_HPP
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <action_msgs/msg/goal_info.hpp>
#include <action_msgs/srv/cancel_goal.hpp>

#include "rcl_action/action_client.h"
#include "rclcpp/detail/graph.hpp"
#include "rclcpp/detail/node_access.hpp"
#include "rclcpp/detail/rcl_failure.hpp"
#include "rclcpp/exceptions.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node.hpp"
#include "rclcpp_action/client_goal_handle.hpp"
#include "rclcpp_action/detail/plumbing.hpp"
#include "rclcpp_action/server.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action
{

// Answers from the server (goal response, result, feedback, cancel response) are handed
// over by the executor spinning this client's node.
template<typename ActionT>
class Client : public rclcpp::detail::Entity,
               public detail::ClientSink<ActionT>,
               public std::enable_shared_from_this<Client<ActionT>>
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Client)
  using Goal = typename ActionT::Goal;
  using Feedback = typename ActionT::Feedback;
  using GoalHandle = ClientGoalHandle<ActionT>;
  using WrappedResult = typename GoalHandle::WrappedResult;
  using GoalResponseCallback = std::function<void(typename GoalHandle::SharedPtr)>;
  using FeedbackCallback = typename GoalHandle::FeedbackCallback;
  using ResultCallback = typename GoalHandle::ResultCallback;
  using CancelRequest = action_msgs::srv::CancelGoal::Request;
  using CancelResponse = action_msgs::srv::CancelGoal::Response;
  using CancelCallback = std::function<void(typename CancelResponse::SharedPtr)>;

  struct SendGoalOptions
  {
    GoalResponseCallback goal_response_callback;
    FeedbackCallback feedback_callback;
    // Setting this makes complete_goal request the result by itself; otherwise the result is
    // requested only by async_get_result.
    ResultCallback result_callback;
  };

  Client(const std::string & name, rclcpp::Context::SharedPtr context)
  : name_(name), context_(std::move(context))
  {
  }

  bool action_server_is_ready() const
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    return !rclcpp::detail::endpoint_members(rclcpp::detail::EndpointKind::action, name_).empty();
  }

  template<typename RepT = int64_t, typename RatioT = std::milli>
  bool wait_for_action_server(
    std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1))
  {
    return rclcpp::detail::wait_for_endpoint(
      rclcpp::detail::EndpointKind::action, name_,
      std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

  // The future yields the goal handle, or null if the server rejects the goal. It becomes ready
  // only when the queued response job runs, so waiting for it on the one thread that spins the
  // node would block that job. With no server present it stays pending.
  std::shared_future<typename GoalHandle::SharedPtr> async_send_goal(
    const Goal & goal, const SendGoalOptions & options = SendGoalOptions())
  {
    auto promise = std::make_shared<std::promise<typename GoalHandle::SharedPtr>>();
    std::shared_future<typename GoalHandle::SharedPtr> future(promise->get_future());
    const GoalUUID uuid = detail::random_goal_uuid();
    // The server gets its own shared copy, so the caller may change or destroy goal after this
    // returns.
    auto goal_copy = std::make_shared<const Goal>(goal);
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    check_context("failed to send goal request");
    // Stored before the server is called, since complete_goal ignores a response whose id it
    // cannot find here.
    pending_goals_[uuid] = PendingGoal{promise, options};
    with_server([&](Server<ActionT> & server) {
      // weak_from_this is empty unless a shared_ptr owns the client, as create_client arranges; no
      // answer could come back through an empty pointer.
      server.receive_goal(uuid, goal_copy, this->weak_from_this());
    });
    return future;
  }

  // Works only while the goal is in goal_handles_: once its result has been handled, check_known
  // throws. Repeated calls before that return the same shared future, and a new callback replaces
  // the earlier one.
  std::shared_future<WrappedResult> async_get_result(
    typename GoalHandle::SharedPtr goal_handle, ResultCallback result_callback = nullptr)
  {
    check_known(goal_handle);
    if (result_callback) {
      // Installed before the request goes out, so the result cannot arrive first and miss the
      // callback.
      goal_handle->set_result_callback(std::move(result_callback));
    }
    request_result(goal_handle);
    return goal_handle->result_future_;
  }

  std::shared_future<typename CancelResponse::SharedPtr> async_cancel_goal(
    typename GoalHandle::SharedPtr goal_handle, CancelCallback cancel_callback = nullptr)
  {
    check_known(goal_handle);
    action_msgs::msg::GoalInfo info;
    info.goal_id.uuid = goal_handle->get_goal_id();
    return send_cancel(info, std::move(cancel_callback));
  }

  std::shared_future<typename CancelResponse::SharedPtr> async_cancel_all_goals(
    CancelCallback cancel_callback = nullptr)
  {
    return send_cancel(action_msgs::msg::GoalInfo(), std::move(cancel_callback));
  }

  // From the server (under the graph lock).
  void receive_goal_response(
    const GoalUUID & uuid, bool accepted, const builtin_interfaces::msg::Time & stamp) override
  {
    // The caller holds the graph lock, so the work is queued and user callbacks do not run under
    // it. The depth of 0 is the value SubscriptionBase uses for keep-all.
    this->enqueue([this, uuid, accepted, stamp]() { complete_goal(uuid, accepted, stamp); }, 0);
  }

  void receive_result(
    const GoalUUID & uuid, int8_t status, std::shared_ptr<typename ActionT::Result> result) override
  {
    this->enqueue(
      [this, uuid, status, result]() {
        // Taking the entry out first means that a second result for the same goal finds nothing,
        // so the promise is not set twice, which would throw. If the user has dropped the handle,
        // the result is discarded.
        auto weak = rclcpp::detail::take_entry(goal_handles_, uuid);
        if (auto handle = weak ? weak->lock() : nullptr) {
          handle->set_result(WrappedResult{uuid, static_cast<ResultCode>(status), result});
        }
      },
      0);
  }

  void receive_feedback(const GoalUUID & uuid, std::shared_ptr<const Feedback> feedback) override
  {
    this->enqueue(
      [this, uuid, feedback]() {
        // The handle is locked into a shared_ptr inside the inner scope and used after it, so it
        // stays alive during the callback while the graph lock is already released. Feedback is
        // dropped when the goal is not in the map, for example after its result was handled.
        typename GoalHandle::SharedPtr handle;
        {
          rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
          auto it = goal_handles_.find(uuid);
          if (it != goal_handles_.end()) {
            handle = it->second.lock();
          }
        }
        if (handle) {
          handle->call_feedback(handle, feedback);
        }
      },
      0);
  }

  void receive_cancel_response(
    int64_t request_id, std::shared_ptr<CancelResponse> response) override
  {
    this->enqueue(
      [this, request_id, response]() {
        auto pending = rclcpp::detail::take_entry(pending_cancels_, request_id);
        if (!pending) {
          return;
        }
        // Set before the callback runs, so the callback can already read the future.
        pending->promise->set_value(response);
        if (pending->callback) {
          pending->callback(response);
        }
      },
      0);
  }

private:
  struct PendingGoal
  {
    std::shared_ptr<std::promise<typename GoalHandle::SharedPtr>> promise;
    SendGoalOptions options;
  };
  struct PendingCancel
  {
    std::shared_ptr<std::promise<typename CancelResponse::SharedPtr>> promise;
    CancelCallback callback;
  };

  void check_context(const char * what) const
  {
    if (!context_->is_valid()) {
      NQ_RCL_FAIL(RCL_RET_ERROR, what, "the context is shut down");
    }
  }

  // Under the graph lock. Without a server the request is lost, as before discovery.
  template<typename F>
  void with_server(F && f)
  {
    for (const auto & entity :
         rclcpp::detail::endpoint_members(rclcpp::detail::EndpointKind::action, name_)) {
      // The cast is unchecked and relies on every action endpoint under this name being a Server
      // of the same ActionT.
      f(static_cast<Server<ActionT> &>(*entity));
    }
  }

  void check_known(const typename GoalHandle::SharedPtr & goal_handle)
  {
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    // A null handle is mapped to end() and so reported as unknown instead of being dereferenced.
    // Comparing the pointers also rejects a different handle object that carries the same id.
    auto it = goal_handle ? goal_handles_.find(goal_handle->get_goal_id()) : goal_handles_.end();
    if (it == goal_handles_.end() || it->second.lock() != goal_handle) {
      throw exceptions::UnknownGoalHandleError();
    }
  }

  void request_result(const typename GoalHandle::SharedPtr & goal_handle)
  {
    // Only the first caller goes on, so a result callback in the goal options followed by
    // async_get_result still sends one request.
    if (!goal_handle->make_result_aware()) {
      return;
    }
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    check_context("failed to send result request");
    const GoalUUID uuid = goal_handle->get_goal_id();
    with_server([&](Server<ActionT> & server) {
      server.receive_result_request(uuid, this->weak_from_this());
    });
  }

  std::shared_future<typename CancelResponse::SharedPtr> send_cancel(
    const action_msgs::msg::GoalInfo & info, CancelCallback callback)
  {
    auto promise = std::make_shared<std::promise<typename CancelResponse::SharedPtr>>();
    std::shared_future<typename CancelResponse::SharedPtr> future(promise->get_future());
    rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
    check_context("failed to send cancel request");
    // Ids start at 1 and are unique within this client; the server passes the id back so that the
    // response finds its entry.
    const int64_t id = ++last_cancel_id_;
    pending_cancels_[id] = PendingCancel{promise, std::move(callback)};
    with_server(
      [&](Server<ActionT> & server) { server.receive_cancel(info, id, this->weak_from_this()); });
    return future;
  }

  void complete_goal(
    const GoalUUID & uuid, bool accepted, const builtin_interfaces::msg::Time & stamp)
  {
    auto pending = rclcpp::detail::take_entry(pending_goals_, uuid);
    if (!pending) {
      return;
    }
    if (!accepted) {
      // Null is how a rejection is reported, both in the future and to the callback; no handle is
      // created.
      pending->promise->set_value(nullptr);
      if (pending->options.goal_response_callback) {
        pending->options.goal_response_callback(nullptr);
      }
      return;
    }
    action_msgs::msg::GoalInfo info;
    info.goal_id.uuid = uuid;
    info.stamp = stamp;
    auto handle = std::make_shared<GoalHandle>(
      info, pending->options.feedback_callback, pending->options.result_callback);
    {
      rclcpp::detail::GraphLock lock(rclcpp::detail::graph_mutex());
      // Recorded before the promise is set and the callback called, so either receiver can use the
      // handle at once: check_known would otherwise refuse it. The scope ends here to keep user
      // code outside the lock.
      goal_handles_[uuid] = handle;
    }
    pending->promise->set_value(handle);
    if (pending->options.goal_response_callback) {
      pending->options.goal_response_callback(handle);
    }
    // Comes after the goal response callback, so the user sees the acceptance before the result is
    // even requested.
    if (pending->options.result_callback) {
      request_result(handle);
    }
  }

  const std::string name_;
  const rclcpp::Context::SharedPtr context_;
  // Under the graph lock.
  std::map<GoalUUID, PendingGoal> pending_goals_;
  // Weak, so the client does not keep handles alive. The user must hold the handle, or a future
  // that contains it, to go on receiving feedback and the result.
  std::map<GoalUUID, typename GoalHandle::WeakPtr> goal_handles_;
  std::map<int64_t, PendingCancel> pending_cancels_;
  int64_t last_cancel_id_ = 0;
};

// Accepts any pointer-like NodeT that dereferences to a Node. The options are ignored.
template<typename ActionT, typename NodeT>
typename Client<ActionT>::SharedPtr create_client(
  NodeT node, const std::string & name, rclcpp::CallbackGroup::SharedPtr group = nullptr,
  const rcl_action_client_options_t & options = rcl_action_client_get_default_options())
{
  (void)options;
  rclcpp::Node & n = *node;
  using Access = rclcpp::detail::NodeAccess;
  const std::string resolved = Access::resolve_name(n, name);
  // Uses the resolved name, the same one registered below, because the server lookup goes by
  // name_.
  auto client = std::make_shared<Client<ActionT>>(resolved, Access::context(n));
  rclcpp::detail::register_endpoint_user(
    rclcpp::detail::EndpointKind::action, resolved, typeid(ActionT), client);
  Access::add_entity(n, std::move(group), client, "action client");
  return client;
}

}  // namespace rclcpp_action

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_CLIENT_HPP
