#include "free_port.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace nq::sim {
namespace {

constexpr int kWindow = 10000;

// [first, last] of the ports handed out: below the system's range for bind(0) and outgoing
// sockets, or above it when there is no room below.
std::pair<int, int> window() {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    if (low - kWindow > 1024) return {low - kWindow, low - 1};
    return {high + 1, 65535};
}

bool bindable(int type, int port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The counter is a file of the user's shared by every test process, C++ and Python alike,
// read and advanced under an exclusive lock.
uint16_t next_free(int type) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/nq-test-ports-" + std::to_string(::getuid());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) throw std::runtime_error("free port: cannot lock " + path);
    char text[16] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const auto [first, last] = window();
    const int size = last - first + 1;
    int offset = n > 0 ? std::atoi(text) : 0;
    int port = 0;
    for (int tried = 0; tried < size && port == 0; ++tried) {
        const int candidate = first + (offset++ % size + size) % size;
        if (bindable(type, candidate)) port = candidate;
    }
    const int length = std::snprintf(text, sizeof text, "%d\n", offset % size);
    const bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text, length, 0) == length;
    ::close(fd);  // lets the lock go
    if (port == 0 || !written) throw std::runtime_error("free port: none left in the window");
    return static_cast<uint16_t>(port);
}

}  // namespace

uint16_t free_udp_port() { return next_free(SOCK_DGRAM); }
uint16_t free_tcp_port() { return next_free(SOCK_STREAM); }

}  // namespace nq::sim
