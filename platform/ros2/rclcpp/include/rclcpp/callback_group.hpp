#ifndef NQ_PLATFORM_ROS2_RCLCPP_CALLBACK_GROUP_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_CALLBACK_GROUP_HPP
#include <memory>
#include <vector>

#include "rclcpp/detail/graph.hpp"
#include "rclcpp/macros.hpp"

namespace rclcpp
{

class Executor;

enum class CallbackGroupType { MutuallyExclusive, Reentrant };

// Callbacks of a MutuallyExclusive group never run at the same time; those of a Reentrant
// group may (a timer is still never re-entered).
class CallbackGroup
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(CallbackGroup)

  explicit CallbackGroup(
    CallbackGroupType group_type, bool automatically_add_to_executor_with_node = true)
  : type_(group_type), auto_add_(automatically_add_to_executor_with_node)
  {
  }

  CallbackGroupType type() const { return type_; }
  bool automatically_add_to_executor_with_node() const { return auto_add_; }

  void add_entity(const std::shared_ptr<detail::Entity> & entity);

private:
  friend class Executor;
  const CallbackGroupType type_;
  const bool auto_add_;
  // Under detail::graph_mutex().
  std::vector<std::weak_ptr<detail::Entity>> entities_;
  int running_ = 0;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_CALLBACK_GROUP_HPP
