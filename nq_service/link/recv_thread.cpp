// Receive thread: polls every connection of the table and hands each reply
// line to the router.
#include <sys/socket.h>

#include <cerrno>

#include "link/connection_table.h"
#include "link/recv_framer.h"
#include "link/recv_socket_guard.h"
#include "nq_link.h"

namespace {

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
    auto route = [](int index, char* line) { handle_Recv_Json(index, line); };
    int socks[NQ_MAX_CONNECTIONS];
    unsigned generations[NQ_MAX_CONNECTIONS];
    auto receive = [&](int index, int sock, char* buf, std::size_t len) {
        return receive_if_current(index, sock, generations[index], buf, len);
    };
    for (;;) {
        for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
            socks[i] = nq::entry_socket(i);  // the socket first: see entry_generation
            generations[i] = nq::entry_generation(i);
        }
        receiver.pass(socks, generations, route, receive);
        sleep_cp(1);
    }
}
