/*
 * Sends typed service requests inside the process and matches each response to its request by
 * sequence number. A send stores a promise under a new id, then hands the request to the live
 * server of that name with a weak reference to the client. The response returns through
 * receive_response, which only queues it; the client's executor later takes the stored entry out,
 * fulfils the promise and calls the callback, if there is one. The id counter and the map of
 * waiting requests are touched under the graph lock.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_CLIENT_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_CLIENT_HPP
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "rclcpp/context.hpp"
#include "rclcpp/detail/graph.hpp"
#include "rclcpp/detail/rcl_failure.hpp"
#include "rclcpp/exceptions.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/service.hpp"

namespace rclcpp
{

class ClientBase : public detail::Entity
{
public:
  using SharedPtr = std::shared_ptr<ClientBase>;
  ClientBase(const std::string & service_name, rclcpp::Context::SharedPtr context)
  : service_name_(service_name), context_(std::move(context))
  {
  }

  const char * get_service_name() const { return service_name_.c_str(); }
  bool service_is_ready() const;

  template<typename RepT = int64_t, typename RatioT = std::milli>
  bool wait_for_service(
    std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1))
  {
    // The cast keeps the sign: the default of -1 ms becomes -1000000 ns, still negative, which in
    // rclcpp means waiting without a limit.
    return wait_for_service_nanoseconds(
      std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

protected:
  bool wait_for_service_nanoseconds(std::chrono::nanoseconds timeout);

  const std::string service_name_;
  const rclcpp::Context::SharedPtr context_;
};

namespace detail
{
template<typename FutureT>
struct FutureAndRequestId
{
  FutureT future;
  int64_t request_id;

  FutureAndRequestId(FutureT impl, int64_t req_id) : future(std::move(impl)), request_id(req_id) {}

  auto get() { return this->future.get(); }
  bool valid() const noexcept { return this->future.valid(); }
  void wait() const { return this->future.wait(); }
  template<class Rep, class Period>
  std::future_status wait_for(const std::chrono::duration<Rep, Period> & timeout_duration) const
  {
    return this->future.wait_for(timeout_duration);
  }
  template<class Clock, class Duration>
  std::future_status wait_until(const std::chrono::time_point<Clock, Duration> & timeout_time) const
  {
    return this->future.wait_until(timeout_time);
  }
};
}  // namespace detail

// Requests go to the service's executor; the response is handed over by this client's
// executor, so the client's node must be spun for the future to complete (as with rclcpp).
template<typename ServiceT>
class Client : public ClientBase,
               public detail::ResponseSink<ServiceT>,
               public std::enable_shared_from_this<Client<ServiceT>>
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Client)
  using Request = typename ServiceT::Request;
  using Response = typename ServiceT::Response;
  using SharedRequest = std::shared_ptr<Request>;
  using SharedResponse = std::shared_ptr<Response>;
  using Promise = std::promise<SharedResponse>;
  using SharedPromise = std::shared_ptr<Promise>;
  using Future = std::future<SharedResponse>;
  using SharedFuture = std::shared_future<SharedResponse>;
  using CallbackType = std::function<void(SharedFuture)>;

  struct FutureAndRequestId : detail::FutureAndRequestId<Future>
  {
    using detail::FutureAndRequestId<Future>::FutureAndRequestId;
    // Moves the state out of future, so valid() is false on this object afterwards and the result
    // is reached through the returned shared future.
    SharedFuture share() noexcept { return this->future.share(); }
  };
  struct SharedFutureAndRequestId : detail::FutureAndRequestId<SharedFuture>
  {
    using detail::FutureAndRequestId<SharedFuture>::FutureAndRequestId;
  };

  using ClientBase::ClientBase;

  FutureAndRequestId async_send_request(SharedRequest request)
  {
    auto promise = std::make_shared<Promise>();
    Future future = promise->get_future();
    int64_t id = send(std::move(request), Pending{promise, nullptr});
    return FutureAndRequestId(std::move(future), id);
  }

  template<typename CallbackT>
  SharedFutureAndRequestId async_send_request(SharedRequest request, CallbackT && cb)
  {
    auto promise = std::make_shared<Promise>();
    SharedFuture future = promise->get_future().share();
    int64_t id =
      send(std::move(request), Pending{promise, CallbackType(std::forward<CallbackT>(cb)), future});
    return SharedFutureAndRequestId(std::move(future), id);
  }

  void receive_response(int64_t sequence_number, SharedResponse response) override
  {
    // Depth 0 keeps every queued response; a dropped one would leave its future waiting.
    enqueue([this, sequence_number, response]() { complete(sequence_number, response); }, 0);
  }

private:
  struct Pending
  {
    SharedPromise promise;
    CallbackType callback;
    SharedFuture future{};
  };

  int64_t send(SharedRequest request, Pending pending)
  {
    // Checked before an id is taken, so a refused send leaves no entry in pending_.
    if (!context_->is_valid()) {
      NQ_RCL_FAIL(RCL_RET_ERROR, "failed to send request", "the context is shut down");
    }
    detail::GraphLock lock(detail::graph_mutex());
    const int64_t id = ++last_request_id_;
    // Stored before the server sees the request, so a response finds its entry however quickly it
    // comes. The first id is 1, as the counter starts at 0 and is raised first.
    pending_.emplace(id, std::move(pending));
    rmw_request_id_t request_id{};
    request_id.sequence_number = id;
    // Without a server the request is lost, as a request sent before discovery would be.
    for (const auto & entity :
         detail::endpoint_members(detail::EndpointKind::service, service_name_)) {
      // A service name has at most one live server, so the request is moved at most once; the
      // registry's type check on the name is what this unchecked cast relies on.
      static_cast<Service<ServiceT> &>(*entity).receive_request(
        std::move(request), request_id, this->weak_from_this());
    }
    return id;
  }

  void complete(int64_t sequence_number, SharedResponse response)
  {
    // Taking the entry out makes completion happen once: a second response with the same number
    // finds nothing and is ignored, where a second set_value would throw.
    auto pending = detail::take_entry(pending_, sequence_number);
    if (!pending) {
      return;
    }
    // take_entry has let go of its graph lock by now. The promise is set before the callback runs,
    // so get() on the future passed to it returns at once.
    pending->promise->set_value(std::move(response));
    if (pending->callback) {
      pending->callback(pending->future);
    }
  }

  int64_t last_request_id_ = 0;
  std::map<int64_t, Pending> pending_;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_CLIENT_HPP
