/*
 * Defines the node through which a program creates its publishers, subscriptions, timers, services
 * and clients and declares its parameters. The create templates check their arguments, build the
 * typed object, then enter it in a callback group, in the graph of topic and service names, or in
 * both. Publishers and subscriptions find each other in that graph under detail::graph_mutex(),
 * which also guards the node's list of groups. The parameter templates convert between C++ types
 * and ParameterValue and leave the rest to the non-template overloads.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_NODE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_NODE_HPP
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <rcl_interfaces/msg/parameter_descriptor.hpp>
#include <rcl_interfaces/msg/set_parameters_result.hpp>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/client.hpp"
#include "rclcpp/context.hpp"
#include "rclcpp/exceptions.hpp"
#include "rclcpp/logger.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node_interfaces/node_parameters_interface.hpp"
#include "rclcpp/node_options.hpp"
#include "rclcpp/parameter.hpp"
#include "rclcpp/publisher.hpp"
#include "rclcpp/qos.hpp"
#include "rclcpp/service.hpp"
#include "rclcpp/subscription.hpp"
#include "rclcpp/time.hpp"
#include "rclcpp/timer.hpp"
#include "rmw/qos_profiles.h"

namespace rclcpp
{

class Executor;
namespace detail
{
struct NodeAccess;
}

// shared_from_this() works only while a shared_ptr owns the node, so a node whose shared pointer
// is needed has to be built with make_shared() or an equivalent.
class Node : public std::enable_shared_from_this<Node>
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Node)

  explicit Node(const std::string & node_name, const NodeOptions & options = NodeOptions());
  Node(
    const std::string & node_name, const std::string & namespace_,
    const NodeOptions & options = NodeOptions());
  virtual ~Node();
  Node(const Node &) = delete;
  Node & operator=(const Node &) = delete;

  // The name getters point into the node's own strings, so the pointers must not outlive the node.
  const char * get_name() const { return name_.c_str(); }
  const char * get_namespace() const { return namespace_.c_str(); }
  const char * get_fully_qualified_name() const { return fully_qualified_name_.c_str(); }
  rclcpp::Logger get_logger() const { return logger_; }

  // The node lists its groups in groups_ through weak pointers, so that list doesn't keep the
  // returned group alive.
  rclcpp::CallbackGroup::SharedPtr create_callback_group(
    rclcpp::CallbackGroupType group_type, bool automatically_add_to_executor_with_node = true);

  // A publisher has no callback to run, so it joins no callback group, and options is ignored,
  // callback_group included. The context is checked before anything is built or registered.
  template<
    typename MessageT, typename AllocatorT = std::allocator<void>,
    typename PublisherT = rclcpp::Publisher<MessageT, AllocatorT>>
  std::shared_ptr<PublisherT> create_publisher(
    const std::string & topic_name, const rclcpp::QoS & qos,
    const PublisherOptionsWithAllocator<AllocatorT> & options =
      PublisherOptionsWithAllocator<AllocatorT>())
  {
    static_assert(
      std::is_same_v<AllocatorT, std::allocator<void>>, "custom allocators are not supported");
    (void)options;
    const std::string name = resolve_name(topic_name, false);
    check_context("publisher");
    auto publisher = std::make_shared<PublisherT>(name, context_, qos);
    detail::register_endpoint_user(detail::EndpointKind::topic, name, typeid(MessageT), publisher);
    return publisher;
  }

  template<
    typename MessageT, typename CallbackT, typename AllocatorT = std::allocator<void>,
    typename SubscriptionT = rclcpp::Subscription<MessageT, AllocatorT>>
  std::shared_ptr<SubscriptionT> create_subscription(
    const std::string & topic_name, const rclcpp::QoS & qos, CallbackT && callback,
    const SubscriptionOptionsWithAllocator<AllocatorT> & options =
      SubscriptionOptionsWithAllocator<AllocatorT>())
  {
    static_assert(
      std::is_same_v<AllocatorT, std::allocator<void>>, "custom allocators are not supported");
    const std::string name = resolve_name(topic_name, false);
    auto subscription = std::make_shared<SubscriptionT>(
      name, qos, detail::adapt_message_callback<MessageT>(std::forward<CallbackT>(callback)));
    // The group comes before the graph: once the subscription is registered, a publish() on
    // another thread can deliver to it at once, and by then it already has its group.
    add_entity(options.callback_group, subscription, "subscription");
    // The lock spans registration and replay, because publish() takes the same lock. Were it
    // released in between, a transient-local publisher that had kept messages 1 and 2 could
    // deliver 3 to the new subscription and also add it to its history; the replay would then send
    // 1, 2 and 3, so 3 would arrive twice and out of order.
    detail::GraphLock lock(detail::graph_mutex());
    detail::register_endpoint(
      detail::EndpointKind::topic, name, typeid(MessageT), subscription, false);
    // Every publisher of a topic is a Publisher<MessageT>: the name has one type.
    for (const auto & user : detail::endpoint_users(detail::EndpointKind::topic, name)) {
      // The cast is unchecked and relies on the name having a single type. replay_to() does
      // nothing unless both sides are transient-local.
      static_cast<const Publisher<MessageT> *>(user.get())->replay_to(*subscription);
    }
    return subscription;
  }

  template<typename DurationRepT = int64_t, typename DurationT = std::milli, typename CallbackT>
  typename rclcpp::WallTimer<CallbackT>::SharedPtr create_wall_timer(
    std::chrono::duration<DurationRepT, DurationT> period, CallbackT callback,
    rclcpp::CallbackGroup::SharedPtr group = nullptr)
  {
    if (period < std::chrono::duration<DurationRepT, DurationT>::zero()) {
      throw std::invalid_argument{"timer period cannot be negative"};
    }
    constexpr auto max_ns = std::chrono::nanoseconds::max();
    // The range is compared in long double because converting straight to nanoseconds could
    // overflow 64 bits: 3000000 hours is 1.08e19 ns, above the limit of about 9.22e18, and is
    // refused. Zero is accepted, and a positive period below 1 ns is cut to zero by the cast
    // further down.
    if (
      std::chrono::duration_cast<std::chrono::duration<long double, std::nano>>(period).count() >=
      static_cast<long double>(max_ns.count())) {
      throw std::invalid_argument{"timer period must be less than std::chrono::nanoseconds::max()"};
    }
    auto timer = std::make_shared<rclcpp::WallTimer<CallbackT>>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(period), std::move(callback));
    add_entity(group, timer, "timer");
    return timer;
  }

  template<typename ServiceT, typename CallbackT>
  typename rclcpp::Service<ServiceT>::SharedPtr create_service(
    const std::string & service_name, CallbackT && callback,
    const rmw_qos_profile_t & qos_profile = rmw_qos_profile_services_default,
    rclcpp::CallbackGroup::SharedPtr group = nullptr)
  {
    const std::string name = resolve_name(service_name, true);
    // Checked before the service is built, so a refused profile leaves nothing behind. After this,
    // only the result of queue_depth() is taken from the profile.
    check_qos(qos_profile, name);
    auto service = std::make_shared<rclcpp::Service<ServiceT>>(
      name, queue_depth(qos_profile),
      rclcpp::Service<ServiceT>::adapt(std::forward<CallbackT>(callback)));
    // The service joins its group before it is registered, so it can't be found by name while it
    // has no group.
    add_entity(group, service, "service");
    detail::register_endpoint(detail::EndpointKind::service, name, typeid(ServiceT), service, true);
    return service;
  }

  template<typename ServiceT>
  typename rclcpp::Client<ServiceT>::SharedPtr create_client(
    const std::string & service_name,
    const rmw_qos_profile_t & qos_profile = rmw_qos_profile_services_default,
    rclcpp::CallbackGroup::SharedPtr group = nullptr)
  {
    const std::string name = resolve_name(service_name, true);
    // The profile is only checked: the client is built from the name and the context alone.
    check_qos(qos_profile, name);
    auto client = std::make_shared<rclcpp::Client<ServiceT>>(name, context_);
    detail::register_endpoint_user(detail::EndpointKind::service, name, typeid(ServiceT), client);
    add_entity(group, client, "client");
    return client;
  }

  // Parameters, as rclcpp declares them: statically typed, overridable from the command
  // line (-p name:=value) and parameter files.
  const rclcpp::ParameterValue & declare_parameter(
    const std::string & name, const rclcpp::ParameterValue & default_value,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor =
      rcl_interfaces::msg::ParameterDescriptor(),
    bool ignore_override = false);

  const rclcpp::ParameterValue & declare_parameter(
    const std::string & name, rclcpp::ParameterType type,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor =
      rcl_interfaces::msg::ParameterDescriptor(),
    bool ignore_override = false);

  // The stored type follows the default's C++ type, and the value comes back as a copy in that
  // stored type: with a default of 10 the result is an int64_t, with a string literal a
  // std::string. The inner call passes a ParameterValue, for which the non-template overload wins,
  // so it doesn't recurse.
  template<typename ParameterT>
  auto declare_parameter(
    const std::string & name, const ParameterT & default_value,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor =
      rcl_interfaces::msg::ParameterDescriptor(),
    bool ignore_override = false)
  {
    try {
      return this
        ->declare_parameter(
          name, rclcpp::ParameterValue(default_value), parameter_descriptor, ignore_override)
        .template get<ParameterT>();
    } catch (const ParameterTypeException & ex) {
      // The type error names only the two types, so it is rethrown together with the parameter's
      // name.
      throw exceptions::InvalidParameterTypeException(name, ex.what());
    }
  }

  // There is no default to deduce ParameterT from, so the caller has to name it.
  template<typename ParameterT>
  auto declare_parameter(
    const std::string & name,
    const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor =
      rcl_interfaces::msg::ParameterDescriptor(),
    bool ignore_override = false)
  {
    // Built only to learn the type: for double it holds 0.0 and yields PARAMETER_DOUBLE. The value
    // itself isn't passed on as a default.
    rclcpp::ParameterValue value{ParameterT{}};
    try {
      return this->declare_parameter(name, value.get_type(), parameter_descriptor, ignore_override)
        .template get<ParameterT>();
    } catch (const ParameterTypeException &) {
      // A value that is still PARAMETER_NOT_SET matches no type, so get() throws and the caller is
      // told that the parameter is uninitialized.
      throw exceptions::UninitializedStaticallyTypedParameterException(name);
    }
  }

  bool has_parameter(const std::string & name) const;
  rclcpp::Parameter get_parameter(const std::string & name) const;
  bool get_parameter(const std::string & name, rclcpp::Parameter & parameter) const;

  // A read-only parameter, a value of another type or outside the descriptor's range is
  // refused in the result; an undeclared name throws ParameterNotDeclaredException.
  rcl_interfaces::msg::SetParametersResult set_parameter(const rclcpp::Parameter & parameter);
  std::vector<rcl_interfaces::msg::SetParametersResult> set_parameters(
    const std::vector<rclcpp::Parameter> & parameters);
  rcl_interfaces::msg::SetParametersResult set_parameters_atomically(
    const std::vector<rclcpp::Parameter> & parameters);

  rcl_interfaces::msg::ParameterDescriptor describe_parameter(const std::string & name) const;
  std::vector<rcl_interfaces::msg::ParameterDescriptor> describe_parameters(
    const std::vector<std::string> & names) const;

  rclcpp::node_interfaces::NodeParametersInterface::SharedPtr get_node_parameters_interface()
  {
    return node_parameters_;
  }

  // Returns false and leaves the output untouched when the lookup reports false. A value of
  // another type is not reported that way: get_value() throws ParameterTypeException.
  template<typename ParameterT>
  bool get_parameter(const std::string & name, ParameterT & parameter) const
  {
    rclcpp::Parameter parameter_variant;
    bool result = get_parameter(name, parameter_variant);
    if (result) {
      // Integers are stored as int64_t and floating-point values as double, so the cast brings
      // them back to a narrower type such as int or float.
      parameter = static_cast<ParameterT>(parameter_variant.get_value<ParameterT>());
    }
    return result;
  }

  rclcpp::Clock::SharedPtr get_clock() { return clock_; }
  rclcpp::Clock::ConstSharedPtr get_clock() const { return clock_; }
  rclcpp::Time now() const { return clock_->now(); }

private:
  friend class Executor;
  friend struct detail::NodeAccess;

  // is_service is false for topics and true for services and clients.
  std::string resolve_name(const std::string & name, bool is_service) const;
  // rcl refuses every new entity of a node whose context is shut down.
  void check_context(const char * what) const;
  static void check_qos(const rmw_qos_profile_t & qos, const std::string & name);
  static size_t queue_depth(const rmw_qos_profile_t & qos);
  void add_entity(
    rclcpp::CallbackGroup::SharedPtr group, const std::shared_ptr<detail::Entity> & entity,
    const char * what);

  std::string name_;
  std::string namespace_;
  std::string fully_qualified_name_;
  // Handed to each publisher, which holds its own shared pointer, so the context lives on while a
  // publisher outlives the node.
  rclcpp::Context::SharedPtr context_;
  rclcpp::Logger logger_;
  rclcpp::Clock::SharedPtr clock_;
  // A strong pointer, since the weak one in groups_ would not keep the default group alive.
  rclcpp::CallbackGroup::SharedPtr default_group_;
  // Under detail::graph_mutex(); the default group is the first.
  std::vector<rclcpp::CallbackGroup::WeakPtr> groups_;
  std::atomic<bool> has_executor_{false};
  rclcpp::node_interfaces::NodeParametersInterface::SharedPtr node_parameters_;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_NODE_HPP
