/*
 * Steps a hardware component by hand through the calls a controller manager would make, so a test
 * needs no manager. The preprocessor picks one of two sets of definitions, for shared handles or
 * for handles held by value; the lifecycle and loop calls after them serve both. Exporting has to
 * follow init and come before any access by name, since state and command search only the handles
 * stored by the last export and throw when the name is not among them.
 */
#include "driven_component.hpp"

#include <chrono>
#include <limits>
#include <stdexcept>
#include <tuple>

#include <lifecycle_msgs/msg/state.hpp>

namespace nq_hardware_test {

using hardware_interface::CallbackReturn;
using hardware_interface::HardwareInfo;

#ifdef NQ_HARDWARE_OWNED_HANDLES
// The reference points into info, so it must not be used after info is gone.
const std::string& plugin_name(const HardwareInfo& info) { return info.hardware_plugin_name; }
void set_plugin_name(HardwareInfo& info, const std::string& name) { info.hardware_plugin_name = name; }

CallbackReturn DrivenComponent::init(const HardwareInfo& info) {
    // Only the description is filled in; the other parameters keep their defaults.
    hardware_interface::HardwareComponentInterfaceParams params;
    params.hardware_info = info;
    return component_.on_init(params);
}

void DrivenComponent::export_interfaces() {
    states_ = component_.on_export_state_interfaces();
    commands_ = component_.on_export_command_interfaces();
}

double DrivenComponent::state(const std::string& name) const {
    // An empty optional becomes NaN, which equals no number, so an equality check on a missing
    // value fails instead of matching a default such as 0.
    for (const auto& s : states_)
        if (s->get_name() == name) return s->get_optional<double>().value_or(std::numeric_limits<double>::quiet_NaN());
    throw std::out_of_range("no state interface " + name);
}

void DrivenComponent::command(const std::string& name, double value) {
    for (const auto& c : commands_)
        if (c->get_name() == name) {
            std::ignore = c->set_value(value);
            return;
        }
    throw std::out_of_range("no command interface " + name);
}
#else
const std::string& plugin_name(const HardwareInfo& info) { return info.hardware_class_type; }
void set_plugin_name(HardwareInfo& info, const std::string& name) { info.hardware_class_type = name; }

CallbackReturn DrivenComponent::init(const HardwareInfo& info) { return component_.on_init(info); }

void DrivenComponent::export_interfaces() {
    states_ = component_.export_state_interfaces();
    commands_ = component_.export_command_interfaces();
}

double DrivenComponent::state(const std::string& name) const {
    for (const auto& s : states_)
        if (s.get_name() == name) return s.get_value();
    throw std::out_of_range("no state interface " + name);
}

void DrivenComponent::command(const std::string& name, double value) {
    for (auto& c : commands_)
        if (c.get_name() == name) {
            c.set_value(value);
            return;
        }
    throw std::out_of_range("no command interface " + name);
}
#endif

// Each step is handed the state the component is leaving. Nothing here tracks the real state, so
// the caller must keep the order: configure, activate, deactivate.
CallbackReturn DrivenComponent::configure() {
    return component_.on_configure(
        rclcpp_lifecycle::State(lifecycle_msgs::msg::State::PRIMARY_STATE_UNCONFIGURED, "unconfigured"));
}

CallbackReturn DrivenComponent::activate() {
    return component_.on_activate(
        rclcpp_lifecycle::State(lifecycle_msgs::msg::State::PRIMARY_STATE_INACTIVE, "inactive"));
}

CallbackReturn DrivenComponent::deactivate() {
    return component_.on_deactivate(
        rclcpp_lifecycle::State(lifecycle_msgs::msg::State::PRIMARY_STATE_ACTIVE, "active"));
}

hardware_interface::return_type DrivenComponent::read() {
    // The time is zero and the period a fixed 5 ms, whatever time really passed between calls.
    return component_.read(rclcpp::Time(), rclcpp::Duration(std::chrono::milliseconds(5)));
}

hardware_interface::return_type DrivenComponent::write(std::chrono::nanoseconds period) {
    return component_.write(rclcpp::Time(), rclcpp::Duration(period));
}

hardware_interface::InterfaceInfo interface_info(const std::string& name, const std::string& min,
                                                 const std::string& max) {
    hardware_interface::InterfaceInfo out{};  // every member set: Jazzy's has a bool without a default
    out.name = name;
    out.min = min;
    out.max = max;
    out.data_type = "double";
    out.size = 1;
    return out;
}

}  // namespace nq_hardware_test
