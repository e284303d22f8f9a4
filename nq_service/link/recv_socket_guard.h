// Reading and closing the library's sockets exclude each other.
//
// The receive thread reads the sockets of the connection table and the UDP
// thread the push socket, while any caller thread may close them. A receive on
// a descriptor that is being closed, or on a number the platform has already
// handed out again to another socket, would read someone else's data. So every
// receive on those threads runs under this lock, after checking that the socket
// is still the one in use, and every close of those sockets takes the lock.
// Readers hold it only for one non-blocking receive, never while routing a line
// or calling back, so a callback may close a connection.
#ifndef NQ_LINK_RECV_SOCKET_GUARD_H
#define NQ_LINK_RECV_SOCKET_GUARD_H

#include <mutex>

namespace nq {

std::mutex& socket_read_lock();

// Closes fd once no library thread is inside a receive on it.
int close_read_socket(int fd);

}  // namespace nq

#endif  // NQ_LINK_RECV_SOCKET_GUARD_H
