#include "push_setup.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <rclcpp/rclcpp.hpp>

#include "arm_socket.h"
#include "driver_context.h"
#include "nq_link.h"

void PushTarget::set(const Realtime_Push_Config& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = config;
}

std::optional<Realtime_Push_Config> PushTarget::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

namespace {

// The library starts the connection without its push socket when it cannot bind the
// push port (another program on this computer holds it): say so, naming the port,
// rather than wait silently for a state that cannot arrive. Only a bind of its own
// tells that case from a push query that failed during the start.
void report_unbound_push_port(const Realtime_Push_Config& config, const rclcpp::Logger& logger) {
    const int udp = std::atomic_ref<int>(g_udp_socket).load(std::memory_order_acquire);
    if (!config.enable || (udp != 0 && udp != -1)) return;
    if (!usable_port(config.port)) {
        RCLCPP_WARN(logger, "UDP port %d is outside 1..65535: no pushed state reaches this driver", config.port);
        return;
    }
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(config.port));
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    const int error = errno;
    close(probe);
    if (bound) return;  // free again: a later connection binds it
    if (error == EADDRINUSE) {
        RCLCPP_WARN(
            logger,
            "UDP port %d is taken by another program: this driver receives no pushed state while it holds the port",
            config.port);
    } else {
        RCLCPP_WARN(logger, "UDP port %d cannot be bound (%s): no pushed state reaches this driver", config.port,
                    std::strerror(error));
    }
}

}  // namespace

PushSetup leave_push_configured(DriverContext& ctx, const Realtime_Push_Config& config, const rclcpp::Logger& logger,
                                const char* wait_text) {
    Realtime_Push_Config before{};
    const int read_status = ctx.service.Service_Get_Realtime_Push(ctx.arm_socket.use(), &before);
    const int status = ctx.service.Service_Set_Realtime_Push(ctx.arm_socket.use(), config);
    if (status != 0) return {status, false};
    ctx.push_target.set(config);
    if (read_status != 0 || !before.enable || before.port != config.port) {
        RCLCPP_INFO(logger, "Starting the connection again to receive the push on port %d", config.port);
        ctx.arm_socket.close();
        const int sock = connect_arm(ctx, logger, wait_text);
        if (sock < 0) return {0, true};
        ctx.arm_socket.set(sock);
    }
    report_unbound_push_port(config, logger);
    return {};
}
