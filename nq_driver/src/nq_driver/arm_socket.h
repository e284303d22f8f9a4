// The controller connection handle and how the driver makes and checks it.
#ifndef NQ_DRIVER_ARM_SOCKET_H
#define NQ_DRIVER_ARM_SOCKET_H

#include <atomic>
#include <chrono>
#include <shared_mutex>
#include <string>

#include <rclcpp/logger.hpp>

class NQ_Service;
struct DriverContext;

// The socket of the controller connection, -1 while there is none. A caller holds a
// Use for the length of one library call, so the connection is never closed (and
// its descriptor number reused) under a call that is still sending on it.
class ArmSocket {
public:
    class Use {
    public:
        int get() const { return fd_; }
        operator int() const { return fd_; }

    private:
        friend class ArmSocket;
        Use(std::shared_mutex& m, const std::atomic<int>& fd) : lock_(m), fd_(fd.load(std::memory_order_acquire)) {}
        std::shared_lock<std::shared_mutex> lock_;
        int fd_;
    };

    // Closes connections through service.
    explicit ArmSocket(NQ_Service& service) : service_(service) {}
    ArmSocket(const ArmSocket&) = delete;
    ArmSocket& operator=(const ArmSocket&) = delete;

    Use use() const;
    int get() const { return fd_.load(std::memory_order_acquire); }
    void set(int fd);
    // Closes the connection (when there is one) once no call uses it; the handle is -1 after.
    void close();

private:
    NQ_Service& service_;
    mutable std::shared_mutex mutex_;
    std::atomic<int> fd_{-1};
};

// This computer's address on connection fd (dotted IPv4): where the controller reaches this
// computer, so where it can push its state. "" when fd is no connected IPv4 socket.
std::string local_address(int fd);

// Whether port names a real port: outside 1..65535 it would be cut to another one
// (0: any) on its way into a socket address.
constexpr bool usable_port(int port) { return port >= 1 && port <= 65535; }

// Whether a TCP connection to the connection target (ctx.arm_ip, ctx.tcp_port) can be
// made: 0, else 2 (no socket), 3 (refused, a port outside 1..65535, or not connected
// within 2 s), 4 (error status unreadable) or 5 (the connection failed).
int probe_arm_connection(const DriverContext& ctx);

// Whether fd is an open TCP connection to the connection target. The library's
// start-up returns a socket or a failure code through one int; this tells them apart.
bool is_controller_connection(const DriverContext& ctx, int fd);

// One connection start-up to the connection target: the new socket (sending without
// delay), or -1 when the start-up failed (its code is logged).
int start_arm_connection(DriverContext& ctx);

// Sleeps for the duration unless the driver must stop first: false then.
bool sleep_unless_stopped(const DriverContext& ctx, std::chrono::milliseconds duration);

// Probes once per second, logging wait_text after each failed probe, until the
// controller answers (true) or the driver must stop (false).
bool wait_for_controller(const DriverContext& ctx, const rclcpp::Logger& logger, const char* wait_text);

// Waits for the controller and starts a connection, again after a failed start-up:
// the new socket, or -1 when the driver must stop first.
int connect_arm(DriverContext& ctx, const rclcpp::Logger& logger, const char* wait_text);

#endif  // NQ_DRIVER_ARM_SOCKET_H
