/*
 * Wraps a user functor as a periodic timer that takes part in the graph as an entity. TimerBase
 * holds the period and scheduling state and overrides the entity hooks, while GenericTimer
 * supplies execute_callback for the stored functor. WallTimer adds only the smart pointer
 * definitions.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_TIMER_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_TIMER_HPP
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "rclcpp/detail/graph.hpp"
#include "rclcpp/macros.hpp"

namespace rclcpp
{

// A steady-clock timer run by the executor. Missed periods are skipped, so the phase stays
// that of the start; a timer is never run twice at the same time.
class TimerBase : public detail::Entity
{
public:
  using SharedPtr = std::shared_ptr<TimerBase>;
  using WeakPtr = std::weak_ptr<TimerBase>;

  explicit TimerBase(std::chrono::nanoseconds period);

  void cancel();
  bool is_canceled();
  void reset();
  std::chrono::nanoseconds time_until_trigger();
  bool is_steady() { return true; }

  virtual void execute_callback() = 0;

  bool ready(detail::SteadyTime now, detail::ReadyRank & rank) const override;
  std::function<void()> take(detail::SteadyTime now) override;
  void finished() override;
  bool next_deadline(detail::SteadyTime & when) const override;

private:
  const std::chrono::nanoseconds period_;
  detail::SteadyTime next_call_;
  bool canceled_ = false;
  bool running_ = false;
};

template<typename FunctorT>
class GenericTimer : public TimerBase
{
public:
  // FunctorT is fixed by the class, so it is not deduced here: a plain type accepts an rvalue and
  // is moved in, while an lvalue reference type makes callback_ refer to the caller's object,
  // which must then outlive the timer.
  GenericTimer(std::chrono::nanoseconds period, FunctorT && callback)
  : TimerBase(period), callback_(std::forward<FunctorT>(callback))
  {
    static_assert(
      std::is_invocable_v<FunctorT &> || std::is_invocable_v<FunctorT &, TimerBase &>,
      "timer callbacks take no argument or a TimerBase &");
  }

  void execute_callback() override
  {
    // A functor callable both ways is called without the timer.
    if constexpr (std::is_invocable_v<FunctorT &>) {
      callback_();
    } else {
      // Passing the timer lets the callback cancel or reset it without capturing a pointer to it.
      callback_(*this);
    }
  }

private:
  FunctorT callback_;
};

template<typename FunctorT>
class WallTimer : public GenericTimer<FunctorT>
{
public:
  RCLCPP_SMART_PTR_DEFINITIONS(WallTimer)
  WallTimer(std::chrono::nanoseconds period, FunctorT && callback)
  : GenericTimer<FunctorT>(period, std::forward<FunctorT>(callback))
  {
  }
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_TIMER_HPP
