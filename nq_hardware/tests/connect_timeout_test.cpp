// configure tries to connect until connect_timeout, with one line per failed attempt: a
// controller that starts after controller_manager is still reached.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "eventually.h"
#include "free_port.h"
#include "hardware_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using std::chrono::milliseconds;

// The timeout is passed as text, as hardware parameters are. The same text goes to attempt_lines,
// which looks for it in the log.
hardware_interface::HardwareInfo waiting(uint16_t tcp_port, uint16_t udp_port, const char* seconds) {
    auto info = description(6, tcp_port, udp_port);
    info.hardware_parameters["connect_timeout"] = seconds;
    return info;
}

// Lines "... (attempt 1): trying again ...", "... (attempt 2): ..." in order; how many.
int attempt_lines(const std::vector<std::string>& lines, const char* seconds) {
    // The number of lines accepted so far also gives the next attempt number, so a skipped,
    // repeated or swapped attempt fails here. The closing " s" keeps a timeout of 2 from matching
    // one of 20.
    int n = 0;
    for (const auto& line : lines) {
        const std::string expected =
            "(attempt " + std::to_string(n + 1) + "): trying again until connect_timeout " + seconds + " s";
        // EXPECT, since gtest's ASSERT macros need a function that returns void. A wrong line is
        // reported and still counted.
        EXPECT_NE(line.find(expected), std::string::npos) << line;
        EXPECT_NE(line.find("cannot connect to the arm at 127.0.0.1:"), std::string::npos) << line;
        ++n;
    }
    return n;
}

TEST(ConnectTimeoutTest, AControllerStartedThreeSecondsLateIsReached) {
    const uint16_t tcp_port = nq::sim::free_tcp_port();
    const uint16_t udp_port = nq::sim::free_udp_port();
    LogLines log;
    // Declared before the loop, so the loop is destroyed first and the arm outlives it.
    std::unique_ptr<Arm> arm;
    nq::ros2::ControlLoop loop(load_plugin());
    ASSERT_EQ(loop.initialize(waiting(tcp_port, udp_port, "30")), State::PRIMARY_STATE_UNCONFIGURED);
    // Starts the controller 3 s after configure's first attempt failed.
    std::thread late([&] {
        // A first log line shows that configure has already failed once. Without one in 30 s no
        // arm is started.
        if (!nq::sim::eventually([&] { return !log.lines().empty(); }, milliseconds(30000))) return;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        arm = std::make_unique<Arm>(6, std::array<double, 7>{}, tcp_port, udp_port);
    });
    const uint8_t state = loop.configure();
    // Joined before any check reads arm or the log: the thread writes arm by reference, and
    // destroying a thread still joinable would end the process.
    late.join();
    EXPECT_EQ(state, State::PRIMARY_STATE_INACTIVE);
    EXPECT_GE(attempt_lines(log.lines(), "30"), 1);
    EXPECT_EQ(loop.activate(), State::PRIMARY_STATE_ACTIVE);
}

TEST(ConnectTimeoutTest, NoControllerWithinTheTimeoutFailsConfigureWithItsLastAttempt) {
    LogLines log;
    nq::ros2::ControlLoop loop(load_plugin());
    ASSERT_EQ(loop.initialize(waiting(nq::sim::free_tcp_port(), nq::sim::free_udp_port(), "2")),
              State::PRIMARY_STATE_UNCONFIGURED);
    EXPECT_NE(loop.configure(), State::PRIMARY_STATE_INACTIVE);
    auto lines = log.lines();
    // One retry line at least, plus the closing line, which is worded differently and so is taken
    // off before attempt_lines sees the rest.
    ASSERT_GE(lines.size(), 2u);
    const std::string last = lines.back();
    lines.pop_back();
    const int tried = attempt_lines(lines, "2");
    // The closing line carries on the count: after three retry lines it must say attempt 4.
    EXPECT_NE(last.find("(attempt " + std::to_string(tried + 1) + "; connect_timeout 2 s)"), std::string::npos) << last;
}

}  // namespace
}  // namespace nq_hardware_test
