#include "rclcpp/context.hpp"

#include <rcutils/logging.h>

#include <condition_variable>
#include <utility>

#include "rclcpp/detail/graph.hpp"
#include "rclcpp/exceptions.hpp"
#include "ros_arguments.hpp"

namespace rclcpp
{
namespace
{
std::mutex g_logging_mutex;

// Whole lines from concurrent threads, as rclcpp's output handler does.
void locked_output_handler(
  const rcutils_log_location_t * location, int severity, const char * name,
  rcutils_time_point_value_t timestamp, const char * format, va_list * args)
{
  std::lock_guard<std::mutex> lock(g_logging_mutex);
  rcutils_logging_console_output_handler(location, severity, name, timestamp, format, args);
}

// A handler the program (a test) installed before init is kept.
void initialize_logging()
{
  std::lock_guard<std::mutex> lock(g_logging_mutex);
  if (
    rcutils_logging_initialize() == RCUTILS_RET_OK &&
    rcutils_logging_get_output_handler() == rcutils_logging_console_output_handler) {
    rcutils_logging_set_output_handler(locked_output_handler);
  }
}
}  // namespace

Context::Context() = default;
Context::~Context() = default;

void Context::init(int argc, char const * const * argv, const InitOptions & init_options)
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (valid_.load()) {
    throw rclcpp::ContextAlreadyInitialized();
  }
  if (init_options.auto_initialize_logging()) {
    initialize_logging();
  }
  arguments_ =
    std::make_shared<const detail::RosArguments>(detail::parse_ros_arguments(argc, argv));
  init_options_ = init_options;
  shutdown_reason_.clear();
  ever_initialized_ = true;
  detail::GraphLock graph(detail::graph_mutex());
  valid_.store(true, std::memory_order_release);
}

std::string Context::shutdown_reason() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return shutdown_reason_;
}

bool Context::shutdown(const std::string & reason)
{
  std::vector<OnShutdownCallback> callbacks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_.load()) {
      return false;
    }
    shutdown_reason_ = reason;
    callbacks = on_shutdown_callbacks_;
    // Under the graph lock, so that no executor misses the change between test and wait.
    detail::GraphLock graph(detail::graph_mutex());
    valid_.store(false, std::memory_order_release);
  }
  detail::graph_cv().notify_all();
  for (auto & callback : callbacks) {
    callback();
  }
  return true;
}

Context::OnShutdownCallback Context::on_shutdown(OnShutdownCallback callback)
{
  std::lock_guard<std::mutex> lock(mutex_);
  on_shutdown_callbacks_.push_back(callback);
  return callback;
}

bool Context::sleep_for(const std::chrono::nanoseconds & nanoseconds)
{
  const auto end = std::chrono::steady_clock::now() + nanoseconds;
  detail::GraphLock lock(detail::graph_mutex());
  while (is_valid()) {
    if (detail::graph_cv().wait_until(lock, end) == std::cv_status::timeout) {
      return is_valid();
    }
  }
  return false;
}

std::shared_ptr<const detail::RosArguments> Context::ros_arguments() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return arguments_ ? arguments_ : std::make_shared<const detail::RosArguments>();
}

namespace contexts
{
// Never destroyed: threads a program leaves running at exit() may still ask it.
DefaultContext::SharedPtr get_global_default_context()
{
  static auto * context = new DefaultContext::SharedPtr(std::make_shared<DefaultContext>());
  return *context;
}
}  // namespace contexts

namespace
{
Context::SharedPtr or_default(Context::SharedPtr context)
{
  return context ? context : contexts::get_global_default_context();
}
}  // namespace

void init(
  int argc, char const * const * argv, const InitOptions & init_options,
  SignalHandlerOptions signal_handler_options)
{
  contexts::get_global_default_context()->init(argc, argv, init_options);
  install_signal_handlers(signal_handler_options);
}

bool ok(Context::SharedPtr context) { return or_default(std::move(context))->is_valid(); }

bool shutdown(Context::SharedPtr context, const std::string & reason)
{
  auto default_context = contexts::get_global_default_context();
  context = or_default(std::move(context));
  const bool result = context->shutdown(reason);
  if (context == default_context) {
    uninstall_signal_handlers();
  }
  return result;
}

void on_shutdown(std::function<void()> callback, Context::SharedPtr context)
{
  or_default(std::move(context))->on_shutdown(std::move(callback));
}

bool sleep_for(const std::chrono::nanoseconds & nanoseconds, Context::SharedPtr context)
{
  return or_default(std::move(context))->sleep_for(nanoseconds);
}

std::vector<std::string> remove_ros_arguments(int argc, char const * const * argv)
{
  std::vector<std::string> out;
  bool in_ros_args = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ros-args") {
      in_ros_args = true;
    } else if (in_ros_args && arg == "--") {
      in_ros_args = false;
    } else if (!in_ros_args) {
      out.push_back(arg);
    }
  }
  return out;
}

}  // namespace rclcpp
