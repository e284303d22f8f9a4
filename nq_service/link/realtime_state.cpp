// Process-wide real-time state and what the UDP thread does with one datagram.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

#include "link/clock.h"
#include "link/realtime.h"

RobotStatus robotstatus;

namespace nq {

std::atomic<NQ_RobotStatusCallback> g_robot_status_callback{nullptr};
std::atomic<NQ_RobotStatusOriginCallback> g_robot_status_origin_callback{nullptr};
std::atomic<int> g_push_cycle{0};

namespace {

// Until when (monotonic ms) the latest state is current. One value, so the
// arrival and its window never come apart.
constexpr std::int64_t kNoneCurrent = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> g_current_until{kNoneCurrent};

std::mutex& robot_status_lock() {
    static std::mutex lock;
    return lock;
}

// robotstatus.arm_ip points here; rewritten for every datagram.
char g_sender_text[INET_ADDRSTRLEN];

bool same_host(const sockaddr_storage& peer, const in_addr& addr) {
    if (peer.ss_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &peer, sizeof v4);
        return v4.sin_addr.s_addr == addr.s_addr;
    }
    if (peer.ss_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &peer, sizeof v6);
        // An IPv4 peer of an IPv6 socket shows as a mapped address, whose last four bytes, 12 to
        // 15, are the IPv4 address in the same network order as addr.
        return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && std::memcmp(&v6.sin6_addr.s6_addr[12], &addr, 4) == 0;
    }
    return false;
}

}  // namespace

// A state that arrived at 10000 with push cycle 1 has a window of 1 × 100 + 199 = 299 ms and is
// current up to and including 10299.
void mark_state_current(std::int64_t arrived_ms, int window_ms) { g_current_until.store(arrived_ms + window_ms); }

void forget_current_state() { g_current_until.store(kNoneCurrent); }

// kNoneCurrent is below any clock value, so it needs no test of its own.
bool state_is_current() { return monotonic_ms() <= g_current_until.load(); }

void copy_robot_status(RobotStatus* out) {
    if (!out) return;
    std::lock_guard<std::mutex> hold(robot_status_lock());
    *out = robotstatus;
}

RobotStatus apply_datagram(char* data, std::size_t len, const sockaddr_in& from, bool* is_state) {
    data[len] = '\0';
    std::lock_guard<std::mutex> hold(robot_status_lock());
    if (!inet_ntop(AF_INET, &from.sin_addr, g_sender_text, sizeof g_sender_text)) g_sender_text[0] = '\0';
    robotstatus.arm_ip = g_sender_text;
    // Parsed straight into the shared record, under the lock: optional members the datagram lacks,
    // and those after a failure, keep their earlier values, while errCode is replaced each time.
    robotstatus.errCode = parse_realtime_state(data, &robotstatus, is_state);
    return robotstatus;
}

bool peer_has_address(int sock, const in_addr& addr) {
    if (sock <= 0) return false;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    // getpeername fails on a socket that is closed or not connected, and that counts as no match.
    return getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && same_host(peer, addr);
}

bool from_connected_controller(const sockaddr_in& from, std::span<const int> socks) {
    if (from.sin_family != AF_INET) return false;
    for (int sock : socks)
        if (peer_has_address(sock, from.sin_addr)) return true;
    return false;
}

}  // namespace nq
