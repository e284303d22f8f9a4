/*
 * Gives every subscription its own copy of a message and queues a job that passes that copy to the
 * user callback. The QoS is reduced at construction to a queue depth and a durability flag.
 * adapt_message_callback wraps the accepted callback forms into one function taking a shared
 * pointer, which Subscription stores and its queued jobs call.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_SUBSCRIPTION_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_SUBSCRIPTION_HPP
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/detail/graph.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/qos.hpp"

namespace rclcpp
{

template<typename AllocatorT = std::allocator<void>>
struct SubscriptionOptionsWithAllocator
{
  rclcpp::CallbackGroup::SharedPtr callback_group = nullptr;
  std::shared_ptr<AllocatorT> allocator = nullptr;
};
using SubscriptionOptions = SubscriptionOptionsWithAllocator<std::allocator<void>>;

class SubscriptionBase : public detail::Entity
{
public:
  using SharedPtr = std::shared_ptr<SubscriptionBase>;
  // A depth of 0 is reserved for keep-all, so keep-last is raised to at least 1. QoS(10) gives 10,
  // keep_last(0) gives 1 and keep_all() gives 0.
  SubscriptionBase(const std::string & topic_name, const rclcpp::QoS & qos)
  : topic_name_(topic_name),
    depth_(
      qos.get_rmw_qos_profile().history == RMW_QOS_POLICY_HISTORY_KEEP_ALL
        ? 0
        : std::max<size_t>(qos.get_rmw_qos_profile().depth, 1)),
    transient_local_(
      qos.get_rmw_qos_profile().durability == RMW_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL)
  {
  }

  const char * get_topic_name() const { return topic_name_.c_str(); }
  // A transient-local subscription is handed what matching publishers kept, when it starts.
  bool transient_local() const { return transient_local_; }

protected:
  const std::string topic_name_;
  const size_t depth_;
  const bool transient_local_;
};

namespace detail
{
template<typename MessageT>
class TypedSubscription : public SubscriptionBase
{
public:
  using SubscriptionBase::SubscriptionBase;
  // Under graph_mutex(): queue a copy of the message.
  virtual void deliver(const MessageT & message) = 0;
};

// Depends on a template parameter, so a static_assert on it fires only when its branch is
// instantiated.
template<typename>
inline constexpr bool always_false = false;

// Turns any callback form rclcpp accepts for a message into one taking a shared pointer.
template<typename MessageT, typename CallbackT>
std::function<void(std::shared_ptr<MessageT>)> adapt_message_callback(CallbackT && callback)
{
  using F = std::decay_t<CallbackT>;
  F f(std::forward<CallbackT>(callback));
  // The order of the tests decides ambiguous cases: a generic lambda taking auto lands here. A
  // callback taking shared_ptr<const MessageT> matches too, through the implicit conversion.
  if constexpr (std::is_invocable_v<F &, std::shared_ptr<MessageT>>) {
    return [f = std::move(f)](std::shared_ptr<MessageT> m) mutable { f(std::move(m)); };
  } else if constexpr (std::is_invocable_v<F &, const MessageT &>) {
    // The callback gets a reference into m, which this wrapper releases on return, so the callback
    // must copy whatever it wants to keep.
    return [f = std::move(f)](std::shared_ptr<MessageT> m) mutable { f(*m); };
  } else if constexpr (std::is_invocable_v<F &, std::unique_ptr<MessageT>>) {
    return [f = std::move(f)](std::shared_ptr<MessageT> m) mutable {
      // A shared_ptr cannot give up its object to a unique_ptr, so the contents are moved into a
      // new one. That empties *m, which is acceptable because deliver made this copy for one
      // subscription alone.
      f(std::make_unique<MessageT>(std::move(*m)));
    };
  } else {
    static_assert(
      always_false<F>,
      "subscription callback must take the message as shared_ptr, const reference or unique_ptr "
      "(message-info and serialized forms are not supported by the stand-in)");
  }
}
}  // namespace detail

template<typename MessageT, typename AllocatorT = std::allocator<void>>
class Subscription : public detail::TypedSubscription<MessageT>
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Subscription)
  using MessageSharedPtr = std::shared_ptr<MessageT>;

  Subscription(
    const std::string & topic_name, const rclcpp::QoS & qos,
    std::function<void(std::shared_ptr<MessageT>)> callback)
  : detail::TypedSubscription<MessageT>(topic_name, qos), callback_(std::move(callback))
  {
  }

  void deliver(const MessageT & message) override
  {
    // Copied at delivery time, so later changes to the publisher's message do not reach the queued
    // one.
    auto copy = std::make_shared<MessageT>(message);
    // The lambda is mutable because it moves its pointer out; it is meant to run once, and a
    // second run would pass null.
    this->enqueue([this, copy]() mutable { callback_(std::move(copy)); }, this->depth_);
  }

private:
  std::function<void(std::shared_ptr<MessageT>)> callback_;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_SUBSCRIPTION_HPP
