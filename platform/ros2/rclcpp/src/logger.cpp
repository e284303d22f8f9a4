#include "rclcpp/logger.hpp"

#include <rcutils/error_handling.h>
#include <rcutils/logging.h>

#include "rclcpp/exceptions.hpp"

namespace rclcpp
{

Logger get_logger(const std::string & name) { return Logger(name); }

void Logger::set_level(Level level)
{
  if (rcutils_logging_set_logger_level(name_->c_str(), static_cast<int>(level)) != RCUTILS_RET_OK) {
    // rcutils set the error: rclcpp throws it with its own prefix.
    rclcpp::exceptions::throw_from_rcl_error(
      RCL_RET_ERROR, "Couldn't set logger level", rcutils_get_error_state(), rcutils_reset_error);
  }
}

}  // namespace rclcpp
