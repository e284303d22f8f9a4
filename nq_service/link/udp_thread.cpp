// Real-time state thread: receives the controller's pushed state datagrams.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

#include "link/connection_table.h"
#include "link/realtime.h"
#include "link/shared_int.h"
#include "nq_link.h"

namespace {

int udp_socket_when_open() {
    for (;;) {
        const int sock = nq::load_shared(g_udp_socket);
        if (sock != 0 && sock != -1) return sock;
        sleep_cp(100);
    }
}

// Only a controller the library is connected to may set the arm state; a
// datagram from any other host is dropped unread.
bool from_controller(const sockaddr_in& from) {
    int socks[NQ_MAX_CONNECTIONS];
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) socks[i] = nq::entry_socket(i);
    return nq::from_connected_controller(from, socks);
}

}  // namespace

void threadFunction() {
    char data[nq::kDatagramBytes + 1];  // room for the terminator of a full-size datagram
    for (;;) {
        const int started = Get_Program_Runtime();
        const int sock = udp_socket_when_open();
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t got =
            recvfrom(sock, data, nq::kDatagramBytes, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (got < 0) {
            // The push stopped (receive time-out) or the socket went away: what
            // robotstatus holds is no longer current.
            if (errno != EINTR) nq::g_robot_status_fresh.store(false);
            udp_socket_when_open();
            continue;
        }
        if (from_len > sizeof from || !from_controller(from)) continue;
        const RobotStatus copy = nq::apply_datagram(data, static_cast<std::size_t>(got), from);
        nq::g_robot_status_fresh.store(true);
        if (NQ_RobotStatusCallback callback = nq::g_robot_status_callback.load()) callback(copy);
        const auto elapsed = static_cast<std::uint32_t>(Get_Program_Runtime()) - static_cast<std::uint32_t>(started);
        if (!nq::pass_keeps_fresh(elapsed, nq::g_push_cycle.load())) nq::g_robot_status_fresh.store(false);
    }
}
