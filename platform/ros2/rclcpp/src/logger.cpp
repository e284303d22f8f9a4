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
    rcutils_reset_error();
    throw rclcpp::exceptions::RCLError("Couldn't set logger level for '" + *name_ + "'");
  }
}

}  // namespace rclcpp
