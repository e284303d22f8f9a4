// Ports handed to tests: never one the system may give any socket meanwhile, never one
// another test process is handed too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <vector>

#include "free_port.h"

namespace {

constexpr int kPicks = 300;

std::vector<uint16_t> pick_in_two_processes() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        for (int i = 0; i < kPicks; ++i) {
            const uint16_t port = nq::sim::free_udp_port();
            if (::write(pipe_fds[1], &port, sizeof port) != sizeof port) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::vector<uint16_t> ports;
    for (int i = 0; i < kPicks; ++i) ports.push_back(nq::sim::free_udp_port());
    uint16_t port;
    while (::read(pipe_fds[0], &port, sizeof port) == sizeof port) ports.push_back(port);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ports;
}

TEST(FreePort, OutsideTheSystemsOwnRangeAndNeverHandedToTwoProcesses) {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    const std::vector<uint16_t> ports = pick_in_two_processes();
    ASSERT_EQ(ports.size(), 2u * kPicks);
    for (uint16_t port : ports) EXPECT_TRUE(port < low || port > high) << port;
    EXPECT_EQ(std::set<uint16_t>(ports.begin(), ports.end()).size(), ports.size());
}

}  // namespace
