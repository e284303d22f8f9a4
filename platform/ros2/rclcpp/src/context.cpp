/*
 * Takes a context from init through shutdown and supplies the process-wide default that the free
 * functions use when given none. init parses the arguments, joins the shared logging set-up, lists
 * the context and marks it valid last. shutdown runs the pre-shutdown callbacks while the context
 * is still valid, clears the flag, wakes waiting threads and then runs the on-shutdown callbacks.
 * Both nest their locks in the order init_mutex_, mutex_, graph mutex. A context that was shut
 * down can be initialised again.
 */
#include "rclcpp/context.hpp"

#include <rcutils/logging.h>

#include <algorithm>
#include <condition_variable>
#include <stdexcept>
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

// Contexts whose init set up logging; under g_logging_mutex.
size_t g_logging_users = 0;

// As rcl's logging set-up: the first init replaces whatever output handler was installed
// (a program's handler must go in after init), and the last shutdown puts back rcutils'
// console handler.
bool initialize_logging()
{
  // The output handler takes this same non-recursive mutex, so a message logged through it from
  // inside this scope would deadlock.
  std::lock_guard<std::mutex> lock(g_logging_mutex);
  if (g_logging_users == 0) {
    if (rcutils_logging_initialize() != RCUTILS_RET_OK) {
      throw std::runtime_error("failed to configure logging");
    }
    rcutils_logging_set_output_handler(locked_output_handler);
  }
  // Counted only once set-up has succeeded; the throw above leaves the count as it was.
  ++g_logging_users;
  return true;
}

void finish_logging()
{
  std::lock_guard<std::mutex> lock(g_logging_mutex);
  // With two contexts the count goes 2 to 1 at the first shutdown, which keeps the locked handler,
  // and 1 to 0 at the second, which puts the console handler back.
  if (g_logging_users > 0 && --g_logging_users == 0) {
    rcutils_logging_set_output_handler(rcutils_logging_console_output_handler);
  }
}

// The contexts between init and shutdown, as rclcpp keeps them for get_contexts().
std::mutex g_contexts_mutex;
// Weak, so being listed does not keep a context alive.
std::vector<std::weak_ptr<Context>> g_contexts;

void add_context(std::weak_ptr<Context> context)
{
  if (context.expired()) {
    return;  // a context not owned by a shared_ptr cannot be handed out
  }
  std::lock_guard<std::mutex> lock(g_contexts_mutex);
  g_contexts.push_back(std::move(context));
}

void remove_context(const Context * context)
{
  std::lock_guard<std::mutex> lock(g_contexts_mutex);
  // Entries whose context has died are swept out along the way.
  std::erase_if(g_contexts, [context](const std::weak_ptr<Context> & weak) {
    auto shared = weak.lock();
    return !shared || shared.get() == context;
  });
}
}  // namespace

Context::Context() = default;
Context::~Context() = default;

