/*
 * Runs a service's user callback for each queued request and sends the filled response back to the
 * client that asked. Requests enter through receive_request with the graph mutex held, which only
 * queues a job; the job calls the callback and then takes the graph mutex itself to deliver the
 * response. The adapt helper turns either accepted callback shape into the one CallbackType that
 * the constructor stores.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_SERVICE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_SERVICE_HPP
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "rclcpp/detail/graph.hpp"
#include "rclcpp/macros.hpp"
#include "rmw/types.h"

namespace rclcpp
{

class ServiceBase : public detail::Entity
{
public:
  using SharedPtr = std::shared_ptr<ServiceBase>;
  ServiceBase(const std::string & service_name, size_t depth)
  : service_name_(service_name), depth_(depth)
  {
  }
  const char * get_service_name() const { return service_name_.c_str(); }

protected:
  const std::string service_name_;
  const size_t depth_;
};

namespace detail
{
// The receiving end of a response: a service client.
template<typename ServiceT>
class ResponseSink
{
public:
  virtual ~ResponseSink() = default;
  // Under graph_mutex().
  virtual void receive_response(
    int64_t sequence_number, std::shared_ptr<typename ServiceT::Response> response) = 0;
};
}  // namespace detail

template<typename ServiceT>
class Service : public ServiceBase
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Service)
  using Request = typename ServiceT::Request;
  using Response = typename ServiceT::Response;
  using CallbackType = std::function<void(
    const std::shared_ptr<rmw_request_id_t>, const std::shared_ptr<Request>,
    std::shared_ptr<Response>)>;

  Service(const std::string & service_name, size_t depth, CallbackType callback)
  : ServiceBase(service_name, depth), callback_(std::move(callback))
  {
  }

  // Under graph_mutex(): queue a request; its response goes back to the client, if it still exists.
  void receive_request(
    std::shared_ptr<Request> request, rmw_request_id_t id,
    std::weak_ptr<detail::ResponseSink<ServiceT>> client)
  {
    // The job holds a plain this pointer, so the service must still exist while the job runs. The
    // client is captured weakly and is not kept alive by a waiting request.
    enqueue(
      [this, request, id, client]() {
        auto response = std::make_shared<Response>();
        callback_(std::make_shared<rmw_request_id_t>(id), request, response);
        // Locked only after the callback has returned, so a slow callback does not hold the graph
        // mutex, yet receive_response still runs under it as it requires.
        detail::GraphLock lock(detail::graph_mutex());
        // If the client is gone the response is dropped, although the callback has already run.
        if (auto sink = client.lock()) {
          sink->receive_response(id.sequence_number, response);
        }
      },
      depth_);
  }

  template<typename CallbackT>
  static CallbackType adapt(CallbackT && callback)
  {
    using F = std::decay_t<CallbackT>;
    F f(std::forward<CallbackT>(callback));
    // The two-argument form is tested first, so a functor callable both ways never receives the
    // request id.
    if constexpr (std::is_invocable_v<F &, std::shared_ptr<Request>, std::shared_ptr<Response>>) {
      return [f = std::move(f)](
               const std::shared_ptr<rmw_request_id_t>, const std::shared_ptr<Request> request,
               std::shared_ptr<Response> response) mutable { f(request, response); };
    } else if constexpr (std::is_invocable_v<
                           F &, std::shared_ptr<rmw_request_id_t>, std::shared_ptr<Request>,
                           std::shared_ptr<Response>>) {
      return CallbackType(std::move(f));
    } else {
      // The condition depends on F, so it fails only when this branch is instantiated, not
      // whenever the header is parsed.
      static_assert(
        sizeof(F) == 0,
        "service callback must take (request, response) or (request id, request, response) "
        "as shared pointers (deferred responses are not supported by the stand-in)");
    }
  }

private:
  CallbackType callback_;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_SERVICE_HPP
