// A plain TCP client for checking what the simulated controller sends.
#ifndef NQ_TESTING_TESTS_SIM_TEST_CLIENT_H
#define NQ_TESTING_TESTS_SIM_TEST_CLIENT_H

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "sim_controller.h"

namespace nq::sim::test {

struct Received {
    std::string bytes;
    bool closed = false;  // EOF or reset seen
};

// Reads until `want` bytes came, the peer closed, or the time-out passed.
inline Received read_for(int fd, Millis timeout, std::size_t want = SIZE_MAX) {
    Received out;
    const auto until = Clock::now() + timeout;
    while (out.bytes.size() < want) {
        const auto left = std::chrono::duration_cast<Millis>(until - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            out.closed = true;
            break;
        }
        out.bytes.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

inline bool send_text(int fd, std::string_view bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A connected client that closes itself.
class Client {
public:
    explicit Client(uint16_t port) : fd_(connect_to(port)) {}
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace nq::sim::test

#endif  // NQ_TESTING_TESTS_SIM_TEST_CLIENT_H
