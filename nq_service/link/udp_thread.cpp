// Real-time state thread: receives the controller's pushed state datagrams.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

#include "link/arm_facts.h"
#include "link/clock.h"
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
        // A datagram taken just before the close must not leave the state current.
        nq::forget_current_state();
        sleep_cp(kSocketLookMs);
    }
    return sock;
}

// Waits for a datagram on `sock`, looking every 100 ms whether the socket is
// still the push socket; false once it is not. Nothing is read here, so a
// close on another thread never meets a receive. No time-out: a state stops
// being current by its own window, whatever else arrives meanwhile.
bool wait_for_datagram(int sock) {
    for (;;) {
        if (current_udp_socket() != sock) return false;
        pollfd p{sock, POLLIN, 0};
        const int ready = poll(&p, 1, kSocketLookMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0) return (p.revents & POLLNVAL) == 0;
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
        const int sock = udp_socket_when_open();
        if (!wait_for_datagram(sock)) {
            // Its socket went away: what robotstatus holds is no longer current.
            nq::forget_current_state();
            if (current_udp_socket() == sock) sleep_cp(kSocketLookMs);
            continue;
        }
        sockaddr_in from{};
        bool trusted = false;
        const ssize_t got = take_datagram(sock, data, &from, &trusted);
        const std::int64_t arrived = nq::monotonic_ms();
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) nq::forget_current_state();
            continue;
        }
        // A datagram from any other host is dropped unread and changes nothing.
        if (!trusted) continue;
        const RobotStatus copy = nq::apply_datagram(data, static_cast<std::size_t>(got), from);
        // Current for the window of the arm that sent it, from its arrival.
        nq::mark_state_current(arrived, nq::freshness_window_ms(nq::arm::push_cycle_for(from)));
        if (NQ_RobotStatusCallback callback = nq::g_robot_status_callback.load()) callback(copy);
    }
}
