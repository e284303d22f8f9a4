// Real-time state thread: receives the controller's pushed state datagrams.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdint>

#include "link/arm_facts.h"
#include "link/connection_table.h"
#include "link/realtime.h"
#include "link/recv_socket_guard.h"
#include "link/shared_int.h"
#include "nq_link.h"

namespace {

constexpr int kSocketLookMs = 100;

int current_udp_socket() { return nq::load_shared(g_udp_socket); }
bool is_open(int sock) { return sock != 0 && sock != -1; }

int udp_socket_when_open() {
    int sock;
    while (!is_open(sock = current_udp_socket())) {
        // A datagram taken just before the close must not leave the state fresh.
        nq::g_robot_status_fresh.store(false);
        sleep_cp(kSocketLookMs);
    }
    return sock;
}

constexpr int kNoTimeout = -1;
constexpr int kNotASocket = -2;

// The receive time-out the connection start gave the socket, in ms.
int receive_timeout_ms(int sock) {
    timeval tv{};
    socklen_t len = sizeof tv;
    std::lock_guard<std::mutex> hold(nq::socket_read_lock());
    if (current_udp_socket() != sock || getsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, &len) != 0) return kNotASocket;
    if (tv.tv_sec == 0 && tv.tv_usec == 0) return kNoTimeout;
    return static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

enum class Wait { Ready, TimedOut, Gone };

// Waits for a datagram on `sock` for the socket's receive time-out, looking
// every 100 ms whether the socket is still the push socket. Nothing is read
// here, so a close on another thread never meets a receive.
Wait wait_for_datagram(int sock) {
    const int limit = receive_timeout_ms(sock);
    if (limit == kNotASocket) return Wait::Gone;
    const int started = Get_Program_Runtime();
    for (;;) {
        if (current_udp_socket() != sock) return Wait::Gone;
        int slice = kSocketLookMs;
        if (limit >= 0) {
            const int left = limit - static_cast<int>(static_cast<std::uint32_t>(Get_Program_Runtime()) -
                                                      static_cast<std::uint32_t>(started));
            if (left <= 0) return Wait::TimedOut;
            if (left < slice) slice = left;
        }
        pollfd p{sock, POLLIN, 0};
        const int ready = poll(&p, 1, slice);
        if (ready < 0 && errno != EINTR) return Wait::Gone;
        if (ready > 0) return (p.revents & POLLNVAL) ? Wait::Gone : Wait::Ready;
    }
}

// Only a controller the library is connected to may set the arm state.
bool from_controller(const sockaddr_in& from) {
    int socks[NQ_MAX_CONNECTIONS];
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) socks[i] = nq::entry_socket(i);
    return nq::from_connected_controller(from, socks);
}

// One datagram from the push socket, taken only while `sock` is still that
// socket. Returns recv's result (-1 with errno); *trusted tells whether the
// sender is a connected controller.
ssize_t take_datagram(int sock, char* data, sockaddr_in* from, bool* trusted) {
    std::lock_guard<std::mutex> hold(nq::socket_read_lock());
    *trusted = false;
    if (current_udp_socket() != sock) {
        errno = EBADF;
        return -1;
    }
    socklen_t from_len = sizeof *from;
    const ssize_t got =
        recvfrom(sock, data, nq::kDatagramBytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), &from_len);
    *trusted = got >= 0 && from_len <= sizeof *from && from_controller(*from);
    return got;
}

}  // namespace

void threadFunction() {
    char data[nq::kDatagramBytes + 1];  // room for the terminator of a full-size datagram
    for (;;) {
        const int started = Get_Program_Runtime();
        const int sock = udp_socket_when_open();
        const Wait wait = wait_for_datagram(sock);
        if (wait != Wait::Ready) {
            // The push stopped (receive time-out) or its socket went away: what
            // robotstatus holds is no longer current.
            nq::g_robot_status_fresh.store(false);
            if (wait == Wait::Gone && current_udp_socket() == sock) sleep_cp(kSocketLookMs);
            continue;
        }
        sockaddr_in from{};
        bool trusted = false;
        const ssize_t got = take_datagram(sock, data, &from, &trusted);
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) nq::g_robot_status_fresh.store(false);
            continue;
        }
        // A datagram from any other host is dropped unread.
        if (!trusted) continue;
        const RobotStatus copy = nq::apply_datagram(data, static_cast<std::size_t>(got), from);
        nq::g_robot_status_fresh.store(true);
        if (NQ_RobotStatusCallback callback = nq::g_robot_status_callback.load()) callback(copy);
        const auto elapsed = static_cast<std::uint32_t>(Get_Program_Runtime()) - static_cast<std::uint32_t>(started);
        // Judged by the cycle of the arm that sent it.
        if (!nq::pass_keeps_fresh(elapsed, nq::arm::push_cycle_for(from))) nq::g_robot_status_fresh.store(false);
    }
}
