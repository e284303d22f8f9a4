// The process's push socket as a test sees it.
#ifndef NQ_COMMANDS_TESTS_PUSH_SOCKET_H
#define NQ_COMMANDS_TESTS_PUSH_SOCKET_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "link/shared_int.h"
#include "nq_link.h"

namespace nq::test {

// The push socket; -1 when there is none.
inline int push_socket() {
    const int udp = load_shared(g_udp_socket);
    return udp == 0 || udp == -1 ? -1 : udp;
}

// The port the push socket is bound to; -1 when there is none.
inline int push_port() {
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    const int udp = push_socket();
    if (udp < 0 || getsockname(udp, reinterpret_cast<sockaddr*>(&bound), &len) != 0) return -1;
    return ntohs(bound.sin_port);
}

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_PUSH_SOCKET_H
