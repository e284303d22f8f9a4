#include "stop_ends_waits.h"

#include <chrono>

#include "driver_context.h"

namespace {
// How often the stop flag is looked at; SIGINT has no hook of the driver's own.
constexpr auto kLook = std::chrono::milliseconds(10);
}  // namespace

ShutdownEndsReplyWaits::ShutdownEndsReplyWaits(DriverContext& ctx)
    : ctx_(ctx), on_shutdown_(rclcpp::contexts::get_global_default_context()->add_on_shutdown_callback([&ctx] {
          ctx.reply_limits.drop();
      })) {}

ShutdownEndsReplyWaits::~ShutdownEndsReplyWaits() {
    // On-shutdown callbacks outlive the context's next init.
    rclcpp::contexts::get_global_default_context()->remove_on_shutdown_callback(on_shutdown_);
    ctx_.reply_limits.restore();
}

StopEndsReplyWaits::StopEndsReplyWaits(DriverContext& ctx) {
    watch_ = std::thread([this, &ctx] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (ctx.stop_requested()) {
                ctx.reply_limits.drop();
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
