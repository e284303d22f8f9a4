/*
 * Runs the callbacks of the nodes added to it. Each round picks the longest-waiting ready entity
 * under the graph lock, runs its work with the lock released, then looks again; with nothing ready
 * the thread sleeps on graph_cv() until a notification or the next deadline. The spin calls hold a
 * SpinGuard, so one of them at a time owns spinning_, and clearing that flag or losing the context
 * ends their loops. Nodes, groups and entities are reached through weak pointers, so an idle
 * executor keeps none of them alive.
 */
#include "rclcpp/executor.hpp"

#include "rclcpp/detail/rcl_failure.hpp"
#include "rclcpp/exceptions.hpp"

#include <exception>
#include <mutex>
#include <thread>

namespace rclcpp
{

// Work picked by take_ready(). The shared pointers keep the entity and its group alive while run
// executes without the lock.
struct Executor::Taken
{
  std::shared_ptr<detail::Entity> entity;
  CallbackGroup::SharedPtr group;
  std::function<void()> run;
};

// rclcpp's executor creates a guard condition on its context at once: that needs an
// initialised context and fails with rcl's texts otherwise.
Executor::Executor(const rclcpp::ExecutorOptions & options)
: context_(options.context ? options.context : rclcpp::contexts::get_global_default_context())
{
  if (!context_->ever_initialized()) {
    NQ_RCL_FAIL(
      RCL_RET_INVALID_ARGUMENT, "failed to create guard condition", "context argument is null");
  }
  if (!context_->is_valid()) {
    NQ_RCL_FAIL(
      RCL_RET_NOT_INIT, "failed to create guard condition",
      "the given context is not valid, either rcl_init() was not called or rcl_shutdown() was "
      "called.");
  }
}

// Clears the flag on nodes still alive so that another executor can accept them; the free spin
// functions below rely on this.
Executor::~Executor()
{
  detail::GraphLock lock(detail::graph_mutex());
  for (auto & weak : nodes_) {
    if (auto node = weak.lock()) {
      node->has_executor_.store(false);
    }
  }
  nodes_.clear();
}

void Executor::add_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify)
{
  // The atomic exchange claims the node, so of two executors adding it at once just one succeeds.
  if (node_ptr->has_executor_.exchange(true)) {
    throw std::runtime_error(
      std::string("Node '") + node_ptr->get_fully_qualified_name() +
      "' has already been added to an executor.");
  }
  {
    detail::GraphLock lock(detail::graph_mutex());
    std::erase_if(nodes_, [](const std::weak_ptr<Node> & n) { return n.expired(); });
    nodes_.push_back(node_ptr);
  }
  if (notify) {
    detail::graph_cv().notify_all();
  }
}

void Executor::remove_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify)
{
  {
    detail::GraphLock lock(detail::graph_mutex());
    const auto before = nodes_.size();
    std::erase_if(nodes_, [&](const std::weak_ptr<Node> & n) { return n.lock() == node_ptr; });
    // An unchanged size means the node was not in this executor. The throw comes before the flag
    // is cleared, so a node owned by another executor stays claimed.
    if (before == nodes_.size()) {
      throw std::runtime_error("Node needs to be associated with this executor.");
    }
    node_ptr->has_executor_.store(false);
  }
  if (notify) {
    detail::graph_cv().notify_all();
  }
}

void Executor::cancel()
{
  {
    detail::GraphLock lock(detail::graph_mutex());
    // Changed under the lock: a thread that has just seen keep_serving() return true holds it
    // until it waits, so it cannot miss the notification below.
    spinning_.store(false);
  }
  detail::graph_cv().notify_all();
}

Executor::SpinGuard::SpinGuard(Executor & e, const char * what) : executor(e)
{
  // When this throws, the destructor does not run, so the flag of the spin already in progress
  // stays set.
  if (executor.spinning_.exchange(true)) {
    throw std::runtime_error(std::string(what) + " called while already spinning");
  }
}