void Context::init(int argc, char const * const * argv, const InitOptions & init_options)
{
  // Keeps init and shutdown from overlapping across threads. It is recursive because shutdown
  // holds it while running callbacks, which may call back into the context on the same thread.
  std::lock_guard<std::recursive_mutex> init_lock(init_mutex_);
  std::lock_guard<std::mutex> lock(mutex_);
  if (valid_.load()) {
    throw rclcpp::ContextAlreadyInitialized();
  }
  // Parsing comes first and into a local, so bad arguments leave the context unchanged and no
  // logging user counted.
  std::shared_ptr<const detail::RosArguments> arguments;
  try {
    arguments =
      std::make_shared<const detail::RosArguments>(detail::parse_ros_arguments(argc, argv));
  } catch (const exceptions::RCLInvalidROSArgsError & e) {
    throw exceptions::RCLInvalidROSArgsError(e, "failed to initialize rcl: ");
  }
  if (init_options.auto_initialize_logging()) {
    initialized_logging_ = initialize_logging();
  }
  arguments_ = std::move(arguments);
  init_options_ = init_options;
  shutdown_reason_.clear();
  ever_initialized_ = true;
  add_context(weak_from_this());
  // The flag is set last, so a thread that finds the context valid also finds its arguments and
  // options in place.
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
  std::lock_guard<std::recursive_mutex> init_lock(init_mutex_);
  // A repeated call ends here, as does one from an on-shutdown callback. From a pre-shutdown
  // callback the context is still valid, so that call gets past this test and lock_callbacks
  // throws.
  if (!is_valid()) {
    return false;
  }
  // Still valid here: what these callbacks publish goes out.
  run_callbacks(pre_shutdown_callbacks_);
  {
    // Held only for this block: an on-shutdown callback may ask for shutdown_reason(), which locks
    // the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_reason_ = reason;
    // Under the graph lock, so that no executor misses the change between test and wait.
    detail::GraphLock graph(detail::graph_mutex());
    valid_.store(false, std::memory_order_release);
  }
  // The condition variable is shared by the whole graph, so waiters of other contexts wake too and
  // must test their own condition again.
  detail::graph_cv().notify_all();
  remove_context(this);
  run_callbacks(on_shutdown_callbacks_);
  if (initialized_logging_) {
    // Cleared so that this context gives up its logging share once, even if it is later
    // initialised without logging and shut down again.
    initialized_logging_ = false;
    finish_logging();
  }
  return true;
}

Context::OnShutdownCallback Context::on_shutdown(OnShutdownCallback callback)
{
  // The handle is dropped here, so a callback that may have to be removed later should be added
  // with add_on_shutdown_callback.
  add_on_shutdown_callback(callback);
  return callback;
}

OnShutdownCallbackHandle Context::add_on_shutdown_callback(OnShutdownCallback callback)
{
  return add_callback(on_shutdown_callbacks_, std::move(callback));
}

bool Context::remove_on_shutdown_callback(const OnShutdownCallbackHandle & callback_handle)
{
  return remove_callback(on_shutdown_callbacks_, callback_handle);
}

PreShutdownCallbackHandle Context::add_pre_shutdown_callback(PreShutdownCallback callback)
{
  return add_callback(pre_shutdown_callbacks_, std::move(callback));
}

bool Context::remove_pre_shutdown_callback(const PreShutdownCallbackHandle & callback_handle)
{
  return remove_callback(pre_shutdown_callbacks_, callback_handle);
}

std::vector<Context::OnShutdownCallback> Context::get_on_shutdown_callbacks() const
{
  return copy_callbacks(on_shutdown_callbacks_);
}

std::vector<Context::PreShutdownCallback> Context::get_pre_shutdown_callbacks() const
{
  return copy_callbacks(pre_shutdown_callbacks_);
}

namespace
{
// A lock on the list, refused to the thread running its callbacks: std::mutex would deadlock.
std::unique_lock<std::mutex> lock_callbacks(
  std::mutex & mutex, const std::atomic<std::thread::id> & running_on)
{
  // No other thread ever stores this thread's id, so the answer cannot change between the test and
  // the lock.
  if (running_on.load() == std::this_thread::get_id()) {
    throw std::logic_error(
      "a shutdown callback used the callbacks of its own kind, or shut its context down");
  }
  return std::unique_lock<std::mutex>(mutex);
}
}  // namespace

ShutdownCallbackHandle Context::add_callback(
  CallbackList & list, ShutdownCallbackHandle::ShutdownCallbackType callback)
{
  // std::function cannot be compared for equality, so the shared pointer serves as the callback's
  // identity when it is removed.
  auto shared = std::make_shared<ShutdownCallbackHandle::ShutdownCallbackType>(std::move(callback));
  {
    const auto lock = lock_callbacks(list.mutex, list.running_on);
    list.callbacks.push_back(shared);
  }
  ShutdownCallbackHandle handle;
  handle.callback = shared;
  return handle;
}

