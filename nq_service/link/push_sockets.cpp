#include "link/push_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "link/connection_table.h"
#include "link/realtime.h"
#include "link/recv_socket_guard.h"
#include "link/shared_int.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq::push {
namespace {

constexpr int kUdpReceiveTimeoutS = 2;

struct User {
    int idx;
    unsigned generation;
};

// One bound port and the connections that need it; fd -1: a free row.
struct Bound {
    int fd = -1;
    int port = 0;
    User users[NQ_MAX_CONNECTIONS];
    int user_count = 0;
};

std::mutex g_lock;  // guards g_bound; taken after socket_read_lock() where both are
Bound g_bound[NQ_MAX_CONNECTIONS];

bool is_socket(int fd) { return fd != 0 && fd != -1; }

bool current(const User& u) { return entry_socket(u.idx) > 0 && entry_generation(u.idx) == u.generation; }

Bound* bound_locked(int port) {
    for (Bound& b : g_bound)
        if (b.fd >= 0 && b.port == port) return &b;
    return nullptr;
}

bool ours_locked(int fd) {
    for (const Bound& b : g_bound)
        if (b.fd >= 0 && b.fd == fd) return true;
    return false;
}

// g_udp_socket shows the first bound socket while it showed `was`; one a
// program wrote there itself stays.
void show_locked(int was) {
    int next = -1;
    for (const Bound& b : g_bound)
        if (b.fd >= 0 && b.fd != was) {
            next = b.fd;
            break;
        }
    std::atomic_ref<int>(g_udp_socket).compare_exchange_strong(was, next);
}

void say_unbound(int port, const char* why) { std::fprintf(stderr, "push port %d cannot be bound: %s\n", port, why); }

// A socket bound to port with its receive time-out and the kernel's receive
// time on every datagram; -1 in *fd when the port cannot be bound.
int open_bound(int port, int* fd) {
    *fd = -1;
    // Close-on-exec: a child program must not keep the port.
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return NQ_ERR_REALTIME;
    const timeval tv{kUdpReceiveTimeoutS, 0};
    if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        std::perror("setsockopt");
        ::close(s);
        return NQ_ERR_REALTIME;
    }
    const int on = 1;
    // Without it a state counts from when it is read, after any wait behind the callback.
    (void)::setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        say_unbound(port, std::strerror(errno));
        ::close(s);
        return NQ_OK;
    }
    *fd = s;
    return NQ_OK;
}

}  // namespace

int need(int port, int idx, unsigned generation) {
    // Cut to 16 bits it would bind another port, and 0 a random one.
    if (!valid_port(port)) {
        say_unbound(port, "outside 1..65535");
        return NQ_OK;
    }
    const User user{idx, generation};
    int spare = -1;  // a socket bound for nothing, closed after the lock
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Closed meanwhile: its close has let go of what it needed.
        if (!current(user)) return NQ_OK;
        Bound* b = bound_locked(port);
        if (b == nullptr) {
            int fd = -1;
            if (int st = open_bound(port, &fd)) return st;
            if (fd < 0) return NQ_OK;
            for (Bound& row : g_bound)
                if (row.fd < 0) {
                    b = &row;
                    break;
                }
            if (b == nullptr) {  // every row held by closed connections not yet let go
                spare = fd;
            } else {
                b->fd = fd;
                b->port = port;
                b->user_count = 0;
                int none = load_shared(g_udp_socket);
                if (!is_socket(none)) std::atomic_ref<int>(g_udp_socket).compare_exchange_strong(none, fd);
            }
        }
        if (b != nullptr && b->user_count < NQ_MAX_CONNECTIONS) b->users[b->user_count++] = user;
    }
    if (spare >= 0) {
        say_unbound(port, "too many push ports");
        ::close(spare);
    }
    return NQ_OK;
}

void release_closed() {
    int closing[NQ_MAX_CONNECTIONS];
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (Bound& b : g_bound) {
            if (b.fd < 0) continue;
            int kept = 0;
            for (int i = 0; i < b.user_count; ++i)
                if (current(b.users[i])) b.users[kept++] = b.users[i];
            b.user_count = kept;
            if (kept > 0) continue;
            const int fd = b.fd;
            b.fd = -1;
            show_locked(fd);
            closing[n++] = fd;
        }
    }
    // Out of the list first: the UDP thread no longer reads them, nor a number
    // the platform hands out again.
    for (int i = 0; i < n; ++i) close_read_socket(closing[i]);
}

int take_foreign() {
    std::lock_guard<std::mutex> hold(g_lock);
    const int udp = load_shared(g_udp_socket);
    if (ours_locked(udp)) return -1;
    exchange_shared(g_udp_socket, -1);
    return is_socket(udp) ? udp : -1;
}

std::size_t watched(Socket* out) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::size_t n = 0;
    for (const Bound& b : g_bound)
        if (b.fd >= 0) out[n++] = {b.fd, b.port};
    const int udp = load_shared(g_udp_socket);
    if (is_socket(udp) && !ours_locked(udp)) {
        sockaddr_in at{};
        socklen_t len = sizeof at;
        const bool named = getsockname(udp, reinterpret_cast<sockaddr*>(&at), &len) == 0 && at.sin_family == AF_INET;
        out[n++] = {udp, named ? ntohs(at.sin_port) : 0};
    }
    return n;
}

bool still_watched(int fd) {
    std::lock_guard<std::mutex> hold(g_lock);
    return ours_locked(fd) || (is_socket(fd) && load_shared(g_udp_socket) == fd);
}

}  // namespace nq::push
