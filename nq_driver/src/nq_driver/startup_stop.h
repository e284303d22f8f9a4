// A stop (SIGINT, SIGTERM) during a connection start-up.
#ifndef NQ_DRIVER_STARTUP_STOP_H
#define NQ_DRIVER_STARTUP_STOP_H

#include <condition_variable>
#include <mutex>
#include <thread>

// While one lives, a stop cuts the library's reply time limit to nothing: the
// reply wait in progress ends (the library's waits follow the limit), and every
// later wait of the start-up sequence fails at once instead of sitting out a
// slow or silent controller's answers.
// The driver ends after a stop, so the limit is never needed again.
struct DriverContext;

class StopEndsReplyWaits {
public:
    explicit StopEndsReplyWaits(const DriverContext& ctx);
    ~StopEndsReplyWaits();
    StopEndsReplyWaits(const StopEndsReplyWaits&) = delete;
    StopEndsReplyWaits& operator=(const StopEndsReplyWaits&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread watch_;
};

#endif  // NQ_DRIVER_STARTUP_STOP_H
