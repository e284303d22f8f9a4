// A component driven as controller_manager's resource manager drives it, on either ros2_control
// line: started from its description, its interfaces exported, their values read and set.
#ifndef NQ_HARDWARE_TESTS_DRIVEN_COMPONENT_HPP
#define NQ_HARDWARE_TESTS_DRIVEN_COMPONENT_HPP

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <hardware_interface/handle.hpp>
#include <hardware_interface/hardware_info.hpp>
#include <hardware_interface/system_interface.hpp>
#include <pluginlib/class_loader.hpp>

#include "nq_hardware/ros2_control_line.hpp"

namespace nq_hardware_test {

// The plugin a description's <hardware> names, and setting it.
const std::string& plugin_name(const hardware_interface::HardwareInfo& info);
void set_plugin_name(hardware_interface::HardwareInfo& info, const std::string& name);
// An interface of a joint's description (name, limits, type, size).
hardware_interface::InterfaceInfo interface_info(const std::string& name, const std::string& min = "",
                                                 const std::string& max = "");

// The plugin a description names, created by pluginlib as the resource manager creates it; the
// loader lives as long as the instance.
class LoadedComponent {
public:
    explicit LoadedComponent(const hardware_interface::HardwareInfo& info)
        : loader_("hardware_interface", "hardware_interface::SystemInterface"),
          component_(loader_.createSharedInstance(plugin_name(info))) {}
    hardware_interface::SystemInterface& operator*() const { return *component_; }
    hardware_interface::SystemInterface* operator->() const { return component_.get(); }

private:
    pluginlib::ClassLoader<hardware_interface::SystemInterface> loader_;
    std::shared_ptr<hardware_interface::SystemInterface> component_;
};

class DrivenComponent {
public:
    explicit DrivenComponent(hardware_interface::SystemInterface& component) : component_(component) {}
    // on_init, with what the framework hands it.
    hardware_interface::CallbackReturn init(const hardware_interface::HardwareInfo& info);
    // The framework takes the interfaces once the component is initialised.
    void export_interfaces();
    std::size_t state_count() const { return states_.size(); }
    // By the interface's full name ("joint1/position"): Jazzy's framework exports them in no set order.
    double state(const std::string& name) const;
    void command(const std::string& name, double value);
    // The steps of its lifecycle the resource manager takes, and a read of its loop.
    hardware_interface::CallbackReturn configure();
    hardware_interface::CallbackReturn activate();
    hardware_interface::CallbackReturn deactivate();
    hardware_interface::return_type read();
    // A write of its loop, with the manager's period for the cycle.
    hardware_interface::return_type write(std::chrono::nanoseconds period);

private:
    hardware_interface::SystemInterface& component_;
#ifdef NQ_HARDWARE_OWNED_HANDLES
    std::vector<hardware_interface::StateInterface::ConstSharedPtr> states_;
    std::vector<hardware_interface::CommandInterface::SharedPtr> commands_;
#else
    std::vector<hardware_interface::StateInterface> states_;
    std::vector<hardware_interface::CommandInterface> commands_;
#endif
};

}  // namespace nq_hardware_test

#endif  // NQ_HARDWARE_TESTS_DRIVEN_COMPONENT_HPP
