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

// The description's <ros2_control> block as controller_manager parses it: joints joint1..,
// each limited to +-limit_deg.
hardware_interface::HardwareInfo description(int joints, int tcp_port, int udp_port, double limit_deg = 178.0);

// The plugin nq_hardware/NqSystem created by pluginlib from its description file.
std::shared_ptr<hardware_interface::SystemInterface> load_plugin();

// The "joint" of a set-point, in degrees.
std::vector<double> set_point_degrees(const nq::sim::Request& r);

struct Arm {
    explicit Arm(int joints, const std::array<double, 7>& degrees);
    nq::sim::SimController sim;
    uint16_t udp_port;
    std::unique_ptr<nq::sim::SimArm> arm;
};

}  // namespace nq_hardware_test

#endif  // NQ_HARDWARE_TESTS_HARDWARE_FIXTURE_HPP
