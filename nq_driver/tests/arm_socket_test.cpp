// The connection handle: a start-up result counts as a socket only when it is a
// connection to the controller, and the connection is never closed under a call.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "arm_socket.h"
#include "driver_context.h"
#include "driver_fixture.h"

using namespace driver_test;

namespace {

TEST(ArmSocket, OnlyAConnectionToTheTargetCounts) {
    nq::sim::SimController sim, other;
    DriverContext ctx;
    ctx.arm_ip = "127.0.0.1";
    ctx.tcp_port = sim.port();
    const int to_target = nq::sim::connect_to(sim.port());
    const int to_other = nq::sim::connect_to(other.port());
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    uint16_t port = 0;
    const int udp = bound_loopback(SOCK_DGRAM, &port);

    EXPECT_TRUE(is_controller_connection(ctx, to_target));
    for (int fd : {-1, 0, 4, 5, 7, 25, to_other, pipe_fds[0], udp, 100000})
        EXPECT_FALSE(is_controller_connection(ctx, fd)) << fd;
    for (int fd : {to_target, to_other, pipe_fds[0], pipe_fds[1], udp}) close(fd);
}

// The address this computer has on the connection, whichever of its addresses that is.
TEST(ArmSocket, LocalAddressIsTheConnectionsOwn) {
    nq::sim::SimController sim;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000003);  // 127.0.0.3
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(sim.port());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    EXPECT_EQ(local_address(fd), "127.0.0.3");
    close(fd);
    const int unbound = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(local_address(unbound), "");  // no address of its own yet
    EXPECT_EQ(local_address(-1), "");
    close(unbound);
}

TEST(ArmSocket, FailedStartUpLeavesNoHandle) {
    nq::sim::SimController sim;  // answers nothing: the start-up's first query times out
    DriverContext ctx;
    ctx.service.Service_NQ_API_Init(282, nullptr);
    std::atomic_ref<int>(m_nOutTime).store(200);  // the library reads it as an atomic
    ctx.arm_ip = "127.0.0.1";
    ctx.tcp_port = sim.port();
    EXPECT_EQ(start_arm_connection(ctx), -1);
}

TEST(ArmSocket, StartedConnectionSendsWithoutDelay) {
    nq::sim::SimController sim;
    const auto arm = nq::sim::install_default_arm(sim);
    DriverContext ctx;
    ctx.service.Service_NQ_API_Init(282, nullptr);
    ctx.arm_ip = "127.0.0.1";
    ctx.tcp_port = sim.port();
    const int sock = start_arm_connection(ctx);
    ASSERT_GT(sock, 0);
    int nodelay = 0;
    socklen_t len = sizeof nodelay;
    ASSERT_EQ(getsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
    EXPECT_NE(nodelay, 0);  // set-points are not held back waiting for acknowledgements
    ctx.service.Service_Arm_Socket_Close(sock);
}

TEST(ArmSocket, CloseWaitsForTheCallUsingTheConnection) {
    NQ_Service service;
    ArmSocket handle(service);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    handle.set(fds[0]);
    std::atomic<bool> in_call{false}, call_done{false};
    std::thread caller([&] {
        auto use = handle.use();
        in_call = true;
        EXPECT_EQ(use.get(), fds[0]);
        std::this_thread::sleep_for(100ms);
        call_done = true;
    });
    ASSERT_TRUE(eventually([&] { return in_call.load(); }));
    handle.close();
    EXPECT_TRUE(call_done.load());
    EXPECT_EQ(handle.get(), -1);
    EXPECT_EQ(handle.use().get(), -1);
    caller.join();
    close(fds[1]);
}

}  // namespace
