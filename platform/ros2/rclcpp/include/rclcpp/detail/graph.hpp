#ifndef NQ_PLATFORM_ROS2_RCLCPP_DETAIL_GRAPH_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_DETAIL_GRAPH_HPP
// In-process plumbing shared by every entity: one lock, one wake-up, a registry of names.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace rclcpp
{
namespace detail
{

// One lock guards queues, groups, registries and executor scheduling; user callbacks never run
// under it. Recursive, because a handle released under it may call back in (a goal handle that
// cancels itself on destruction).
std::recursive_mutex & graph_mutex();
using GraphLock = std::unique_lock<std::recursive_mutex>;
// Signalled whenever work may have appeared: a queued item, a finished callback, a shutdown.
std::condition_variable_any & graph_cv();

using SteadyTime = std::chrono::steady_clock::time_point;

// Place of ready work in line: due timers first (earliest first), then queued items in
// arrival order across all entities.
struct ReadyRank
{
  int kind;
  int64_t key;
  bool operator<(const ReadyRank & other) const
  {
    return kind != other.kind ? kind < other.kind : key < other.key;
  }
};

// Anything an executor runs: timers, subscriptions, services, clients, action servers and clients.
class Entity
{
public:
  Entity() = default;
  Entity(const Entity &) = delete;
  Entity & operator=(const Entity &) = delete;
  virtual ~Entity() = default;

  // Under graph_mutex().
  virtual bool ready(SteadyTime now, ReadyRank & rank) const;
  virtual std::function<void()> take(SteadyTime now);
  virtual void finished() {}
  virtual bool next_deadline(SteadyTime & when) const
  {
    (void)when;
    return false;
  }

protected:
  // Queues work for the executor (locks itself); depth 0 keeps everything, otherwise the
  // oldest item is dropped when the queue is full.
  void enqueue(std::function<void()> work, size_t depth);

private:
  struct Item
  {
    uint64_t sequence;
    std::function<void()> run;
  };
  std::deque<Item> queue_;
};

// Removes and returns the entry of key from a map guarded by the graph lock.
template<typename Map>
std::optional<typename Map::mapped_type> take_entry(Map & map, const typename Map::key_type & key)
{
  GraphLock lock(graph_mutex());
  auto it = map.find(key);
  if (it == map.end()) {
    return std::nullopt;
  }
  std::optional<typename Map::mapped_type> entry(std::move(it->second));
  map.erase(it);
  return entry;
}

enum class EndpointKind { topic, service, action };

// Registers an entity under a resolved name. A name has one type while it is in use; a topic
// takes any number of subscriptions, a service or action one live server. Throws on a type
// mismatch or a second server.
void register_endpoint(
  EndpointKind kind, const std::string & name, std::type_index type,
  const std::shared_ptr<Entity> & entity, bool is_server);
// Registers a publisher or client of a name (checked against the name's type, never served).
void register_endpoint_user(
  EndpointKind kind, const std::string & name, std::type_index type,
  const std::shared_ptr<void> & user);
// Live publishers or clients of a name, as registered (under graph_mutex()).
std::vector<std::shared_ptr<void>> endpoint_users(EndpointKind kind, const std::string & name);
// Live members of a name (under graph_mutex()).
std::vector<std::shared_ptr<Entity>> endpoint_members(EndpointKind kind, const std::string & name);
// Waits until a live member exists, the timeout passes (negative: forever) or the process
// shuts ROS down. True when one exists.
bool wait_for_endpoint(
  EndpointKind kind, const std::string & name, std::chrono::nanoseconds timeout);

}  // namespace detail
}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_DETAIL_GRAPH_HPP
