/*
 * Answers whether anyone is at the other end of a topic or service by looking up live members in
 * the process-wide graph table, under its lock or through a wait on it.
 */
#include "rclcpp/client.hpp"
#include "rclcpp/publisher.hpp"

namespace rclcpp
{

size_t PublisherBase::get_subscription_count() const
{
  detail::GraphLock lock(detail::graph_mutex());
  return detail::endpoint_members(detail::EndpointKind::topic, topic_name_).size();
}

bool ClientBase::service_is_ready() const
{
  detail::GraphLock lock(detail::graph_mutex());
  return !detail::endpoint_members(detail::EndpointKind::service, service_name_).empty();
}

bool ClientBase::wait_for_service_nanoseconds(std::chrono::nanoseconds timeout)
{
  return detail::wait_for_endpoint(detail::EndpointKind::service, service_name_, timeout);
}

}  // namespace rclcpp
