/*
 * Stores a node's parameters, each as a value with its descriptor, in a map guarded by one mutex.
 * Both public declare calls meet in declare(), which settles the type, applies an override and
 * checks the first value. Later changes run through set_parameters_atomically(), which uses the
 * same type and range checks and writes only once the whole batch has passed. Overrides are fixed
 * at construction and are consulted only on declaration.
 */
#include "node_parameters.hpp"

#include <stdexcept>
#include <utility>

#include "rclcpp/exceptions.hpp"

namespace rclcpp
{
namespace node_interfaces
{
namespace
{
using rcl_interfaces::msg::ParameterDescriptor;

// Why a value of this type may not replace the parameter's, in rclcpp's words; "" when it may.
std::string type_refusal(
  const ParameterDescriptor & descriptor, const rclcpp::ParameterValue & value)
{
  const auto declared = static_cast<rclcpp::ParameterType>(descriptor.type);
  // An unset value also counts as a different type, so a statically typed parameter cannot be
  // cleared once it is declared.
  if (descriptor.dynamic_typing || declared == value.get_type()) {
    return "";
  }
  return "Wrong parameter type, parameter {" + descriptor.name + "} is of type {" +
         rclcpp::to_string(declared) + "}, setting it to {" + rclcpp::to_string(value.get_type()) +
         "} is not allowed.";
}

// Why the value lies outside the descriptor's range, in rclcpp's words; "" when inside. As
// in rclcpp, both ends are allowed whatever the step.
std::string range_refusal(
  const ParameterDescriptor & descriptor, const rclcpp::ParameterValue & value)
{
  // Ranges apply to integers only, and just the first entry of integer_range is used.
  if (descriptor.integer_range.empty() || value.get_type() != rclcpp::PARAMETER_INTEGER) {
    return "";
  }
  const auto & range = descriptor.integer_range.front();
  const int64_t v = value.get<rclcpp::PARAMETER_INTEGER>();
  if (v == range.from_value || v == range.to_value) {
    return "";
  }
  // Steps count from the lower end, and step 0 allows every value between the ends. For 0 to 10
  // with step 3, the values 0, 3, 6, 9 and 10 pass; 4 leaves remainder 1 and is refused.
  const bool inside =
    v > range.from_value && v < range.to_value &&
    (range.step == 0 || static_cast<uint64_t>(v - range.from_value) % range.step == 0);
  return inside ? "" : "Parameter {" + descriptor.name + "} doesn't comply with integer range.";
}
}  // namespace

NodeParameters::NodeParameters(std::map<std::string, rclcpp::ParameterValue> overrides)
: overrides_(std::move(overrides))
{
}

const rclcpp::ParameterValue & NodeParameters::declare_parameter(
  const std::string & name, const rclcpp::ParameterValue & default_value,
  const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor, bool ignore_override)
{
  // PARAMETER_NOT_SET tells declare() to take the type from the default value.
  return declare(name, PARAMETER_NOT_SET, default_value, parameter_descriptor, ignore_override);
}

const rclcpp::ParameterValue & NodeParameters::declare_parameter(
  const std::string & name, rclcpp::ParameterType type,
  const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor, bool ignore_override)
{
  if (type == PARAMETER_NOT_SET) {
    throw std::invalid_argument{
      "declare_parameter(): the provided parameter type cannot be rclcpp::PARAMETER_NOT_SET"};
  }
  if (parameter_descriptor.dynamic_typing) {
    throw std::invalid_argument{
      "declare_parameter(): cannot declare parameter of specific type and pass descriptor"
      "with `dynamic_typing=true`"};
  }
  // There is no default here. Without an override the parameter is declared but has no value, and
  // get_parameter(name) throws until one is set.
  return declare(name, type, rclcpp::ParameterValue{}, parameter_descriptor, ignore_override);
}

const rclcpp::ParameterValue & NodeParameters::declare(
  const std::string & name, rclcpp::ParameterType type,
  const rclcpp::ParameterValue & default_value, ParameterDescriptor descriptor,
  bool ignore_override)
{
  if (name.empty()) {
    throw exceptions::InvalidParametersException("parameter name must not be empty");
  }
  if (!descriptor.floating_point_range.empty()) {
    throw UnsupportedError("floating-point parameter ranges ('" + name + "')");
  }
  // Held from the duplicate check to the insertion, so two threads cannot both declare the name.
  // Every check comes before the insertion, so a failed declaration leaves no entry behind.
  std::lock_guard<std::mutex> lock(mutex_);
  if (parameters_.count(name)) {
    throw exceptions::ParameterAlreadyDeclaredException(
      "parameter '" + name + "' has already been declared");
  }
  descriptor.name = name;
  if (!descriptor.dynamic_typing) {
    if (type == PARAMETER_NOT_SET) {
      type = default_value.get_type();
    }
    // Reached with no type only when neither the caller nor the default value supplies one, which
    // static typing cannot accept.
    if (type == PARAMETER_NOT_SET) {
      throw exceptions::InvalidParameterTypeException(
        name, "cannot declare a statically typed parameter with an uninitialized value");
    }
    descriptor.type = static_cast<uint8_t>(type);
  } else {
    descriptor.type = PARAMETER_NOT_SET;
  }
  rclcpp::ParameterValue value = default_value;
  if (auto it = overrides_.find(name); !ignore_override && it != overrides_.end()) {
    // An override replaces the default before the checks, so it can make the declaration fail: a
    // string override for a parameter with default 5 throws InvalidParameterTypeException, unless
    // typing is dynamic.
    value = it->second;
  }
  // The first value passes the checks of any later set, the read-only flag aside.
  if (value.get_type() != PARAMETER_NOT_SET) {
    if (auto why = type_refusal(descriptor, value); !why.empty()) {
      throw exceptions::InvalidParameterTypeException(name, why);
    }
    if (auto why = range_refusal(descriptor, value); !why.empty()) {
      throw exceptions::InvalidParameterValueException(
        "parameter '" + name + "' could not be set: " + why);
    }
    // Changes something only for dynamic typing, where the descriptor follows the type of the
    // current value.
    descriptor.type = static_cast<uint8_t>(value.get_type());
  }
  auto & info = parameters_[name];
  info.value = value;
  info.descriptor = descriptor;
  // The reference points into the map. Other declarations do not move it, but later sets change
  // the value behind it and erasing the parameter ends it.
  return info.value;
}

bool NodeParameters::has_parameter(const std::string & name) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return parameters_.count(name) != 0;
}

std::vector<rcl_interfaces::msg::SetParametersResult> NodeParameters::set_parameters(
  const std::vector<rclcpp::Parameter> & parameters)
{
  std::vector<rcl_interfaces::msg::SetParametersResult> results;
  for (const auto & parameter : parameters) {
    // Each parameter is a batch of its own, so a refused one does not stop the rest. An undeclared
    // name still throws, with the earlier ones already applied. The mutex is taken inside the call
    // and must not be held here, as it is not recursive.
    results.push_back(set_parameters_atomically({parameter}));
  }
  return results;
}

rcl_interfaces::msg::SetParametersResult NodeParameters::set_parameters_atomically(
  const std::vector<rclcpp::Parameter> & parameters)
{
  // Works in three passes under one lock: names and read-only flags, then types and ranges, then
  // the writes. If the second of two values is out of range, the first keeps its old value too.
  std::lock_guard<std::mutex> lock(mutex_);
  rcl_interfaces::msg::SetParametersResult result;
  result.successful = false;
  for (const auto & parameter : parameters) {
    const std::string & name = parameter.get_name();
    if (name.empty()) {
      throw exceptions::InvalidParametersException("parameter name must not be empty");
    }
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
      // Undeclared and empty names throw, while a value that is not allowed comes back as an
      // unsuccessful result with a reason.
      throw exceptions::ParameterNotDeclaredException(
        "parameter '" + name + "' cannot be set because it was not declared");
    }
    if (it->second.descriptor.read_only) {
      result.reason = "parameter '" + name + "' cannot be set because it is read-only";
      return result;
    }
  }
  for (const auto & parameter : parameters) {
    const auto & descriptor = parameters_.at(parameter.get_name()).descriptor;
    const auto & value = parameter.get_parameter_value();
    // Overwritten for each parameter, so the reason is empty again when all of them pass.
    result.reason = type_refusal(descriptor, value);
    if (result.reason.empty()) {
      result.reason = range_refusal(descriptor, value);
    }
    if (!result.reason.empty()) {
      return result;
    }
  }
  for (const auto & parameter : parameters) {
    // Only a dynamically typed parameter gets here without a value: that undeclares it.
    if (parameter.get_type() == PARAMETER_NOT_SET) {
      parameters_.erase(parameter.get_name());
      continue;
    }
    auto & info = parameters_.at(parameter.get_name());
    info.value = parameter.get_parameter_value();
    // Keeps the descriptor in step with a dynamically typed parameter that has just changed type.
    info.descriptor.type = static_cast<uint8_t>(parameter.get_type());
  }
  result.successful = true;
  return result;
}

