#ifndef NQ_PLATFORM_ROS2_RCLCPP_PUBLISHER_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_PUBLISHER_HPP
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
  PublisherBase(const std::string & topic_name, rclcpp::Context::SharedPtr context)
  : topic_name_(topic_name), context_(std::move(context))
  {
  }
  virtual ~PublisherBase() = default;

  const char * get_topic_name() const { return topic_name_.c_str(); }
  size_t get_subscription_count() const;

protected:
  const std::string topic_name_;
  const rclcpp::Context::SharedPtr context_;
};

// Every live subscription of the topic gets its own copy, so the publisher may change its
// message right after publish().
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
    for (const auto & entity : detail::endpoint_members(detail::EndpointKind::topic, topic_name_)) {
      static_cast<detail::TypedSubscription<MessageT> &>(*entity).deliver(msg);
    }
  }

  void publish(std::unique_ptr<MessageT> msg) { publish(*msg); }
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_PUBLISHER_HPP