Executor::SpinGuard::~SpinGuard() { executor.spinning_.store(false); }

bool Executor::keep_serving() const { return spinning_.load() && context_->is_valid(); }

// Under the graph lock: every live callback group of the nodes added.
template<typename F>
void Executor::for_each_group(F && f)
{
  for (const auto & weak_node : nodes_) {
    if (auto node = weak_node.lock()) {
      for (const auto & weak_group : node->groups_) {
        if (auto group = weak_group.lock()) {
          f(group);
        }
      }
    }
  }
}

// Under the graph lock: the ready entity that waited longest, outside groups already busy.
bool Executor::take_ready(detail::SteadyTime now, Taken & taken)
{
  // Keeps the lowest rank seen over all groups; an equal rank does not replace the one found
  // earlier.
  bool found = false;
  detail::ReadyRank best{};
  for_each_group([&](const CallbackGroup::SharedPtr & group) {
    if (group->type() == CallbackGroupType::MutuallyExclusive && group->running_ > 0) {
      return;
    }
    for (const auto & weak_entity : group->entities_) {
      auto entity = weak_entity.lock();
      detail::ReadyRank rank{};
      if (entity && entity->ready(now, rank) && (!found || rank < best)) {
        found = true;
        best = rank;
        taken.entity = std::move(entity);
        taken.group = group;
      }
    }
  });
  if (found) {
    // Must follow ready() under the same hold of the lock, or another thread could take the item
    // first. Counting the group as running then keeps other threads out of it if it is mutually
    // exclusive.
    taken.run = taken.entity->take(now);
    ++taken.group->running_;
  }
  return found;
}

bool Executor::next_deadline(detail::SteadyTime & when)
{
  // Finds the earliest deadline; when none exists it returns false and leaves the argument unset,
  // so callers must test the result.
  bool any = false;
  for_each_group([&](const CallbackGroup::SharedPtr & group) {
    // A busy group's timers wait for the group; its end wakes the executor anyway.
    if (group->type() == CallbackGroupType::MutuallyExclusive && group->running_ > 0) {
      return;
    }
    for (const auto & weak_entity : group->entities_) {
      detail::SteadyTime t;
      auto entity = weak_entity.lock();
      if (entity && entity->next_deadline(t) && (!any || t < when)) {
        any = true;
        when = t;
      }
    }
  });
  return any;
}

// Runs taken work with the lock released; the group and entity are released under the lock
// again, also when the callback throws.
void Executor::execute(detail::GraphLock & lock, Taken & taken, bool yield_before_execute)
{
  // Its destructor undoes what take_ready() did, whether the callback returned or threw. The
  // notification matters because work skipped while the group was busy may now be ready.
  struct Release
  {
    detail::GraphLock & lock;
    Taken & taken;
    ~Release()
    {
      taken.run = nullptr;  // captured state goes before the lock is taken again
      lock.lock();
      --taken.group->running_;
      taken.entity->finished();
      taken.entity.reset();
      taken.group.reset();
      detail::graph_cv().notify_all();
    }
  };
  lock.unlock();
  // Created after the unlock because its destructor locks again. The caller therefore gets the
  // lock back held, as its loop expects.
  Release release{lock, taken};
  if (yield_before_execute) {
    std::this_thread::yield();
  }
  taken.run();
}

void Executor::serve(bool yield_before_execute)
{
  detail::GraphLock lock(detail::graph_mutex());
  while (keep_serving()) {
    Taken taken;
    if (take_ready(std::chrono::steady_clock::now(), taken)) {
      execute(lock, taken, yield_before_execute);
      // Looks for more work before sleeping, since items queued during the callback were announced
      // while this thread was not waiting.
      continue;
    }
    detail::SteadyTime when;
    if (next_deadline(when)) {
      // An early or spurious wake-up does no harm: the loop checks everything again.
      detail::graph_cv().wait_until(lock, when);
    } else {
      detail::graph_cv().wait(lock);
    }
  }
}

