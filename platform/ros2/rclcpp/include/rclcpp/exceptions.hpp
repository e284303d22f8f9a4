#ifndef NQ_PLATFORM_ROS2_RCLCPP_EXCEPTIONS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_EXCEPTIONS_HPP
// The rclcpp exception types the stand-in raises, with rclcpp's texts.
#include <stdexcept>
#include <string>
#include <vector>

namespace rclcpp
{
namespace exceptions
{

// What every failure of the layer below rclcpp (rcl in a real build) is. As in rclcpp, the
// kinds below share only this base: a handler of RCLError does not see the other two.
class RCLErrorBase
{
public:
  virtual ~RCLErrorBase() = default;
};

class RCLError : public RCLErrorBase, public std::runtime_error
{
public:
  explicit RCLError(const std::string & message) : std::runtime_error(message) {}
};

class RCLInvalidArgument : public RCLErrorBase, public std::invalid_argument
{
public:
  explicit RCLInvalidArgument(const std::string & message) : std::invalid_argument(message) {}
};

class RCLInvalidROSArgsError : public RCLErrorBase, public std::runtime_error
{
public:
  explicit RCLInvalidROSArgsError(const std::string & message) : std::runtime_error(message) {}
};

class UnknownROSArgsError : public std::runtime_error
{
public:
  explicit UnknownROSArgsError(std::vector<std::string> && unknown_ros_args_in)
  : std::runtime_error("found unknown ROS arguments: '" + join(unknown_ros_args_in) + "'"),
    unknown_ros_args(unknown_ros_args_in)
  {
  }

  const std::vector<std::string> unknown_ros_args;

private:
  static std::string join(const std::vector<std::string> & args)
  {
    std::string list;
    for (const auto & a : args) {
      list += (list.empty() ? "" : "', '") + a;
    }
    return list;
  }
};

class NameValidationError : public std::invalid_argument
{
public:
  NameValidationError(const std::string & kind, const std::string & name, const std::string & why)
  : std::invalid_argument("Invalid " + kind + ": " + why + ":\n  '" + name + "'")
  {
  }
};

class InvalidNodeNameError : public NameValidationError
{
public:
  InvalidNodeNameError(const std::string & name, const std::string & why)
  : NameValidationError("node name", name, why)
  {
  }
};

class InvalidNamespaceError : public NameValidationError
{
public:
  InvalidNamespaceError(const std::string & name, const std::string & why)
  : NameValidationError("namespace", name, why)
  {
  }
};

class InvalidTopicNameError : public NameValidationError
{
public:
  InvalidTopicNameError(const std::string & name, const std::string & why)
  : NameValidationError("topic name", name, why)
  {
  }
};

class InvalidServiceNameError : public NameValidationError
{
public:
  InvalidServiceNameError(const std::string & name, const std::string & why)
  : NameValidationError("service name", name, why)
  {
  }
};

class InvalidParametersException : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

class InvalidParameterValueException : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

class InvalidParameterTypeException : public std::runtime_error
{
public:
  InvalidParameterTypeException(const std::string & name, const std::string message)
  : std::runtime_error("parameter '" + name + "' has invalid type: " + message)
  {
  }
};

class UninitializedStaticallyTypedParameterException : public std::runtime_error
{
public:
  explicit UninitializedStaticallyTypedParameterException(const std::string & name)
  : std::runtime_error("Statically typed parameter '" + name + "' must be initialized.")
  {
  }
};

class ParameterAlreadyDeclaredException : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

class ParameterNotDeclaredException : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

class ParameterUninitializedException : public std::runtime_error
{
public:
  explicit ParameterUninitializedException(const std::string & name)
  : std::runtime_error("parameter '" + name + "' is not initialized")
  {
  }
};

}  // namespace exceptions

// What the stand-in deliberately does not implement: refused at run time, never ignored.
class UnsupportedError : public std::logic_error
{
public:
  explicit UnsupportedError(const std::string & what)
  : std::logic_error("not supported by the in-process rclcpp stand-in: " + what)
  {
  }
};

class ContextAlreadyInitialized : public std::runtime_error
{
public:
  ContextAlreadyInitialized() : std::runtime_error("context is already initialized") {}
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_EXCEPTIONS_HPP