rclcpp::Parameter NodeParameters::get_parameter(const std::string & name) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    throw exceptions::ParameterNotDeclaredException(name);
  }
  // Only a statically typed parameter throws for a missing value; a dynamically typed one is
  // returned as unset.
  if (it->second.value.get_type() == PARAMETER_NOT_SET && !it->second.descriptor.dynamic_typing) {
    throw exceptions::ParameterUninitializedException(name);
  }
  return rclcpp::Parameter(name, it->second.value);
}

bool NodeParameters::get_parameter(const std::string & name, rclcpp::Parameter & parameter) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = parameters_.find(name);
  // Here an undeclared name and a missing value look the same: the result is false and the
  // caller's parameter is left untouched, so it can hold a fallback.
  if (it == parameters_.end() || it->second.value.get_type() == PARAMETER_NOT_SET) {
    return false;
  }
  parameter = rclcpp::Parameter(name, it->second.value);
  return true;
}

std::vector<rcl_interfaces::msg::ParameterDescriptor> NodeParameters::describe_parameters(
  const std::vector<std::string> & names) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<rcl_interfaces::msg::ParameterDescriptor> descriptors;
  for (const auto & name : names) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
      // One unknown name fails the whole request. Otherwise the descriptors are copies, in the
      // order of the names given.
      throw exceptions::ParameterNotDeclaredException(name);
    }
    descriptors.push_back(it->second.descriptor);
  }
  return descriptors;
}

}  // namespace node_interfaces
}  // namespace rclcpp
