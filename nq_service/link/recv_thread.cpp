// Receive thread: waits until a connection of the table has data (or the table
// changed) and hands each reply line to the router.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "link/connection_table.h"
#include "link/recv_framer.h"
#include "link/recv_socket_guard.h"
#include "link/recv_wake.h"
#include "link/reply_event.h"
#include "nq_link.h"

namespace {

// Without a wake descriptor (or while poll fails) the table is looked at on
// this tick instead.
constexpr int kNoWakeTickMs = 10;
// The table is exported, so a socket may be entered without a wake-up: the
// wait ends after this long to look at it again (a few hundred looks at 20
// entries a second).
constexpr int kTableLookMs = 5;

// One receive on a connection that still holds its entry; a connection closed
// since the pass began gives nothing, also when a new connection has taken the
// entry under the same socket number (its framer starts clean on the next pass).
ssize_t receive_if_current(int index, int sock, unsigned generation, char* buf, std::size_t len) {
    std::lock_guard<std::mutex> hold(nq::socket_read_lock());
    if (nq::entry_socket(index) != sock || nq::entry_generation(index) != generation) {
        errno = EAGAIN;
        return -1;
    }
    return recv(sock, buf, len, MSG_DONTWAIT);
}

}  // namespace

void RecvThread() {
    // The thread never ends, so its framers live for the whole process.
    static nq::ReplyReceiver receiver;
    auto route = [](int index, char* line) {
        nq::reply_event::Batch whole_line;
        handle_Recv_Json(index, line);
    };
    int socks[NQ_MAX_CONNECTIONS];
    unsigned generations[NQ_MAX_CONNECTIONS];
    bool readable[NQ_MAX_CONNECTIONS];
    pollfd fds[NQ_MAX_CONNECTIONS + 1];
    int entry_of[NQ_MAX_CONNECTIONS + 1];
    auto receive = [&](int index, int sock, char* buf, std::size_t len) {
        return receive_if_current(index, sock, generations[index], buf, len);
    };
    const int wake = nq::receiver_wake_fd();
    for (;;) {
        // Registration, completion and close wake the wait, so a connection
        // entered or closed after this look is seen on the next one.
        nfds_t n = 0;
        if (wake >= 0) fds[n++] = pollfd{wake, POLLIN, 0};
        for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
            socks[i] = nq::entry_socket(i);  // the socket first: see entry_generation
            generations[i] = nq::entry_generation(i);
            readable[i] = false;
            if (socks[i] <= 0 || receiver.ended(i, socks[i], generations[i])) continue;
            entry_of[n] = i;
            fds[n++] = pollfd{socks[i], POLLIN, 0};
        }
        if (poll(fds, n, wake >= 0 ? kTableLookMs : kNoWakeTickMs) < 0) {
            if (errno != EINTR) sleep_cp(kNoWakeTickMs);  // out of resources: no spinning meanwhile
            continue;
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (fds[k].revents == 0) continue;
            if (fds[k].fd == wake)
                nq::drain_receiver_wake();
            else
                readable[entry_of[k]] = true;
        }
        receiver.pass(socks, generations, route, receive, readable);
    }
}
