/*
 * Represents durations and points in time as one signed 64-bit nanosecond count, so arithmetic and
 * comparison are plain integer operations. A Time also carries its clock type; subtracting two
 * Times gives a Duration, and shifting a Time by a Duration gives another Time. Clock produces
 * Time values, and conversions to and from the builtin_interfaces messages connect both types to
 * message fields.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_TIME_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_TIME_HPP
#include <chrono>
#include <cstdint>
#include <memory>

#include <builtin_interfaces/msg/duration.hpp>
#include <builtin_interfaces/msg/time.hpp>

#include "rcl/time.h"
#include "rclcpp/macros.hpp"

namespace rclcpp
{

class Duration
{
public:
  Duration(int32_t seconds, uint32_t nanoseconds);
  explicit Duration(std::chrono::nanoseconds nanoseconds) : ns_(nanoseconds.count()) {}
  // Implicit, so a chrono value such as 500ms can be passed where a Duration is expected. Units
  // finer than a nanosecond are truncated toward zero.
  template<class Rep, class Period>
  Duration(const std::chrono::duration<Rep, Period> & duration)  // NOLINT
  : Duration(std::chrono::duration_cast<std::chrono::nanoseconds>(duration))
  {
  }
  Duration(const builtin_interfaces::msg::Duration & duration_msg);  // NOLINT

  static Duration from_seconds(double seconds);
  static Duration from_nanoseconds(int64_t nanoseconds)
  {
    return Duration(std::chrono::nanoseconds(nanoseconds));
  }

  operator builtin_interfaces::msg::Duration() const;
  int64_t nanoseconds() const { return ns_; }
  double seconds() const { return static_cast<double>(ns_) * 1e-9; }
  template<class DurationT>
  DurationT to_chrono() const
  {
    // An integral target truncates toward zero: 1500000000 ns becomes 1 in std::chrono::seconds.
    return std::chrono::duration_cast<DurationT>(std::chrono::nanoseconds(ns_));
  }

  Duration operator+(const Duration & rhs) const { return from_nanoseconds(ns_ + rhs.ns_); }
  Duration operator-(const Duration & rhs) const { return from_nanoseconds(ns_ - rhs.ns_); }
  // Compares ns_, the sole member; defaulting it also supplies operator==.
  auto operator<=>(const Duration & rhs) const = default;

private:
  int64_t ns_ = 0;
};

class Time
{
public:
  Time(int32_t seconds, uint32_t nanoseconds, rcl_clock_type_t clock_type = RCL_SYSTEM_TIME);
  explicit Time(int64_t nanoseconds = 0, rcl_clock_type_t clock_type = RCL_SYSTEM_TIME)
  : ns_(nanoseconds), clock_type_(clock_type)
  {
  }
  // Defaults to ROS time, unlike the two numeric constructors, which default to system time.
  Time(
    const builtin_interfaces::msg::Time & time_msg,
    rcl_clock_type_t clock_type = RCL_ROS_TIME);  // NOLINT

  operator builtin_interfaces::msg::Time() const;
  int64_t nanoseconds() const { return ns_; }
  // A double holds 53 significant bits, so large counts lose their low digits: near 1.7e18 ns
  // neighbouring values are 256 ns apart. Use nanoseconds() for exact work.
  double seconds() const { return static_cast<double>(ns_) * 1e-9; }
  rcl_clock_type_t get_clock_type() const { return clock_type_; }

  Duration operator-(const Time & rhs) const { return Duration::from_nanoseconds(ns_ - rhs.ns_); }
  // The result keeps this Time's clock type, since a Duration has none.
  Time operator+(const Duration & rhs) const { return Time(ns_ + rhs.nanoseconds(), clock_type_); }
  Time operator-(const Duration & rhs) const { return Time(ns_ - rhs.nanoseconds(), clock_type_); }
  bool operator==(const Time & rhs) const { return ns_ == rhs.ns_; }
  bool operator<(const Time & rhs) const { return ns_ < rhs.ns_; }
  bool operator<=(const Time & rhs) const { return ns_ <= rhs.ns_; }
  bool operator>(const Time & rhs) const { return ns_ > rhs.ns_; }
  bool operator>=(const Time & rhs) const { return ns_ >= rhs.ns_; }

private:
  int64_t ns_;
  rcl_clock_type_t clock_type_;
};

// ROS time without a simulated clock is the system time; steady time is monotonic.
class Clock
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(Clock)
  explicit Clock(rcl_clock_type_t clock_type = RCL_SYSTEM_TIME) : type_(clock_type) {}
  Time now() const;
  rcl_clock_type_t get_clock_type() const { return type_; }

private:
  rcl_clock_type_t type_;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_TIME_HPP
