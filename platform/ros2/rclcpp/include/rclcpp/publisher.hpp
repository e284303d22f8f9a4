#ifndef NQ_PLATFORM_ROS2_RCLCPP_PUBLISHER_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_PUBLISHER_HPP
#include <deque>
#include <memory>
#include <string>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/context.hpp"
#include "rclcpp/detail/graph.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/qos.hpp"
#include "rclcpp/subscription.hpp"

namespace rclcpp
{

template<typename AllocatorT = std::allocator<void>>
struct PublisherOptionsWithAllocator
{
  rclcpp::CallbackGroup::SharedPtr callback_group = nullptr;
  std::shared_ptr<AllocatorT> allocator = nullptr;
};
using PublisherOptions = PublisherOptionsWithAllocator<std::allocator<void>>;

class PublisherBase
{
public:
  PublisherBase(
    const std::string & topic_name, rclcpp::Context::SharedPtr context, const rclcpp::QoS & qos)
  : topic_name_(topic_name),
    context_(std::move(context)),
    transient_local_(
      qos.get_rmw_qos_profile().durability == RMW_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL),
    kept_(
      qos.get_rmw_qos_profile().history == RMW_QOS_POLICY_HISTORY_KEEP_ALL
        ? 0
        : std::max<size_t>(qos.get_rmw_qos_profile().depth, 1))
  {
  }
  virtual ~PublisherBase() = default;

  const char * get_topic_name() const { return topic_name_.c_str(); }
  size_t get_subscription_count() const;

protected:
  // As DDS matches them: a transient-local subscription takes nothing from a volatile
  // publisher (incompatible durability); a volatile one takes from either.
  bool matches(const SubscriptionBase & subscription) const
  {
    return transient_local_ || !subscription.transient_local();
  }

  const std::string topic_name_;
  const rclcpp::Context::SharedPtr context_;
  const bool transient_local_;
  const size_t kept_;  // messages a transient-local publisher keeps; 0: all
};

// Every live subscription of the topic gets its own copy, so the publisher may change its
// message right after publish(). A transient-local publisher keeps its last `depth` messages
// and hands them to each transient-local subscription that starts later, oldest first.
template<typename MessageT, typename AllocatorT = std::allocator<void>>
class Publisher : public PublisherBase
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Publisher)
  using PublisherBase::PublisherBase;

  void publish(const MessageT & msg)
  {
    // As rclcpp: publishing into a shut down context does nothing.
    if (!context_->is_valid()) {
      return;
    }
    detail::GraphLock lock(detail::graph_mutex());
    if (transient_local_) {
      history_.push_back(msg);
      if (kept_ != 0 && history_.size() > kept_) {
        history_.pop_front();
      }
    }
    for (const auto & entity : detail::endpoint_members(detail::EndpointKind::topic, topic_name_)) {
      auto & subscription = static_cast<detail::TypedSubscription<MessageT> &>(*entity);
      if (matches(subscription)) {
        subscription.deliver(msg);
      }
    }
  }

  void publish(std::unique_ptr<MessageT> msg) { publish(*msg); }

  // Under graph_mutex(): a subscription that just started gets what this publisher kept.
  void replay_to(detail::TypedSubscription<MessageT> & subscription) const
  {
    if (!subscription.transient_local() || !transient_local_) {
      return;
    }
    for (const auto & msg : history_) {
      subscription.deliver(msg);
    }
  }

private:
  std::deque<MessageT> history_;  // under graph_mutex()
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_PUBLISHER_HPP
