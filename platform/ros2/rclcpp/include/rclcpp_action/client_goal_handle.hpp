/*
 * Holds the client's view of one accepted goal: its identity, status, callbacks and the promise
 * for its result. Client creates the handle and drives it through the private methods, while users
 * read its state through the public ones. The mutex guards the status, the result flag and both
 * callbacks, and is released before a callback is called.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_CLIENT_GOAL_HANDLE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_CLIENT_GOAL_HANDLE_HPP
#include <functional>
#include <future>
#include <memory>

#include <action_msgs/msg/goal_info.hpp>
#include <action_msgs/msg/goal_status.hpp>

#include "rclcpp/time.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action
{

template<typename ActionT>
class Client;

template<typename ActionT>
class ClientGoalHandle
{
public:
  using SharedPtr = std::shared_ptr<ClientGoalHandle<ActionT>>;
  using WeakPtr = std::weak_ptr<ClientGoalHandle<ActionT>>;
  using Feedback = typename ActionT::Feedback;
  using Result = typename ActionT::Result;

  struct WrappedResult
  {
    GoalUUID goal_id;
    ResultCode code;
    typename ActionT::Result::SharedPtr result;
  };

  using FeedbackCallback = std::function<void(
    typename ClientGoalHandle<ActionT>::SharedPtr, const std::shared_ptr<const Feedback>)>;
  using ResultCallback = std::function<void(const WrappedResult & result)>;

  ClientGoalHandle(
    const action_msgs::msg::GoalInfo & info, FeedbackCallback feedback_callback,
    ResultCallback result_callback)
  : info_(info),
    feedback_callback_(std::move(feedback_callback)),
    result_callback_(std::move(result_callback)),
    result_future_(result_promise_.get_future())
  {
  }

  // Needs no lock, because info_ is const after construction.
  const GoalUUID & get_goal_id() const { return info_.goal_id.uuid; }
  rclcpp::Time get_goal_stamp() const { return rclcpp::Time(info_.stamp); }
  // Accepted until the result arrives (the stand-in has no status topic).
  int8_t get_status()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }
  bool is_feedback_aware()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(feedback_callback_);
  }
  bool is_result_aware()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return result_aware_;
  }

private:
  friend class Client<ActionT>;

  void set_result_callback(ResultCallback callback)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_callback_ = std::move(callback);
  }
  // True the first time: the result must then be requested.
  bool make_result_aware()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // exchange returns the old flag: the first call finds false and returns true, and later calls
    // return false.
    return !std::exchange(result_aware_, true);
  }
  void set_result(const WrappedResult & wrapped)
  {
    // The callback is copied under the mutex and called after it is released. Calling it while
    // locked would deadlock as soon as it used get_status, since std::mutex is not recursive.
    ResultCallback callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      status_ = static_cast<int8_t>(wrapped.code);
      callback = result_callback_;
    }
    // May happen only once per handle, as a second set_value throws; Client ensures this by
    // removing the goal from its map first. The future is ready before the callback runs.
    result_promise_.set_value(wrapped);
    if (callback) {
      callback(wrapped);
    }
  }
  // The caller passes the owning pointer as self, because the class has no shared_from_this to
  // make one for the callback.
  void call_feedback(SharedPtr self, std::shared_ptr<const Feedback> feedback)
  {
    FeedbackCallback callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      callback = feedback_callback_;
    }
    if (callback) {
      callback(std::move(self), std::move(feedback));
    }
  }

  const action_msgs::msg::GoalInfo info_;
  std::mutex mutex_;
  int8_t status_ = action_msgs::msg::GoalStatus::STATUS_ACCEPTED;
  bool result_aware_ = false;
  FeedbackCallback feedback_callback_;
  ResultCallback result_callback_;
  // Must stay declared before result_future_: members are initialised in declaration order, and
  // the constructor gets that future from this promise.
  std::promise<WrappedResult> result_promise_;
  std::shared_future<WrappedResult> result_future_;
};

}  // namespace rclcpp_action

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RCLCPP_ACTION_CLIENT_GOAL_HANDLE_HPP
