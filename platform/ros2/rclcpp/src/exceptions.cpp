/*
 * Turns rcl return codes and rcl's error state into C++ exceptions. Callers enter through
 * throw_from_rcl_error, or through throw_rcl_failure, which first puts its own text into the error
 * state. Both end in a switch that picks the exception type, and each type carries the same
 * RCLErrorBase details beside its standard base class.
 */
#include "rclcpp/exceptions.hpp"

#include <cstring>

#include "rclcpp/detail/rcl_failure.hpp"

namespace rclcpp
{
namespace exceptions
{

void throw_from_rcl_error(
  rcl_ret_t ret, const std::string & prefix, const rcl_error_state_t * error_state,
  reset_error_function_t reset_error)
{
  if (ret == RCL_RET_OK) {
    throw std::invalid_argument("ret is RCL_RET_OK");
  }
  if (!error_state) {
    error_state = rcl_get_error_state();
  }
  // Still null when neither the caller nor rcl holds an error, so there would be no message to
  // copy.
  if (!error_state) {
    throw std::runtime_error("rcl error state is not set");
  }
  // The separator is added only to a real prefix: "failed" becomes "failed: ", while an empty one
  // stays empty.
  const std::string formatted_prefix = prefix.empty() ? prefix : prefix + ": ";
  // Copies the texts out first, because reset_error may wipe the state that error_state points to.
  RCLErrorBase base_exc(ret, error_state);
  if (reset_error) {
    reset_error();
  }
  switch (ret) {
    case RCL_RET_BAD_ALLOC:
      // An allocation failure carries no prefix; its constructor takes none.
      throw RCLBadAlloc(base_exc);
    case RCL_RET_INVALID_ARGUMENT:
      throw RCLInvalidArgument(base_exc, formatted_prefix);
    case RCL_RET_INVALID_ROS_ARGS:
      throw RCLInvalidROSArgsError(base_exc, formatted_prefix);
    default:
      throw RCLError(base_exc, formatted_prefix);
  }
}

// Needs a non-null error_state. The formatted text comes from rcl's current error, so build this
// before that error is reset.
RCLErrorBase::RCLErrorBase(rcl_ret_t ret, const rcl_error_state_t * error_state)
: ret(ret),
  message(error_state->message),
  file(error_state->file),
  line(error_state->line_number),
  formatted_message(rcl_get_error_string().str)
{
}

RCLError::RCLError(rcl_ret_t ret, const rcl_error_state_t * error_state, const std::string & prefix)
: RCLError(RCLErrorBase(ret, error_state), prefix)
{
}

// The prefix is joined as it stands; a caller that wants ": " between the parts must include it.
RCLError::RCLError(const RCLErrorBase & base_exc, const std::string & prefix)
: RCLErrorBase(base_exc), std::runtime_error(prefix + base_exc.formatted_message)
{
}

RCLBadAlloc::RCLBadAlloc(rcl_ret_t ret, const rcl_error_state_t * error_state)
: RCLBadAlloc(RCLErrorBase(ret, error_state))
{
}

RCLBadAlloc::RCLBadAlloc(const RCLErrorBase & base_exc) : RCLErrorBase(base_exc) {}

RCLInvalidArgument::RCLInvalidArgument(
  rcl_ret_t ret, const rcl_error_state_t * error_state, const std::string & prefix)
: RCLInvalidArgument(RCLErrorBase(ret, error_state), prefix)
{
}

RCLInvalidArgument::RCLInvalidArgument(const RCLErrorBase & base_exc, const std::string & prefix)
: RCLErrorBase(base_exc), std::invalid_argument(prefix + base_exc.formatted_message)
{
}

RCLInvalidROSArgsError::RCLInvalidROSArgsError(
  rcl_ret_t ret, const rcl_error_state_t * error_state, const std::string & prefix)
: RCLInvalidROSArgsError(RCLErrorBase(ret, error_state), prefix)
{
}

RCLInvalidROSArgsError::RCLInvalidROSArgsError(
  const RCLErrorBase & base_exc, const std::string & prefix)
: RCLErrorBase(base_exc), std::runtime_error(prefix + base_exc.formatted_message)
{
}

}  // namespace exceptions

namespace detail
{

void throw_rcl_failure(
  rcl_ret_t ret, const std::string & prefix, const std::string & rcl_message, const char * file,
  std::size_t line)
{
  // Keeps the part after the last slash, so "/ws/src/node.cpp" is reported as "node.cpp".
  const char * slash = std::strrchr(file, '/');
  rcl_reset_error();  // rcutils would warn of an error set over another
  rcl_set_error_state(rcl_message.c_str(), slash ? slash + 1 : file, line);
  exceptions::throw_from_rcl_error(ret, prefix);
}

}  // namespace detail
}  // namespace rclcpp
