/*
 * Gives a system hardware component its base: it stores the description and the lifecycle state,
 * and declares the calls a driver makes. A derived class has to supply both exports, read and
 * write, while on_init and the mode-switch calls succeed by default. The callbacks report a result
 * and the driver then records the new state with set_state, so the two have to be kept in step by
 * the driver.
 */
#ifndef NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_SYSTEM_INTERFACE_HPP
#define NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_SYSTEM_INTERFACE_HPP
#include <string>
#include <vector>

#include <lifecycle_msgs/msg/state.hpp>

#include "hardware_interface/handle.hpp"
#include "hardware_interface/hardware_info.hpp"
#include "hardware_interface/types/hardware_interface_return_values.hpp"
#include "hardware_interface/types/lifecycle_state_names.hpp"
#include "rclcpp/time.hpp"
#include "rclcpp_lifecycle/node_interfaces/lifecycle_node_interface.hpp"
#include "rclcpp_lifecycle/state.hpp"

namespace hardware_interface
{

using CallbackReturn = rclcpp_lifecycle::node_interfaces::LifecycleNodeInterface::CallbackReturn;

// The base of a system hardware component, as Humble's hardware_interface declares it.
class SystemInterface : public rclcpp_lifecycle::node_interfaces::LifecycleNodeInterface
{
public:
  SystemInterface()
  : lifecycle_state_(rclcpp_lifecycle::State(
      lifecycle_msgs::msg::State::PRIMARY_STATE_UNKNOWN, lifecycle_state_names::UNKNOWN))
  {
  }
  SystemInterface(const SystemInterface & other) = delete;
  SystemInterface(SystemInterface && other) = default;
  virtual ~SystemInterface() = default;

  // Keeps a copy of the description for get_name and derived classes. An override that neither
  // calls this nor fills info_ leaves the name empty.
  virtual CallbackReturn on_init(const HardwareInfo & hardware_info)
  {
    info_ = hardware_info;
    return CallbackReturn::SUCCESS;
  }

  virtual std::vector<StateInterface> export_state_interfaces() = 0;
  // CommandInterface cannot be copied, so a caller has to move the elements out of the returned
  // vector.
  virtual std::vector<CommandInterface> export_command_interfaces() = 0;

  virtual return_type prepare_command_mode_switch(
    const std::vector<std::string> & /*start_interfaces*/,
    const std::vector<std::string> & /*stop_interfaces*/)
  {
    return return_type::OK;
  }
  virtual return_type perform_command_mode_switch(
    const std::vector<std::string> & /*start_interfaces*/,
    const std::vector<std::string> & /*stop_interfaces*/)
  {
    return return_type::OK;
  }

  virtual return_type read(const rclcpp::Time & time, const rclcpp::Duration & period) = 0;
  virtual return_type write(const rclcpp::Time & time, const rclcpp::Duration & period) = 0;

  virtual std::string get_name() const { return info_.name; }
  const rclcpp_lifecycle::State & get_state() const { return lifecycle_state_; }
  // Stores the state without checking that it may follow the old one; the caller must enforce the
  // order.
  void set_state(const rclcpp_lifecycle::State & new_state) { lifecycle_state_ = new_state; }

protected:
  HardwareInfo info_;
  rclcpp_lifecycle::State lifecycle_state_;
};

}  // namespace hardware_interface

#endif  // NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_SYSTEM_INTERFACE_HPP
