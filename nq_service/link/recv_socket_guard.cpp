// Reading and closing the library's sockets exclude each other (see the header).
#include "link/recv_socket_guard.h"

#include <unistd.h>

namespace nq {

std::mutex& socket_read_lock() {
    static std::mutex lock;
    return lock;
}

int close_read_socket(int fd) {
    std::lock_guard<std::mutex> hold(socket_read_lock());
    return close(fd);
}

}  // namespace nq
