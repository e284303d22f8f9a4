#ifndef NQ_PLATFORM_ROS2_RCLCPP_EXECUTOR_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_EXECUTOR_HPP
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/context.hpp"
#include "rclcpp/detail/graph.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node.hpp"

namespace rclcpp
{

enum class FutureReturnCode { SUCCESS, INTERRUPTED, TIMEOUT };

struct ExecutorOptions
{
  ExecutorOptions() : context(rclcpp::contexts::get_global_default_context()), max_conditions(0) {}
  rclcpp::Context::SharedPtr context;
  size_t max_conditions;
};

// Runs the callbacks of the nodes added to it, honouring their callback groups, until the
// context shuts down or cancel() is called.
class Executor
{
public:
  using SharedPtr = std::shared_ptr<Executor>;

  explicit Executor(const rclcpp::ExecutorOptions & options = rclcpp::ExecutorOptions());
  virtual ~Executor();
  Executor(const Executor &) = delete;
  Executor & operator=(const Executor &) = delete;

  virtual void spin() = 0;

  // A node belongs to one executor at a time.
  void add_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify = true);
  void remove_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify = true);

  // Runs what is ready now (max_duration 0: no time limit), without waiting.
  void spin_some(std::chrono::nanoseconds max_duration = std::chrono::nanoseconds(0));
  // Waits up to timeout (negative: forever) for one piece of work and runs it.
  void spin_once(std::chrono::nanoseconds timeout = std::chrono::nanoseconds(-1));

  template<typename FutureT, typename TimeRepT = int64_t, typename TimeT = std::milli>
  FutureReturnCode spin_until_future_complete(
    const FutureT & future,
    std::chrono::duration<TimeRepT, TimeT> timeout = std::chrono::duration<TimeRepT, TimeT>(-1))
  {
    const auto timeout_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    const auto end = std::chrono::steady_clock::now() + timeout_ns;
    SpinGuard guard(*this, "spin_until_future_complete()");
    while (spinning_.load() && context_->is_valid()) {
      if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        return FutureReturnCode::SUCCESS;
      }
      // Short slices: the future may also be completed by a thread outside this executor.
      auto slice = std::chrono::nanoseconds(std::chrono::milliseconds(10));
      if (timeout_ns >= std::chrono::nanoseconds::zero()) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) {
          return FutureReturnCode::TIMEOUT;
        }
        slice = std::min(slice, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
      }
      run_once(slice);
    }
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready
             ? FutureReturnCode::SUCCESS
             : FutureReturnCode::INTERRUPTED;
  }

  void cancel();
  bool is_spinning() const { return spinning_.load(); }

protected:
  struct SpinGuard
  {
    SpinGuard(Executor & executor, const char * what);
    ~SpinGuard();
    Executor & executor;
  };

  // Serves work on the calling thread until cancel() or shutdown.
  void serve(bool yield_before_execute);
  bool run_once(std::chrono::nanoseconds timeout);

  rclcpp::Context::SharedPtr context_;
  std::atomic<bool> spinning_{false};

private:
  struct Taken;
  template<typename F>
  void for_each_group(F && f);
  bool take_ready(detail::SteadyTime now, Taken & taken);
  bool next_deadline(detail::SteadyTime & when);
  void execute(detail::GraphLock & lock, Taken & taken, bool yield_before_execute);
  bool keep_serving() const;

  // Under detail::graph_mutex().
  std::vector<std::weak_ptr<rclcpp::Node>> nodes_;
};

namespace executors
{

class SingleThreadedExecutor : public rclcpp::Executor
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(SingleThreadedExecutor)
  explicit SingleThreadedExecutor(
    const rclcpp::ExecutorOptions & options = rclcpp::ExecutorOptions())
  : Executor(options)
  {
  }
  void spin() override;
};

// number_of_threads threads (0: one per core, at least two) serve the callbacks; the thread
// calling spin() is one of them. spin() returns once every thread has finished its callback.
class MultiThreadedExecutor : public rclcpp::Executor
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(MultiThreadedExecutor)
  explicit MultiThreadedExecutor(
    const rclcpp::ExecutorOptions & options = rclcpp::ExecutorOptions(),
    size_t number_of_threads = 0, bool yield_before_execute = false,
    std::chrono::nanoseconds timeout = std::chrono::nanoseconds(-1));
  void spin() override;
  size_t get_number_of_threads() const { return number_of_threads_; }

private:
  size_t number_of_threads_;
  bool yield_before_execute_;
};

}  // namespace executors

void spin(rclcpp::Node::SharedPtr node_ptr);
void spin_some(rclcpp::Node::SharedPtr node_ptr);

template<typename FutureT, typename TimeRepT = int64_t, typename TimeT = std::milli>
FutureReturnCode spin_until_future_complete(
  rclcpp::Node::SharedPtr node_ptr, const FutureT & future,
  std::chrono::duration<TimeRepT, TimeT> timeout = std::chrono::duration<TimeRepT, TimeT>(-1))
{
  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_node(node_ptr);
  return executor.spin_until_future_complete(future, timeout);
}

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_EXECUTOR_HPP
