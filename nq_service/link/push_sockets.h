// The process's UDP push sockets: one for each port that a started
// connection's push settings name, open while a connection that needs it is.
//
// g_udp_socket shows one of them (the first opened that is still open), as it
// showed the one push socket before; a socket a program writes there itself is
// received too, and closed when no connection is left.
#ifndef NQ_LINK_PUSH_SOCKETS_H
#define NQ_LINK_PUSH_SOCKETS_H

#include <cstddef>

namespace nq::push {

// Most push sockets received at once: one per connection, and g_udp_socket.
inline constexpr std::size_t kMaxSockets = 21;

struct Socket {
    int fd;
    int port;
};

// Connection (idx, generation) receives its controller's push on port: opens
// that port's socket, or shares the one open. A port that cannot be bound is
// said in one line on standard error and the start goes on without it; a later
// start tries it again. 0, or 25 when no UDP socket can be made at all.
int need(int port, int idx, unsigned generation);

// Closes the sockets that no open connection needs any more.
void release_closed();

// For the close of the last connection: g_udp_socket marks none, and the
// socket a program wrote there itself is returned to be closed (-1: none).
int take_foreign();

// The sockets to receive: at most kMaxSockets into out; their count.
std::size_t watched(Socket* out);

// Whether fd is still a socket to receive. Called under socket_read_lock(),
// which every close of a push socket takes.
bool still_watched(int fd);

}  // namespace nq::push

#endif  // NQ_LINK_PUSH_SOCKETS_H
