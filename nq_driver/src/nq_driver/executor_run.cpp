#include "executor_run.h"

#include <chrono>
#include <thread>

#include "driver_context.h"

namespace {
// A cancel that reached the executor before its spin() began is lost: it is sent again.
constexpr auto kCancelAgain = std::chrono::milliseconds(10);
// How long the executor keeps serving after a stop ended goals, for their results.
constexpr auto kResultsInFlight = std::chrono::milliseconds(1000);
}  // namespace

ExecutorRun::ExecutorRun(rclcpp::Executor& executor, DriverContext& ctx)
    : executor_(executor),
      ctx_(ctx),
      on_pre_shutdown_(
          rclcpp::contexts::get_global_default_context()->add_pre_shutdown_callback([this] { end_and_wait(); })) {}

ExecutorRun::~ExecutorRun() {
    rclcpp::contexts::get_global_default_context()->remove_pre_shutdown_callback(on_pre_shutdown_);
}

void ExecutorRun::spin() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ending_) return;
        state_ = State::kSpinning;
    }
    struct MarkDone {
        ExecutorRun& run;
        ~MarkDone() {
            {
                std::lock_guard<std::mutex> lock(run.mutex_);
                run.state_ = State::kDone;
            }
            run.state_changed_.notify_all();
        }
    } mark_done{*this};
    executor_.spin();
}

void ExecutorRun::before_end(std::function<bool()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    before_end_ = std::move(work);
}

void ExecutorRun::run_before_end() {
    // A second caller waits until the first one's work is done.
    std::call_once(before_end_once_, [this] {
        std::function<bool()> work;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work = before_end_;
        }
        if (work && work()) std::this_thread::sleep_for(kResultsInFlight);
    });
}

void ExecutorRun::end() {
    ctx_.request_stop();
    run_before_end();
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    // No thread takes new work once it is cancelled; the waits in progress end.
    executor_.cancel();
    ctx_.reply_limits.drop();
}

void ExecutorRun::end_and_wait() {
    ctx_.request_stop();
    run_before_end();
    std::unique_lock<std::mutex> lock(mutex_);
    ending_ = true;
    while (state_ == State::kSpinning) {
        executor_.cancel();
        ctx_.reply_limits.drop();
        state_changed_.wait_for(lock, kCancelAgain);
    }
}
