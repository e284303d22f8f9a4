// A stop (SIGINT, SIGTERM) ends the library call in progress: the reply limits
// drop to nothing (see reply_limits.h), as soon as the stop is known.
#ifndef NQ_DRIVER_STOP_ENDS_WAITS_H
#define NQ_DRIVER_STOP_ENDS_WAITS_H

#include <condition_variable>
#include <mutex>
#include <thread>

#include <rclcpp/rclcpp.hpp>

struct DriverContext;

// For one run of the driver: ROS 2 shutting down drops the limits, so whatever still
// waits on the controller (a start-up query, the player) returns and the shutdown
// goes on. (The executor's end, which comes first, drops them for its callbacks: see
// executor_run.h.) The end of the run gives the limits back.
class ShutdownEndsReplyWaits {
public:
    explicit ShutdownEndsReplyWaits(DriverContext& ctx);
    ~ShutdownEndsReplyWaits();
    ShutdownEndsReplyWaits(const ShutdownEndsReplyWaits&) = delete;
    ShutdownEndsReplyWaits& operator=(const ShutdownEndsReplyWaits&) = delete;

private:
    DriverContext& ctx_;
    rclcpp::OnShutdownCallbackHandle on_shutdown_;
};

// While one lives, a stop drops the limits even before ROS 2 shuts down: for a
// connection start-up, which runs before the executor spins or on the state timer
// itself, so that nothing turns SIGINT's flag into a shutdown meanwhile. The reply
// wait in progress ends, and every later wait of the start-up sequence fails at
// once instead of sitting out a slow or silent controller's answers.
class StopEndsReplyWaits {
public:
    explicit StopEndsReplyWaits(DriverContext& ctx);
    ~StopEndsReplyWaits();
    StopEndsReplyWaits(const StopEndsReplyWaits&) = delete;
    StopEndsReplyWaits& operator=(const StopEndsReplyWaits&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread watch_;
};

#endif  // NQ_DRIVER_STOP_ENDS_WAITS_H
