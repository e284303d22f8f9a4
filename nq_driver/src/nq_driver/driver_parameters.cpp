/*
 * Declares the driver's integer parameters from table entries and words their limits. The same
 * text serves as the descriptor's constraint and in the refusal, so both agree. A value that
 * rclcpp rejects ends as one ParameterRefused naming the parameter, the value given and what is
 * allowed.
 */
#include "driver_parameters.h"

namespace {

// The value as given, with its type when it is not an integer ("abc (string)").
std::string given_value(rclcpp::Node& node, const char* name) {
    // Reads the overrides because a failed declaration leaves no declared parameter to ask.
    const auto& overrides = node.get_node_parameters_interface()->get_parameter_overrides();
    const auto it = overrides.find(name);
    if (it == overrides.end()) return "?";
    const rclcpp::ParameterValue& value = it->second;
    std::string text = rclcpp::to_string(value);
    if (value.get_type() != rclcpp::PARAMETER_INTEGER) text += " (" + rclcpp::to_string(value.get_type()) + ")";
    return text;
}

}  // namespace

std::string allowed_values(const IntegerParameter& p) {
    const std::string from = std::to_string(p.from);
    const std::string to = std::to_string(p.to);
    // rclcpp counts steps from the lower bound, so this wording holds only while from is itself a
    // multiple of step. Without a step, 6 to 7 reads "6 or 7".
    if (p.step > 1) return "a multiple of " + std::to_string(p.step) + " from " + from + " to " + to + p.unit;
    if (p.to == p.from + 1) return from + " or " + to + p.unit;
    return "an integer from " + from + " to " + to + p.unit;
}

rcl_interfaces::msg::ParameterDescriptor read_only(const std::string& description) {
    rcl_interfaces::msg::ParameterDescriptor descriptor;
    descriptor.description = description;
    // A start-up override still applies; setting the parameter later is refused.
    descriptor.read_only = true;
    return descriptor;
}

int32_t declare_integer(rclcpp::Node& node, const IntegerParameter& p) {
    auto descriptor = read_only(p.description);
    descriptor.additional_constraints = allowed_values(p);
    rcl_interfaces::msg::IntegerRange range;
    range.from_value = p.from;
    range.to_value = p.to;
    range.step = p.step;
    descriptor.integer_range.push_back(range);
    // Out-of-range values and wrong types raise different exceptions; both handlers are empty so
    // that either falls through to the one throw below.
    try {
        // Every range lies within int32.
        return static_cast<int32_t>(node.declare_parameter<int64_t>(p.name, p.default_value, descriptor));
    } catch (const rclcpp::exceptions::InvalidParameterValueException&) {
    } catch (const rclcpp::exceptions::InvalidParameterTypeException&) {
    }
    throw ParameterRefused(std::string(p.name) + ":=" + given_value(node, p.name) +
                           " is refused: " + allowed_values(p));
}