bool Context::remove_callback(CallbackList & list, const ShutdownCallbackHandle & handle)
{
  const auto lock = lock_callbacks(list.mutex, list.running_on);
  // An expired handle means the callback is already gone. A live handle from the other list is not
  // found below and gives false as well.
  const auto target = handle.callback.lock();
  if (!target) {
    return false;
  }
  const auto it = std::find(list.callbacks.begin(), list.callbacks.end(), target);
  if (it == list.callbacks.end()) {
    return false;
  }
  list.callbacks.erase(it);
  return true;
}

std::vector<ShutdownCallbackHandle::ShutdownCallbackType> Context::copy_callbacks(
  const CallbackList & list)
{
  const auto lock = lock_callbacks(list.mutex, list.running_on);
  std::vector<ShutdownCallbackHandle::ShutdownCallbackType> out;
  for (const auto & callback : list.callbacks) {
    // Copies the function itself, so the caller can use it without holding the list's lock.
    out.push_back(*callback);
  }
  return out;
}

void Context::run_callbacks(CallbackList & list)
{
  // Held for the whole run: other threads that add or remove callbacks of this kind wait until the
  // last one has returned.
  const auto lock = lock_callbacks(list.mutex, list.running_on);
  list.running_on = std::this_thread::get_id();
  // Resets the id even when a callback throws. Being declared after the lock, it is destroyed
  // first, so the id is cleared before another thread can enter and set its own.
  struct Done
  {
    std::atomic<std::thread::id> & running_on;
    ~Done() { running_on = std::thread::id{}; }
  } done{list.running_on};
  // Callbacks run in the order they were added. One that throws stops the rest, and if it is a
  // pre-shutdown callback the context stays valid.
  for (const auto & callback : list.callbacks) {
    (*callback)();
  }
}

bool Context::sleep_for(const std::chrono::nanoseconds & nanoseconds)
{
  // A fixed end time keeps unrelated wake-ups from stretching the sleep: a 100 ms sleep woken
  // after 40 ms waits only for the remaining 60 ms.
  const auto end = std::chrono::steady_clock::now() + nanoseconds;
  detail::GraphLock lock(detail::graph_mutex());
  // Tested under the graph lock, which shutdown holds while clearing the flag, so its notification
  // cannot slip in between the test and the wait.
  while (is_valid()) {
    if (detail::graph_cv().wait_until(lock, end) == std::cv_status::timeout) {
      // The full time has passed; the result is still false if the context was shut down just
      // then.
      return is_valid();
    }
  }
  return false;
}

std::shared_ptr<const detail::RosArguments> Context::ros_arguments() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  // Before the first init callers get an empty set of arguments, never null.
  return arguments_ ? arguments_ : std::make_shared<const detail::RosArguments>();
}

std::vector<Context::SharedPtr> get_contexts()
{
  std::lock_guard<std::mutex> lock(g_contexts_mutex);
  std::vector<Context::SharedPtr> contexts;
  for (const auto & weak : g_contexts) {
    if (auto context = weak.lock()) {
      contexts.push_back(std::move(context));
    }
  }
  return contexts;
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
  // Reached only if init did not throw, so a failed init leaves signal handling as it was.
  install_signal_handlers(signal_handler_options);
}

bool ok(Context::SharedPtr context) { return or_default(std::move(context))->is_valid(); }

bool shutdown(Context::SharedPtr context, const std::string & reason)
{
  auto default_context = contexts::get_global_default_context();
  context = or_default(std::move(context));
  const bool result = context->shutdown(reason);
  // Signal handlers go with the default context only; shutting down another one leaves them in
  // place. This happens even if the default context was already shut down and result is false.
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

// Drops each section from --ros-args up to a closing -- or the end of the list. For example prog
// --ros-args -r a:=b -- x leaves prog and x, and without the -- only prog remains. A -- outside
// such a section is kept.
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
