/*
 * Holds the process-wide graph: which entities and users stand behind each topic, service or
 * action name, and the queues of work waiting for an executor. One mutex guards all of it and one
 * condition variable announces changes. Registration stores weak pointers under a name, lookups
 * hand back those still alive, and enqueue() adds work that executors later fetch with ready() and
 * take().
 */
#include "rclcpp/detail/graph.hpp"

#include <map>
#include <stdexcept>
#include <utility>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/context.hpp"

namespace rclcpp
{
namespace detail
{
namespace
{
// All uses of one name. typeid(void) marks a name that has no type at present.
struct Endpoint
{
  std::type_index type = typeid(void);
  std::vector<std::weak_ptr<Entity>> members;
  std::vector<std::weak_ptr<void>> users;  // publishers and clients
};

const char * kind_name(EndpointKind kind)
{
  switch (kind) {
    case EndpointKind::topic:
      return "topic";
    case EndpointKind::service:
      return "service";
    case EndpointKind::action:
      return "action";
  }
  return "endpoint";
}

// Under graph_mutex(). Entries live for the process: names are few and fixed.
std::map<std::pair<EndpointKind, std::string>, Endpoint> & endpoints()
{
  // Never deleted, so static objects destroyed at process exit can still reach it. The mutex and
  // condition variable below live on in the same way.
  static auto * table = new std::map<std::pair<EndpointKind, std::string>, Endpoint>;
  return *table;
}

// Under graph_mutex(). One counter serves all queues, so the age of items can be compared across
// entities.
uint64_t g_last_sequence = 0;

template<typename T>
void prune(std::vector<std::weak_ptr<T>> & items)
{
  std::erase_if(items, [](const std::weak_ptr<T> & e) { return e.expired(); });
}

// A name takes the type of its first user and keeps it while anything uses it.
Endpoint & typed_endpoint(EndpointKind kind, const std::string & name, std::type_index type)
{
  Endpoint & endpoint = endpoints()[{kind, name}];
  // Dead entries go first, otherwise they would hold the name to its old type after its last user
  // is gone.
  prune(endpoint.members);
  prune(endpoint.users);
  if (endpoint.members.empty() && endpoint.users.empty()) {
    endpoint.type = typeid(void);
  }
  if (endpoint.type == typeid(void)) {
    endpoint.type = type;
  } else if (endpoint.type != type) {
    // DDS would leave two types on one name unconnected; here that is a mistake worth a stop.
    throw std::invalid_argument(
      std::string(kind_name(kind)) + " '" + name + "' is already used with another type");
  }
  return endpoint;
}
}  // namespace

std::recursive_mutex & graph_mutex()
{
  static auto * mutex = new std::recursive_mutex;
  return *mutex;
}

std::condition_variable_any & graph_cv()
{
  // The "any" variant is needed because std::condition_variable works only with std::mutex. A wait
  // releases one level of the recursive mutex, so a waiting thread must hold it just once.
  static auto * cv = new std::condition_variable_any;
  return *cv;
}

bool Entity::ready(SteadyTime, ReadyRank & rank) const
{
  if (queue_.empty()) {
    return false;
  }
  // The front item is the oldest, so its sequence stands for how long the entity has waited.
  rank = ReadyRank{1, static_cast<int64_t>(queue_.front().sequence)};
  return true;
}

std::function<void()> Entity::take(SteadyTime)
{
  // The queue must not be empty: call this only after ready() returned true, without letting go of
  // the lock.
  std::function<void()> work = std::move(queue_.front().run);
  queue_.pop_front();
  return work;
}

void Entity::enqueue(std::function<void()> work, size_t depth)
{
  {
    GraphLock lock(graph_mutex());
    queue_.push_back(Item{++g_last_sequence, std::move(work)});
    // Depth 0 means no limit; otherwise the oldest item is dropped. With depth 2 and items 5 and 6
    // queued, adding 7 leaves 6 and 7.
    if (depth != 0 && queue_.size() > depth) {
      queue_.pop_front();
    }
  }
  graph_cv().notify_all();
}

void register_endpoint(
  EndpointKind kind, const std::string & name, std::type_index type,
  const std::shared_ptr<Entity> & entity, bool is_server)
{
  GraphLock lock(graph_mutex());
  Endpoint & endpoint = typed_endpoint(kind, name, type);
  // Dead members were pruned just above, so a new server may take the name once the old one is
  // destroyed.
  if (is_server && !endpoint.members.empty()) {
    throw std::invalid_argument(
      std::string(kind_name(kind)) + " '" + name + "' already has a server in this process");
  }
  endpoint.members.push_back(entity);
  lock.unlock();
  graph_cv().notify_all();
}

void register_endpoint_user(
  EndpointKind kind, const std::string & name, std::type_index type,
  const std::shared_ptr<void> & user)
{
  GraphLock lock(graph_mutex());
  // No notification here: wait_for_endpoint() looks at members, not at users.
  typed_endpoint(kind, name, type).users.push_back(user);
}

namespace
{
// The entries of one list of a name that are still alive.
template<typename T>
std::vector<std::shared_ptr<T>> live(
  EndpointKind kind, const std::string & name, std::vector<std::weak_ptr<T>> Endpoint::*list)
{
  std::vector<std::shared_ptr<T>> alive;
  // The caller must hold graph_mutex(). Uses find() so that asking about an unknown name does not
  // create an entry.
  auto it = endpoints().find({kind, name});
  if (it != endpoints().end()) {
    for (const auto & weak : it->second.*list) {
      if (auto strong = weak.lock()) {
        alive.push_back(std::move(strong));
      }
    }
  }
  return alive;
}
}  // namespace

std::vector<std::shared_ptr<void>> endpoint_users(EndpointKind kind, const std::string & name)
{
  return live(kind, name, &Endpoint::users);
}

std::vector<std::shared_ptr<Entity>> endpoint_members(EndpointKind kind, const std::string & name)
{
  return live(kind, name, &Endpoint::members);
}

bool wait_for_endpoint(
  EndpointKind kind, const std::string & name, std::chrono::nanoseconds timeout)
{
  auto context = rclcpp::contexts::get_global_default_context();
  const auto end = std::chrono::steady_clock::now() + timeout;
  GraphLock lock(graph_mutex());
  while (true) {
    if (!endpoint_members(kind, name).empty()) {
      return true;
    }
    if (!context->is_valid()) {
      return false;
    }
    // A negative timeout waits until a member appears or the context becomes invalid.
    if (timeout < std::chrono::nanoseconds::zero()) {
      graph_cv().wait(lock);
    } else if (graph_cv().wait_until(lock, end) == std::cv_status::timeout) {
      // Looks once more, as a member may have been registered just as the time ran out.
      return !endpoint_members(kind, name).empty();
    }
  }
}

}  // namespace detail

void CallbackGroup::add_entity(const std::shared_ptr<detail::Entity> & entity)
{
  {
    detail::GraphLock lock(detail::graph_mutex());
    detail::prune(entities_);
    entities_.push_back(entity);
  }
  // Wakes executors so that they count the new entity in, as its deadline may come before the one
  // they are sleeping towards.
  detail::graph_cv().notify_all();
}

}  // namespace rclcpp
