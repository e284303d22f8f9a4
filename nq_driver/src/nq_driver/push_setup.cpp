#include "push_setup.h"

#include <rclcpp/rclcpp.hpp>

#include "driver_context.h"

void PushTarget::set(const Realtime_Push_Config& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = config;
}

std::optional<Realtime_Push_Config> PushTarget::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

PushSetup leave_push_configured(DriverContext& ctx, const Realtime_Push_Config& config, const rclcpp::Logger& logger,
                                const char* wait_text) {
    Realtime_Push_Config before{};
    const int read_status = ctx.service.Service_Get_Realtime_Push(ctx.arm_socket.use(), &before);
    const int status = ctx.service.Service_Set_Realtime_Push(ctx.arm_socket.use(), config);
    if (status != 0) return {status, false};
    ctx.push_target.set(config);
    if (read_status == 0 && before.enable && before.port == config.port) return {};
    RCLCPP_INFO(logger, "Starting the connection again to receive the push on port %d", config.port);
    ctx.arm_socket.close();
    const int sock = connect_arm(ctx, logger, wait_text);
    if (sock < 0) return {0, true};
    ctx.arm_socket.set(sock);
    return {};
}
