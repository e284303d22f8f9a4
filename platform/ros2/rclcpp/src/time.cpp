/*
 * Converts times and durations between a single signed 64-bit nanosecond count and the
 * seconds-plus-nanoseconds form of ROS messages, and reads the system clocks. The message
 * constructors delegate to the numeric ones, and both conversions back go through to_msg.
 */
#include "rclcpp/time.hpp"

#include <cmath>
#include <stdexcept>

namespace rclcpp
{
namespace
{
constexpr int64_t kNsPerSecond = 1000000000LL;

template<typename MsgT>
MsgT to_msg(int64_t ns)
{
  MsgT msg;
  int64_t sec = ns / kNsPerSecond;
  int64_t nsec = ns % kNsPerSecond;
  // Division truncates toward zero, but nanosec is unsigned, so a negative remainder borrows one
  // second: -1500000000 ns splits into -1 and -500000000, then becomes -2 s and 500000000 ns.
  if (nsec < 0) {
    nsec += kNsPerSecond;
    --sec;
  }
  msg.sec = static_cast<int32_t>(sec);
  msg.nanosec = static_cast<uint32_t>(nsec);
  return msg;
}
}  // namespace

Duration::Duration(int32_t seconds, uint32_t nanoseconds)
: ns_(seconds * kNsPerSecond + nanoseconds)
{
}

Duration::Duration(const builtin_interfaces::msg::Duration & duration_msg)
: Duration(duration_msg.sec, duration_msg.nanosec)
{
}

Duration Duration::from_seconds(double seconds)
{
  // Rounds to the nearest nanosecond; a plain cast would cut off products that land just below a
  // whole number.
  return from_nanoseconds(static_cast<int64_t>(std::llround(seconds * 1e9)));
}

Duration::operator builtin_interfaces::msg::Duration() const
{
  return to_msg<builtin_interfaces::msg::Duration>(ns_);
}

Time::Time(int32_t seconds, uint32_t nanoseconds, rcl_clock_type_t clock_type)
: ns_(seconds * kNsPerSecond + nanoseconds), clock_type_(clock_type)
{
  if (seconds < 0) {
    throw std::runtime_error("cannot store a negative time point in rclcpp::Time");
  }
}

Time::Time(const builtin_interfaces::msg::Time & time_msg, rcl_clock_type_t clock_type)
: Time(time_msg.sec, time_msg.nanosec, clock_type)
{
}

Time::operator builtin_interfaces::msg::Time() const
{
  return to_msg<builtin_interfaces::msg::Time>(ns_);
}

Time Clock::now() const
{
  // Every clock type other than steady reads the system clock.
  const auto since_epoch = type_ == RCL_STEADY_TIME
                             ? std::chrono::steady_clock::now().time_since_epoch()
                             : std::chrono::system_clock::now().time_since_epoch();
  return Time(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count(), type_);
}

}  // namespace rclcpp
