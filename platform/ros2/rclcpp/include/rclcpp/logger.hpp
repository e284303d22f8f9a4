/*
 * Hands out copyable handles to a logger name: get_logger() makes one, get_child() derives a
 * dotted one from it, and copies share one immutable string instead of duplicating it.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_LOGGER_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_LOGGER_HPP
#include <memory>
#include <string>

namespace rclcpp
{

// A named logger; output goes through rcutils, as in ROS 2.
class Logger
{
public:
  enum class Level { Unset = 0, Debug = 10, Info = 20, Warn = 30, Error = 40, Fatal = 50 };

  const char * get_name() const { return name_->c_str(); }
  // On a logger named "base", get_child("io") gives "base.io".
  Logger get_child(const std::string & suffix) const { return Logger(*name_ + "." + suffix); }
  void set_level(Level level);

private:
  friend Logger get_logger(const std::string & name);
  explicit Logger(const std::string & name) : name_(std::make_shared<const std::string>(name)) {}
  std::shared_ptr<const std::string> name_;
};

Logger get_logger(const std::string & name);

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_LOGGER_HPP
