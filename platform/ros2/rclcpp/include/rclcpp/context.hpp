#ifndef NQ_PLATFORM_ROS2_RCLCPP_CONTEXT_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_CONTEXT_HPP
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rcl/allocator.h"
#include "rclcpp/macros.hpp"

namespace rclcpp
{
class Executor;

namespace detail
{
struct RosArguments;
}

class InitOptions
{
public:
  explicit InitOptions(rcl_allocator_t allocator = rcl_get_default_allocator())
  : allocator_(allocator)
  {
  }

  // Shut the context down when SIGINT/SIGTERM arrive (with the handlers installed).
  bool shutdown_on_signal = true;

  InitOptions & auto_initialize_logging(bool initialize)
  {
    initialize_logging_ = initialize;
    return *this;
  }
  bool auto_initialize_logging() const { return initialize_logging_; }
  const rcl_allocator_t & get_allocator() const { return allocator_; }

private:
  rcl_allocator_t allocator_;
  bool initialize_logging_ = true;
};

enum class SignalHandlerOptions { All, SigInt, SigTerm, None };

class Context;

// Names a callback added to a context, for removing it again.
class ShutdownCallbackHandle
{
  friend class Context;

public:
  using ShutdownCallbackType = std::function<void()>;

private:
  std::weak_ptr<ShutdownCallbackType> callback;
};
using OnShutdownCallbackHandle = ShutdownCallbackHandle;
using PreShutdownCallbackHandle = ShutdownCallbackHandle;

// Init/shutdown state of ROS 2 in this process and the ROS arguments given to init.
class Context : public std::enable_shared_from_this<Context>
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Context)
  using OnShutdownCallback = OnShutdownCallbackHandle::ShutdownCallbackType;
  using PreShutdownCallback = PreShutdownCallbackHandle::ShutdownCallbackType;

  Context();
  virtual ~Context();
  Context(const Context &) = delete;
  Context & operator=(const Context &) = delete;

  virtual void init(
    int argc, char const * const * argv, const InitOptions & init_options = InitOptions());
  bool is_valid() const { return valid_.load(std::memory_order_acquire); }
  const InitOptions & get_init_options() const { return init_options_; }
  std::string shutdown_reason() const;
  // Returns false when the context was not valid (a repeated shutdown is a no-op). The
  // pre-shutdown callbacks run first, while the context is still valid; the on-shutdown
  // callbacks after. A shutdown from another thread meanwhile waits until this one is done.
  virtual bool shutdown(const std::string & reason);
  OnShutdownCallback on_shutdown(OnShutdownCallback callback);
  OnShutdownCallbackHandle add_on_shutdown_callback(OnShutdownCallback callback);
  bool remove_on_shutdown_callback(const OnShutdownCallbackHandle & callback_handle);
  PreShutdownCallbackHandle add_pre_shutdown_callback(PreShutdownCallback callback);
  bool remove_pre_shutdown_callback(const PreShutdownCallbackHandle & callback_handle);
  std::vector<OnShutdownCallback> get_on_shutdown_callbacks() const;
  std::vector<PreShutdownCallback> get_pre_shutdown_callbacks() const;
  // Sleeps unless the context shuts down first; false when interrupted.
  bool sleep_for(const std::chrono::nanoseconds & nanoseconds);

  std::shared_ptr<const detail::RosArguments> ros_arguments() const;

private:
  friend class Executor;
  // rclcpp keeps its rcl context from the first init on: a guard condition needs one.
  bool ever_initialized() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return ever_initialized_;
  }

  // The callbacks of one kind. As in rclcpp they run under their list's lock, so a removal
  // waits until a shutdown running them is done with them; a callback that adds, removes or
  // lists callbacks of its own kind, or
  // shuts the context down, which deadlocks in rclcpp, throws std::logic_error here.
  struct CallbackList
  {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<ShutdownCallbackHandle::ShutdownCallbackType>> callbacks;
    std::atomic<std::thread::id> running_on{};
  };
  static ShutdownCallbackHandle add_callback(
    CallbackList & list, ShutdownCallbackHandle::ShutdownCallbackType callback);
  static bool remove_callback(CallbackList & list, const ShutdownCallbackHandle & handle);
  static std::vector<ShutdownCallbackHandle::ShutdownCallbackType> copy_callbacks(
    const CallbackList & list);
  static void run_callbacks(CallbackList & list);

  std::atomic<bool> valid_{false};
  bool ever_initialized_ = false;
  // Whether this context's init set up logging (rclcpp counts the contexts that did).
  bool initialized_logging_ = false;
  InitOptions init_options_;
  // Held through a whole init or shutdown, as rclcpp's init mutex.
  std::recursive_mutex init_mutex_;
  mutable std::mutex mutex_;
  std::string shutdown_reason_;
  CallbackList pre_shutdown_callbacks_;
  CallbackList on_shutdown_callbacks_;
  std::shared_ptr<const detail::RosArguments> arguments_;
};

// Every context between its init and its shutdown.
std::vector<Context::SharedPtr> get_contexts();

namespace contexts
{
class DefaultContext : public Context
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(DefaultContext)
};
DefaultContext::SharedPtr get_global_default_context();
}  // namespace contexts

void init(
  int argc, char const * const * argv, const InitOptions & init_options = InitOptions(),
  SignalHandlerOptions signal_handler_options = SignalHandlerOptions::All);
bool ok(Context::SharedPtr context = nullptr);
bool shutdown(
  Context::SharedPtr context = nullptr,
  const std::string & reason = "user called rclcpp::shutdown()");
void on_shutdown(std::function<void()> callback, Context::SharedPtr context = nullptr);
bool sleep_for(const std::chrono::nanoseconds & nanoseconds, Context::SharedPtr context = nullptr);

bool install_signal_handlers(
  SignalHandlerOptions signal_handler_options = SignalHandlerOptions::All);
bool signal_handlers_installed();
bool uninstall_signal_handlers();

std::vector<std::string> remove_ros_arguments(int argc, char const * const * argv);

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_CONTEXT_HPP
