// An executor spinning on a thread of its own, stopped before its context goes: an action
// client or server run by an executor after its context was shut down throws from the
// spinning thread, which ends the test process.
#ifndef NQ_DRIVER_TESTS_SPINNING_THREAD_H
#define NQ_DRIVER_TESTS_SPINNING_THREAD_H

#include <atomic>
#include <chrono>
#include <thread>

#include <rclcpp/rclcpp.hpp>

class SpinningThread {
public:
    explicit SpinningThread(rclcpp::Executor& executor)
        : executor_(executor), thread_([this] {
              executor_.spin();
              done_ = true;
          }) {}
    ~SpinningThread() {
        // A cancel that came before spin() began is lost: it is sent until the spin ended.
        while (!done_) {
            executor_.cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        thread_.join();
    }
    SpinningThread(const SpinningThread&) = delete;
    SpinningThread& operator=(const SpinningThread&) = delete;

private:
    rclcpp::Executor& executor_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

#endif  // NQ_DRIVER_TESTS_SPINNING_THREAD_H
