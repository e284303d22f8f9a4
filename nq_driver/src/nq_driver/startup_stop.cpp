#include "startup_stop.h"

#include <atomic>
#include <chrono>

#include "driver_context.h"

namespace {
// How often the stop flag is looked at; SIGTERM has no hook of the driver's own.
constexpr auto kLook = std::chrono::milliseconds(10);
}  // namespace

StopEndsReplyWaits::StopEndsReplyWaits(const DriverContext& ctx) {
    watch_ = std::thread([this, &ctx] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (ctx.stop_requested()) {
                std::atomic_ref<int>(m_nOutTime).store(0);  // the library reads it as an atomic
                return;
            }
            done_changed_.wait_for(lock, kLook);
        }
    });
}

StopEndsReplyWaits::~StopEndsReplyWaits() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    done_changed_.notify_all();
    watch_.join();
}
