// The plugin loaded as ROS 2 loads it, in the test's controller-manager loop, against a
// simulated controller with a simulated arm of 6 or 7 joints.
#ifndef NQ_HARDWARE_TESTS_HARDWARE_FIXTURE_HPP
#define NQ_HARDWARE_TESTS_HARDWARE_FIXTURE_HPP

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <hardware_interface/hardware_info.hpp>

#include "control_loop.h"
#include "sim_arm.h"
#include "sim_controller.h"

namespace nq_hardware_test {

inline constexpr double kDeg = 3.14159265358979323846 / 180.0;
// The push cycle the tests ask for: its freshness window (10 units x 100 + 199 = 1199 ms) is
// longer than a busy machine stalls the simulated arm's pushes.
inline constexpr int kUdpCycleMs = 50;
inline constexpr int kFreshnessWindowMs = kUdpCycleMs / 5 * 100 + 199;

// Every log line of the process at warning or above, while it lives.
class LogLines {
public:
    LogLines();
    ~LogLines();
    std::vector<std::string> lines() const;
};

// Each joint's speed limit in the descriptions below.
inline constexpr double kSpeedLimitDegS = 180.0;

// The description's <ros2_control> block as controller_manager parses it: joints
// <prefix>joint1.., each limited to +-limit_deg and kSpeedLimitDegS.
hardware_interface::HardwareInfo description(int joints, int tcp_port, int udp_port, double limit_deg = 178.0,
                                             const std::string& prefix = "");

// The plugin nq_hardware/NqSystem created by pluginlib from its description file.
std::shared_ptr<hardware_interface::SystemInterface> load_plugin();

// Initializes, configures and activates the loop's component; false when a step did not give
// its state.
bool start(nq::ros2::ControlLoop& loop, const hardware_interface::HardwareInfo& info);

// A controller that commands these positions (rad) to the joints named in order.
nq::ros2::ControlLoop::Update hold(const std::vector<std::string>& joints, std::vector<double> radians);

// The line after a lost arm says what the component did and the sequence that recovers it.
void expect_loss_line(const std::string& line, const std::string& component = "nq_system");

// The "joint" of a set-point, in degrees.
std::vector<double> set_point_degrees(const nq::sim::Request& r);

struct Arm {
    // A simulated controller on tcp_port (0: any free one) that pushes to udp_port (0: a free one).
    explicit Arm(int joints, const std::array<double, 7>& degrees, uint16_t tcp_port = 0, uint16_t udp_port = 0);
    // The controller starts again with its arm at these angles: pushes and answers as before.
    void restart_arm(const std::array<double, 7>& degrees);
    nq::sim::SimController sim;
    uint16_t udp_port;
    std::unique_ptr<nq::sim::SimArm> arm;
    int joints;
};

}  // namespace nq_hardware_test

#endif  // NQ_HARDWARE_TESTS_HARDWARE_FIXTURE_HPP
