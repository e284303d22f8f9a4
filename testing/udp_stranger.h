// A host the library is not connected to, sending to its push port: while
// alive, one datagram every 5 ms from a local address of its own (127.0.0.2:
// loopback, yet not the controller's 127.0.0.1).
#ifndef NQ_TESTING_UDP_STRANGER_H
#define NQ_TESTING_UDP_STRANGER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace nq::sim {

// A pushed state that reads whole as one, joint 1 at joint1_millideg.
inline std::string state_datagram(int joint1_millideg = 0) {
    return "{\"joint_status\":{\"joint_current\":[0,0,0,0,0,0],\"joint_en_flag\":[1,1,1,1,1,1],"
           "\"joint_err_code\":[0,0,0,0,0,0],\"joint_position\":[" +
           std::to_string(joint1_millideg) +
           ",0,0,0,0,0],\"joint_temperature\":[0,0,0,0,0,0],\"joint_voltage\":[0,0,0,0,0,0]},"
           "\"waypoint\":{\"quat\":[1000000,0,0,0],\"euler\":[0,0,0],\"position\":[0,0,0]},\"err\":[0]}";
}

class UdpStranger {
public:
    UdpStranger(uint16_t port, std::string datagram, const char* from = "127.0.0.2")
        : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        inet_pton(AF_INET, from, &own.sin_addr);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        thread_ = std::thread([this, to, text = std::move(datagram)] {
            while (bound_ && !stop_) {
                if (::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
                    ++sent_;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~UdpStranger() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    UdpStranger(const UdpStranger&) = delete;
    UdpStranger& operator=(const UdpStranger&) = delete;

    // Whether it could take its address (false: it sends nothing).
    bool ready() const { return bound_; }
    int sent() const { return sent_.load(); }

private:
    int fd_;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_UDP_STRANGER_H
