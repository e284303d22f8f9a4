// A controller that stopped reading, seen from the library's side: keeps a
// connected socket's send buffer full while alive. Whatever room the kernel
// finds later (a grown buffer, a receive window reopened) is filled again at
// once, so the library's next text on that socket cannot leave. The bytes are
// spaces; the peer is expected never to read them.
#ifndef NQ_TESTING_STALLED_SOCKET_H
#define NQ_TESTING_STALLED_SOCKET_H

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace nq::sim {

class StalledSocket {
public:
    // Full when the constructor returns.
    explicit StalledSocket(int sock) : sock_(sock) {
        fill();
        thread_ = std::thread([this] {
            while (!stop_) {
                fill();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~StalledSocket() {
        stop_ = true;
        thread_.join();
    }
    StalledSocket(const StalledSocket&) = delete;
    StalledSocket& operator=(const StalledSocket&) = delete;

private:
    void fill() const {
        const std::string filler(4096, ' ');
        while (send(sock_, filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
        }
    }

    int sock_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_STALLED_SOCKET_H