// Runs at most one callback and tells whether it did. A negative timeout waits without limit; zero
// polls once, because work is looked for before the time is checked.
bool Executor::run_once(std::chrono::nanoseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  detail::GraphLock lock(detail::graph_mutex());
  while (keep_serving()) {
    Taken taken;
    const auto now = std::chrono::steady_clock::now();
    if (take_ready(now, taken)) {
      execute(lock, taken, false);
      return true;
    }
    if (timeout >= std::chrono::nanoseconds::zero() && now >= end) {
      return false;
    }
    detail::SteadyTime when;
    const bool has_deadline = next_deadline(when);
    // Sleeps until the nearer of the two times. With 50 ms left and a timer due in 200 ms it wakes
    // at 50 and returns false; with a timer due in 20 ms it wakes at 20 and can run it.
    if (timeout >= std::chrono::nanoseconds::zero() && (!has_deadline || end < when)) {
      when = end;
    }
    if (has_deadline || timeout >= std::chrono::nanoseconds::zero()) {
      detail::graph_cv().wait_until(lock, when);
    } else {
      detail::graph_cv().wait(lock);
    }
  }
  return false;
}

void Executor::spin_some(std::chrono::nanoseconds max_duration)
{
  SpinGuard guard(*this, "spin_some()");
  const auto start = std::chrono::steady_clock::now();
  detail::GraphLock lock(detail::graph_mutex());
  while (keep_serving()) {
    const auto now = std::chrono::steady_clock::now();
    // Zero or less means no time limit. The limit is checked between callbacks only: with 10 ms
    // and two callbacks of 8 ms, the second starts at 8 and ends near 16.
    if (max_duration > std::chrono::nanoseconds::zero() && now - start >= max_duration) {
      return;
    }
    Taken taken;
    if (!take_ready(now, taken)) {
      return;
    }
    execute(lock, taken, false);
  }
}

void Executor::spin_once(std::chrono::nanoseconds timeout)
{
  SpinGuard guard(*this, "spin_once()");
  run_once(timeout);
}

namespace executors
{

void SingleThreadedExecutor::spin()
{
  SpinGuard guard(*this, "spin()");
  serve(false);
}

MultiThreadedExecutor::MultiThreadedExecutor(
  const rclcpp::ExecutorOptions & options, size_t number_of_threads, bool yield_before_execute,
  std::chrono::nanoseconds timeout)
: Executor(options),
  number_of_threads_(
    number_of_threads > 0 ? number_of_threads
                          : std::max<size_t>(std::thread::hardware_concurrency(), 2)),
  yield_before_execute_(yield_before_execute)
{
  (void)timeout;
}

void MultiThreadedExecutor::spin()
{
  SpinGuard guard(*this, "spin()");
  std::mutex error_mutex;
  std::exception_ptr error;
  // An exception leaving a thread's function would end the process. The first one is kept instead,
  // and cancel() makes the other workers leave after their current callback.
  auto worker = [&]() {
    try {
      serve(yield_before_execute_);
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(error_mutex);
        if (!error) {
          error = std::current_exception();
        }
      }
      cancel();
    }
  };
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is a worker too: 4 threads means 3 started here.
  for (size_t i = 1; i < number_of_threads_; ++i) {
    threads.emplace_back(worker);
  }
  worker();
  for (auto & thread : threads) {
    thread.join();
  }
  // Rethrown only after all threads are joined, as they use this function's local variables.
  if (error) {
    std::rethrow_exception(error);
  }
}

}  // namespace executors

void spin(rclcpp::Node::SharedPtr node_ptr)
{
  executors::SingleThreadedExecutor executor;
  executor.add_node(node_ptr);
  executor.spin();
}

// The temporary executor releases the node on return, so this can be called again and again in a
// loop.
void spin_some(rclcpp::Node::SharedPtr node_ptr)
{
  executors::SingleThreadedExecutor executor;
  executor.add_node(node_ptr);
  executor.spin_some();
}

}  // namespace rclcpp
