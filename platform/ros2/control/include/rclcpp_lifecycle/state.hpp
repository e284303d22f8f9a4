#ifndef NQ_PLATFORM_ROS2_RCLCPP_LIFECYCLE_STATE_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_LIFECYCLE_STATE_HPP
#include <cstdint>
#include <stdexcept>
#include <string>

#include <lifecycle_msgs/msg/state.hpp>

namespace rclcpp_lifecycle
{

// A lifecycle state: its id (lifecycle_msgs/msg/State) and label. As in rclcpp_lifecycle, a
// state without a label is refused.
class State
{
public:
  State() : State(lifecycle_msgs::msg::State::PRIMARY_STATE_UNKNOWN, "unknown") {}
  State(uint8_t id, const std::string & label) : id_(id), label_(label)
  {
    if (label.empty()) {
      throw std::runtime_error("Lifecycle State cannot have an empty label.");
    }
  }
  virtual ~State() = default;

  uint8_t id() const { return id_; }
  std::string label() const { return label_; }

private:
  uint8_t id_;
  std::string label_;
};

}  // namespace rclcpp_lifecycle

#endif  // NQ_PLATFORM_ROS2_RCLCPP_LIFECYCLE_STATE_HPP
