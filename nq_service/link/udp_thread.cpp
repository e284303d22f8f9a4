// Real-time state thread: receives the controllers' pushed state datagrams on
// every push socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "link/arm_facts.h"
#include "link/clock.h"
#include "link/connection_table.h"
#include "link/push_callbacks.h"
#include "link/push_sockets.h"
#include "link/realtime.h"
#include "link/recv_socket_guard.h"
#include "nq_link.h"

namespace {

constexpr int kSocketLookMs = 100;

// Only a controller the library is connected to may set the arm state.
bool from_controller(const sockaddr_in& from) {
    int socks[NQ_MAX_CONNECTIONS];
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) socks[i] = nq::entry_socket(i);
    return nq::from_connected_controller(from, socks);
}

std::int64_t realtime_ns(const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// When the datagram reached the host, on the monotonic clock: the kernel's
// receive time when the socket gives it, else now.
std::int64_t arrival_ms(msghdr& msg) {
    const std::int64_t now = nq::monotonic_ms();
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec got{};
        std::memcpy(&got, CMSG_DATA(c), sizeof got);
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        const std::int64_t age_ms = (realtime_ns(wall) - realtime_ns(got)) / 1000000;
        return now - std::max<std::int64_t>(age_ms, 0);
    }
    return now;
}

struct Datagram {
    ssize_t got = -1;  // recvmsg's result (-1 with errno)
    sockaddr_in from{};
    bool trusted = false;  // the sender is a connected controller
    std::int64_t arrived = 0;
};

// One datagram from fd, taken only while fd is still a push socket.
Datagram take_datagram(int fd, char* data) {
    std::lock_guard<std::mutex> hold(nq::socket_read_lock());
    Datagram d;
    if (!nq::push::still_watched(fd)) {
        errno = EBADF;
        return d;
    }
    iovec iov{data, nq::kDatagramBytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr msg{};
    msg.msg_name = &d.from;
    msg.msg_namelen = sizeof d.from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    d.got = recvmsg(fd, &msg, MSG_DONTWAIT);
    if (d.got < 0) return d;
    d.arrived = arrival_ms(msg);
    d.trusted = msg.msg_namelen <= sizeof d.from && from_controller(d.from);
    return d;
}

RobotStatusOrigin origin_of(const sockaddr_in& from, int port) {
    RobotStatusOrigin o{};
    o.port = port;
    if (!inet_ntop(AF_INET, &from.sin_addr, o.sender, sizeof o.sender)) o.sender[0] = '\0';
    o.socket = nq::arm::origin_socket(from, port);
    return o;
}

void receive(const nq::push::Socket& s, char* data) {
    const Datagram d = take_datagram(s.fd, data);
    if (d.got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != EBADF) nq::forget_current_state();
        return;
    }
    // A datagram from any other host is dropped unread and changes nothing.
    if (!d.trusted) return;
    bool is_state = false;
    const RobotStatus copy = nq::apply_datagram(data, static_cast<std::size_t>(d.got), d.from, &is_state);
    // Current for the window of the arm that sent it, from its arrival; what
    // does not read as a state marks nothing.
    if (is_state) nq::mark_state_current(d.arrived, nq::freshness_window_ms(nq::arm::push_cycle_for(d.from)));
    const nq::push::CallbackCall calling;
    if (NQ_RobotStatusCallback callback = nq::g_robot_status_callback.load()) callback(copy);
    if (NQ_RobotStatusOriginCallback callback = nq::g_robot_status_origin_callback.load())
        callback(copy, origin_of(d.from, s.port));
}

}  // namespace

// Waits on every push socket, looking every 100 ms which ones there are.
// Nothing is read while waiting, so a close on another thread never meets a
// receive. No time-out: a state stops being current by its own window,
// whatever else arrives meanwhile.
void threadFunction() {
    char data[nq::kDatagramBytes + 1];  // room for the terminator of a full-size datagram
    for (;;) {
        nq::push::Socket socks[nq::push::kMaxSockets];
        const std::size_t n = nq::push::watched(socks);
        if (n == 0) {
            // A datagram taken just before the close must not leave the state current.
            nq::forget_current_state();
            sleep_cp(kSocketLookMs);
            continue;
        }
        pollfd waits[nq::push::kMaxSockets];
        for (std::size_t i = 0; i < n; ++i) waits[i] = {socks[i].fd, POLLIN, 0};
        const int ready = poll(waits, n, kSocketLookMs);
        if (ready < 0) {
            if (errno != EINTR) sleep_cp(kSocketLookMs);
            continue;
        }
        bool gone = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (waits[i].revents & POLLNVAL)
                gone = true;
            else if (waits[i].revents != 0)
                receive(socks[i], data);
        }
        // A descriptor closed under the wait: looked at again after a pause,
        // so one a program left there is not polled in a loop.
        if (gone) sleep_cp(kSocketLookMs);
    }
}
