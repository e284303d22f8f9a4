/*
 * Keeps the schedule of a periodic timer on the steady clock. ready reports that a call is due,
 * take claims it and moves the deadline, and finished allows the next one. These three and
 * next_deadline take no lock themselves, unlike the other methods, which hold the graph mutex.
 */
#include "rclcpp/timer.hpp"

namespace rclcpp
{

TimerBase::TimerBase(std::chrono::nanoseconds period)
: period_(period), next_call_(std::chrono::steady_clock::now() + period)
{
}

void TimerBase::cancel()
{
  detail::GraphLock lock(detail::graph_mutex());
  canceled_ = true;
}

bool TimerBase::is_canceled()
{
  detail::GraphLock lock(detail::graph_mutex());
  return canceled_;
}

void TimerBase::reset()
{
  {
    detail::GraphLock lock(detail::graph_mutex());
    canceled_ = false;
    next_call_ = std::chrono::steady_clock::now() + period_;
  }
  // Wakes waiters, since the new deadline may differ from the one they sleep on.
  detail::graph_cv().notify_all();
}

std::chrono::nanoseconds TimerBase::time_until_trigger()
{
  detail::GraphLock lock(detail::graph_mutex());
  if (canceled_) {
    return std::chrono::nanoseconds::max();
  }
  return next_call_ - std::chrono::steady_clock::now();
}

bool TimerBase::ready(detail::SteadyTime now, detail::ReadyRank & rank) const
{
  if (canceled_ || running_ || now < next_call_) {
    return false;
  }
  rank = detail::ReadyRank{0, next_call_.time_since_epoch().count()};
  return true;
}

std::function<void()> TimerBase::take(detail::SteadyTime now)
{
  running_ = true;
  // A zero period is due again at once; it must not reach the division below.
  if (period_ <= std::chrono::nanoseconds::zero()) {
    next_call_ = now;
  } else {
    // With period 10, deadline 100 and now 135, this gives 110, then 110 + 10 * (25 / 10 + 1) =
    // 140.
    next_call_ += period_;
    if (next_call_ <= now) {
      // Skip the periods missed while the executor was busy; keep the original phase.
      next_call_ += period_ * ((now - next_call_) / period_ + 1);
    }
  }
  // Captures a bare this, so the timer must outlive the returned function.
  return [this]() { execute_callback(); };
}

void TimerBase::finished() { running_ = false; }

bool TimerBase::next_deadline(detail::SteadyTime & when) const
{
  if (canceled_ || running_) {
    return false;
  }
  when = next_call_;
  return true;
}

}  // namespace rclcpp
