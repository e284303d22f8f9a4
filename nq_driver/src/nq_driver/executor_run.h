// One spin of the driver's executor, and how it ends. The executor stops, with every
// one of its threads, before the ROS 2 context shuts down: rclcpp_action's server
// throws from an executor thread that runs it after the context went invalid, and a
// throw there ends the process.
#ifndef NQ_DRIVER_EXECUTOR_RUN_H
#define NQ_DRIVER_EXECUTOR_RUN_H

#include <condition_variable>
#include <functional>
#include <mutex>

#include <rclcpp/rclcpp.hpp>

struct DriverContext;

class ExecutorRun {
public:
    // The end of the run is a stop of ctx: its waits (a reconnection, a device's time, a
    // reply of the controller) end, so the callbacks in progress return.
    ExecutorRun(rclcpp::Executor& executor, DriverContext& ctx);
    ~ExecutorRun();
    ExecutorRun(const ExecutorRun&) = delete;
    ExecutorRun& operator=(const ExecutorRun&) = delete;

    // Work that finishes while the executor still serves, before it stops (goals
    // sending their results). Set once, before spin(). When it returns true, the
    // executor serves a while longer: the results it sent get to their clients (a
    // reliable reply is resent while its writer lives) and late result requests are
    // answered.
    void before_end(std::function<bool()> work);

    // Spins until end() or a shutdown of ROS 2; returns at once when either came first.
    void spin();

    // From an executor callback: the spin ends once the callbacks in progress return.
    // They are cancelled before the waits in progress end, so a callback that returns
    // (a blocking move) lets no queued message start another command.
    void end();

private:
    // ROS 2 shutting down, on any thread but the executor's: returns once the spin has.
    void end_and_wait();
    void run_before_end();

    enum class State { kStarting, kSpinning, kDone };

    rclcpp::Executor& executor_;
    DriverContext& ctx_;
    std::function<bool()> before_end_;
    std::once_flag before_end_once_;
    std::mutex mutex_;
    std::condition_variable state_changed_;
    State state_ = State::kStarting;
    bool ending_ = false;
    rclcpp::PreShutdownCallbackHandle on_pre_shutdown_;
};

#endif  // NQ_DRIVER_EXECUTOR_RUN_H
