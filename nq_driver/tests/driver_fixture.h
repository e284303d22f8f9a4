// Runs nq_driver in-process against the simulated controller and arm, and watches
// its topics from a node of the test.
#ifndef NQ_DRIVER_TESTS_DRIVER_FIXTURE_H
#define NQ_DRIVER_TESTS_DRIVER_FIXTURE_H

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rclcpp/rclcpp.hpp>

#include "driver_context.h"
#include "driver_main.h"
#include "sim_arm_profile.h"
#include "sim_controller.h"
#include "spinning_thread.h"
#include "startup_profile.h"

namespace driver_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls a condition; true when it held before the timeout.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

// A socket bound to 127.0.0.1 on a port the system picks; the port goes to *port.
inline int bound_loopback(int type, uint16_t* port) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// A port nothing answers on (kept bound, not listening, while the object lives).
class DeadPort {
public:
    DeadPort() : fd_(bound_loopback(SOCK_STREAM, &port_)) {}
    ~DeadPort() { close(fd_); }
    uint16_t port() const { return port_; }

private:
    uint16_t port_ = 0;
    int fd_ = -1;
};

using nq::sim::free_udp_port;

inline std::string device_file() {
    char path[] = "/tmp/nq_driver_devices_XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    std::ofstream(path) << "ctrl_io_devices:\n  - ctrl_io_id: 1\n    ctrl_io_init_para: {}\n";
    return path;
}

// Messages of one topic with their arrival times. What the callback fills is shared
// with it, so a delivery still running while the recorder goes writes to live memory.
template <typename MsgT>
class Recorder {
public:
    Recorder(rclcpp::Node& node, const std::string& topic)
        : sub_(node.create_subscription<MsgT>(topic, rclcpp::QoS(1000), [seen = seen_](std::shared_ptr<MsgT> m) {
              std::lock_guard<std::mutex> lock(seen->mutex);
              seen->messages.push_back(*m);
              seen->times.push_back(Clock::now());
          })) {}
    size_t count() const {
        std::lock_guard<std::mutex> lock(seen_->mutex);
        return seen_->messages.size();
    }
    std::vector<MsgT> messages() const {
        std::lock_guard<std::mutex> lock(seen_->mutex);
        return seen_->messages;
    }
    std::vector<Clock::time_point> times() const {
        std::lock_guard<std::mutex> lock(seen_->mutex);
        return seen_->times;
    }

private:
    struct Seen {
        std::mutex mutex;
        std::vector<MsgT> messages;
        std::vector<Clock::time_point> times;
    };
    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
    typename rclcpp::Subscription<MsgT>::SharedPtr sub_;
};

class DriverTest : public ::testing::Test {
protected:
    ~DriverTest() override { stop(); }

    // Starts the driver on its own thread with the simulated controller's port (or port).
    void start(std::vector<std::string> params = {}, int port = -1) {
        devices_ = device_file();
        args_ = {"nq_driver", "--ros-args"};
        std::vector<std::string> all = {"arm_configs:=" + devices_, "arm_ip:=127.0.0.1",
                                        "tcp_port:=" + std::to_string(port < 0 ? sim.port() : port),
                                        "udp_port:=" + std::to_string(udp_port)};
        if (give_udp_ip) all.push_back("udp_ip:=127.0.0.1");
        all.insert(all.end(), params.begin(), params.end());
        for (const auto& p : all) {
            args_.push_back("-p");
            args_.push_back(p);
        }
        driver_ = std::thread([this] {
            std::vector<char*> argv;
            for (auto& a : args_) argv.push_back(a.data());
            result_ = run_driver(ctx, static_cast<int>(argv.size()), argv.data());
            done_ = true;
        });
        // Signals raised by a test must find rclcpp's handlers in place.
        ASSERT_TRUE(eventually([] { return rclcpp::ok() && rclcpp::signal_handlers_installed(); }));
        // Like its node, the executor needs the context the driver initialised.
        observer_ = std::make_shared<rclcpp::Node>("driver_test_observer");
        executor_ = std::make_unique<rclcpp::executors::SingleThreadedExecutor>();
        executor_->add_node(observer_);
        spinner_ = std::make_unique<SpinningThread>(*executor_);
    }

    // The driver's result, or -1 when it has not ended within the timeout.
    int wait_exit(std::chrono::milliseconds timeout = 15000ms) {
        if (!eventually([this] { return done_.load(); }, timeout)) return -1;
        return result_;
    }

    void stop() {
        spinner_.reset();  // before the context goes
        if (driver_.joinable()) {
            if (!done_) {
                ctx.request_stop();
                rclcpp::shutdown();
            }
            driver_.join();
        }
        if (!devices_.empty()) std::remove(devices_.c_str());
    }

    nq::sim::SimController sim;
    std::unique_ptr<nq::sim::SimArm> arm;
    // The driver's run: what its nodes and player share, fresh for each test.
    DriverContext ctx;
    uint16_t udp_port = free_udp_port();
    bool give_udp_ip = true;  // false: the driver finds the push address itself
    std::shared_ptr<rclcpp::Node> observer_;

    // Connection of the latest connection start-up (the reachability probes connect too).
    int command_connection() const {
        const auto infos = sim.requests("get_current_tool_frame");
        return infos.empty() ? -1 : infos.back().connection;
    }
    size_t startups() const { return sim.requests("get_current_tool_frame").size(); }

    // Default profile and a simulated arm standing at the given joints.
    void simulate(nq::sim::SimArmConfig config = {}, nq::sim::StartupProfile profile = {}) {
        profile.joints = config.joints;
        arm = nq::sim::install_default_arm(sim, profile, config);
    }

private:
    std::string devices_;
    std::vector<std::string> args_;
    std::thread driver_;
    std::atomic<int> result_{-1};
    std::atomic<bool> done_{false};
    std::unique_ptr<rclcpp::executors::SingleThreadedExecutor> executor_;
    std::unique_ptr<SpinningThread> spinner_;
};

}  // namespace driver_test

#endif  // NQ_DRIVER_TESTS_DRIVER_FIXTURE_H
