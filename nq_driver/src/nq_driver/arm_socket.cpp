/*
 * Opens, checks and closes the TCP connection to the arm's controller. connect_arm drives it: a
 * throwaway socket probes until the controller accepts, then the service opens the lasting
 * connection, which counts only once its peer is confirmed. Both waiting loops end when the
 * context reports a stop. The resulting descriptor is kept in ArmSocket, whose set and close take
 * its mutex exclusively before changing it.
 */
#include "arm_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <rclcpp/rclcpp.hpp>

#include "driver_context.h"

ArmSocket::Use ArmSocket::use() const { return Use(mutex_, fd_); }

// Overwrites the stored descriptor without closing it, so an old connection must go through
// close() first.
void ArmSocket::set(int fd) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    fd_.store(fd, std::memory_order_release);
}

void ArmSocket::close() {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    // The exchange leaves -1 behind, so a second close() finds nothing to close and the service
    // gets each stored descriptor once.
    const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
    if (fd > 0) service_.Service_Arm_Socket_Close(fd);
}

// Empty when the socket has no usable IPv4 address of its own: the query fails, the family
// differs, or it is still unbound and reports 0.0.0.0.
std::string local_address(int fd) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
        local.sin_addr.s_addr == htonl(INADDR_ANY) || !inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
        return "";
    return text;
}

namespace {

sockaddr_in target_address(const DriverContext& ctx) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr(ctx.arm_ip.c_str());
    // The cast would wrap 65537 to 1, so both callers check usable_port first.
    addr.sin_port = htons(static_cast<uint16_t>(ctx.tcp_port));
    return addr;
}

void print_connect_banner() {
    std::printf("********************Connect faile check your connect!**************\n");
    std::fflush(stdout);
}

}  // namespace

// 0 means the controller accepted; other values tell the failing step, and wait_for_controller
// treats them alike.
int probe_arm_connection(const DriverContext& ctx) {
    if (!usable_port(ctx.tcp_port)) return 3;
    // Close-on-exec, like every descriptor of the driver: a child program never holds it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 1) return 2;
    sockaddr_in addr = target_address(ctx);
    // Non-blocking, so connect returns at once with EINPROGRESS and the select below limits the
    // wait to 2 s.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    const int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (r != 0) {
        if (errno != EINPROGRESS) {
            std::printf("Arm_connect=%d connect failed\n", r);
            std::fflush(stdout);
            close(fd);
            return 3;
        }
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(fd, &writable);
        timeval limit{2, 0};
        if (select(fd + 1, nullptr, &writable, nullptr, &limit) <= 0) {
            print_connect_banner();
            close(fd);
            return 3;
        }
        int pending = 0;
        socklen_t len = sizeof pending;
        // Writable only means the attempt has ended: SO_ERROR is 0 when connected, or holds the
        // reason, such as ECONNREFUSED.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) < 0) {
            std::printf("errno :%d %s\n", errno, std::strerror(errno));
            std::fflush(stdout);
            close(fd);
            return 4;
        }
        if (pending != 0) {
            print_connect_banner();
            close(fd);
            return 5;
        }
    }
    close(fd);
    return 0;
}

// A positive number alone proves nothing, since it may match some unrelated open descriptor: it
// must be a stream socket whose peer is the configured address and port.
bool is_controller_connection(const DriverContext& ctx, int fd) {
    if (fd < 1 || !usable_port(ctx.tcp_port)) return false;
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
    sockaddr_in peer{};
    len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) return false;
    const sockaddr_in want = target_address(ctx);
    return peer.sin_addr.s_addr == want.sin_addr.s_addr && peer.sin_port == want.sin_port;
}

int start_arm_connection(DriverContext& ctx) {
    const int result = ctx.service.Service_Arm_Socket_Start(ctx.arm_ip.c_str(), ctx.tcp_port, 5000);
    if (is_controller_connection(ctx, result)) {
        // The player writes one small set-point every 5 ms and the controller answers
        // none of them: without this, each write waits for the controller's delayed
        // acknowledgement of the previous one (up to 40 ms on Linux).
        const int one = 1;
        setsockopt(result, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return result;
    }
    RCLCPP_INFO(rclcpp::get_logger("nq_driver"), "Connection start-up failed with code %d", result);
    return -1;
}

// True once the whole duration has passed, false as soon as a stop is seen.
bool sleep_unless_stopped(const DriverContext& ctx, std::chrono::milliseconds duration) {
    // SIGINT only raises the flag, so the sleep is cut into short naps.
    constexpr auto kNap = std::chrono::milliseconds(20);
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!ctx.stop_requested()) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return true;
        // The last nap is cut to what is left: 50 ms becomes about 20, 20 and 10.
        rclcpp::sleep_for(std::min<std::chrono::nanoseconds>(left, kNap));
    }
    return false;
}

bool wait_for_controller(const DriverContext& ctx, const rclcpp::Logger& logger, const char* wait_text) {
    while (probe_arm_connection(ctx) != 0) {
        if (ctx.stop_requested()) return false;
        RCLCPP_INFO(logger, "%s", wait_text);
        if (!sleep_unless_stopped(ctx, std::chrono::seconds(1))) return false;
    }
    return true;
}

// A successful probe does not guarantee the start, so a failed one pauses a second and probes
// again; -1 comes back only after a stop.
int connect_arm(DriverContext& ctx, const rclcpp::Logger& logger, const char* wait_text) {
    while (wait_for_controller(ctx, logger, wait_text)) {
        const int fd = start_arm_connection(ctx);
        if (fd > 0) return fd;
        if (!sleep_unless_stopped(ctx, std::chrono::seconds(1))) break;
    }
    return -1;
}
