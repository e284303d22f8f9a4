// The real-time push the driver wants, and leaving every connection with it.
#ifndef NQ_DRIVER_PUSH_SETUP_H
#define NQ_DRIVER_PUSH_SETUP_H

#include <mutex>
#include <optional>

#include <rclcpp/logger.hpp>

#include "NQ_Service.h"

struct DriverContext;

// The push configuration the driver last sent (at start-up or on request). A
// controller that restarted may have forgotten it, so every later connection
// sends it again.
class PushTarget {
public:
    void set(const Realtime_Push_Config& config);
    std::optional<Realtime_Push_Config> get() const;

private:
    mutable std::mutex mutex_;
    std::optional<Realtime_Push_Config> config_;
};

struct PushSetup {
    int status = 0;        // of the push configuration command
    bool stopped = false;  // the driver had to stop while connecting again
};

// Sends config on the connection ctx.arm_socket. The library binds its UDP socket
// when a connection starts, to where the controller pushed then: when the push
// was off or aimed at another port, the connection is started again (logging
// wait_text while the controller is away) so the socket follows the new settings.
// A push port that another program holds is logged, naming the port.
PushSetup leave_push_configured(DriverContext& ctx, const Realtime_Push_Config& config, const rclcpp::Logger& logger,
                                const char* wait_text);

#endif  // NQ_DRIVER_PUSH_SETUP_H
