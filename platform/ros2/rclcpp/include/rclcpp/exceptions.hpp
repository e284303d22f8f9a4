/*
 * Defines the exceptions for failures reported by rcl and for bad names, parameters, arguments and
 * contexts. The rcl kinds pair RCLErrorBase, which carries the return code and error details, with
 * a standard exception, so a handler can catch either side. The other kinds derive from standard
 * exceptions alone, and several build their text in the constructor from the offending name. A
 * handler of std::invalid_argument sees both rcl's invalid-argument kind and the name errors.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_EXCEPTIONS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_EXCEPTIONS_HPP
// The rclcpp exception types the stand-in raises, with rclcpp's texts.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "rcl/error_handling.h"
#include "rcl/types.h"

namespace rclcpp
{
namespace exceptions
{

// A plain function pointer, so a lambda with captures does not fit.
typedef void (*reset_error_function_t)();

// Throws the exception that matches ret (RCLBadAlloc, RCLInvalidArgument, RCLInvalidROSArgsError,
// else RCLError), made from error_state (rcl's current one when null), after reset_error;
// std::invalid_argument for RCL_RET_OK.
[[noreturn]] void throw_from_rcl_error(
  rcl_ret_t ret, const std::string & prefix = "", const rcl_error_state_t * error_state = nullptr,
  reset_error_function_t reset_error = rcl_reset_error);

// What every failure of the layer below rclcpp (rcl) is. As in rclcpp, the kinds below share only
// this base: a handler of RCLError does not see the others. formatted_message is rcl's current
// error text when the base is made ("message, at file:line").
class RCLErrorBase
{
public:
  RCLErrorBase(rcl_ret_t ret, const rcl_error_state_t * error_state);
  // The virtual destructor makes the base polymorphic, so a handler holding only an RCLErrorBase,
  // which has no what(), can dynamic_cast to std::exception.
  virtual ~RCLErrorBase() {}

  rcl_ret_t ret;
  // The texts are held as strings, not as pointers into rcl's error state, so they stay valid
  // after that state is reset.
  std::string message;
  std::string file;
  size_t line;
  std::string formatted_message;
};

class RCLError : public RCLErrorBase, public std::runtime_error
{
public:
  RCLError(rcl_ret_t ret, const rcl_error_state_t * error_state, const std::string & prefix);
  RCLError(const RCLErrorBase & base_exc, const std::string & prefix);
};

// std::bad_alloc takes no message in standard C++, so these constructors have no prefix; the
// details are in the fields of RCLErrorBase.
class RCLBadAlloc : public RCLErrorBase, public std::bad_alloc
{
public:
  RCLBadAlloc(rcl_ret_t ret, const rcl_error_state_t * error_state);
  explicit RCLBadAlloc(const RCLErrorBase & base_exc);
};

class RCLInvalidArgument : public RCLErrorBase, public std::invalid_argument
{
public:
  RCLInvalidArgument(
    rcl_ret_t ret, const rcl_error_state_t * error_state, const std::string & prefix);
  RCLInvalidArgument(const RCLErrorBase & base_exc, const std::string & prefix);
};

class RCLInvalidROSArgsError : public RCLErrorBase, public std::runtime_error
{
public:
  RCLInvalidROSArgsError(
    rcl_ret_t ret, const rcl_error_state_t * error_state, const std::string & prefix);
  RCLInvalidROSArgsError(const RCLErrorBase & base_exc, const std::string & prefix);
};

class UnknownROSArgsError : public std::runtime_error
{
public:
  // The named parameter is an lvalue although its type is an rvalue reference, so the list is
  // copied into the member and the caller's vector keeps its contents.
  explicit UnknownROSArgsError(std::vector<std::string> && unknown_ros_args_in)
  : std::runtime_error("found unknown ROS arguments: '" + join(unknown_ros_args_in) + "'"),
    unknown_ros_args(unknown_ros_args_in)
  {
  }

  const std::vector<std::string> unknown_ros_args;

private:
  // Static because it runs while the base is being built, before the object's own members exist.
  // With -a and -b the loop gives -a', '-b and the constructor adds the outer quotes, for '-a',
  // '-b' in the message.
  static std::string join(const std::vector<std::string> & args)
  {
    std::string list;
    for (const auto & a : args) {
      list += (list.empty() ? "" : "', '") + a;
    }
    return list;
  }
};

// Builds the shared text for rejected names: kind "node name", name "a b" and why "bad character"
// give "Invalid node name: bad character:", a line break, then 'a b' in quotes, indented by two
// spaces.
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

// Inherits the constructors of std::runtime_error, so the thrower supplies the whole text and
// nothing is added to it.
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
  // Name "rate" and message "expected integer" give "parameter 'rate' has invalid type: expected
  // integer".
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
  // This is a std::logic_error, so a handler of std::runtime_error, which catches the parameter
  // errors above, lets it through.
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
