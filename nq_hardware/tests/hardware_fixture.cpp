/*
 * Builds what the hardware tests stand on: a component description, the plugin instance, a
 * simulated controller with its arm, and a capture of the log. The description and the Arm are
 * made separately, so the caller has to give both the same ports. Once start has brought a loop to
 * active, the function that hold returns can feed it commands. Captured log lines share one buffer
 * for the whole process, guarded by a mutex.
 */
#include "hardware_fixture.hpp"

#include <rcutils/logging.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <lifecycle_msgs/msg/state.hpp>
#include <pluginlib/class_loader.hpp>

#include "sim_arm_profile.h"
#include "startup_profile.h"

namespace nq_hardware_test {

namespace {

std::mutex log_mutex;
std::vector<std::string> log_lines;

// The text is formatted before the lock is taken, so the mutex covers only the append. Anything
// past 1023 characters is cut off.
void capture(const rcutils_log_location_t*, int severity, const char*, rcutils_time_point_value_t, const char* format,
             va_list* args) {
    if (severity < RCUTILS_LOG_SEVERITY_WARN) return;
    char line[1024];
    va_list copy;
    // vsnprintf uses up the list it reads, so it gets a copy and the caller's list stays usable.
    va_copy(copy, *args);
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    std::lock_guard<std::mutex> lock(log_mutex);
    log_lines.emplace_back(line);
}

}  // namespace

LogLines::LogLines() {
    // This comes before the handler is set, because a first initialisation installs the console
    // handler and would replace capture.
    if (rcutils_logging_initialize() != RCUTILS_RET_OK) std::abort();
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        log_lines.clear();
    }
    rcutils_logging_set_output_handler(capture);
}
LogLines::~LogLines() { rcutils_logging_set_output_handler(rcutils_logging_console_output_handler); }
std::vector<std::string> LogLines::lines() const {
    std::lock_guard<std::mutex> lock(log_mutex);
    return log_lines;
}

hardware_interface::HardwareInfo description(int joints, int tcp_port, int udp_port, double limit_deg,
                                             const std::string& prefix) {
    hardware_interface::HardwareInfo info;
    info.name = prefix + "nq_system";
    info.type = "system";
    info.hardware_class_type = "nq_hardware/NqSystem";
    info.hardware_parameters = {{"arm_ip", "127.0.0.1"},
                                {"tcp_port", std::to_string(tcp_port)},
                                {"udp_ip", "127.0.0.1"},
                                {"udp_port", std::to_string(udp_port)},
                                {"udp_cycle", std::to_string(kUdpCycleMs)}};
    for (int j = 1; j <= joints; ++j) {
        hardware_interface::ComponentInfo joint;
        joint.name = prefix + "joint" + std::to_string(j);
        joint.type = "joint";
        // to_string writes six decimals: 178 degrees become 3.106686. The minimum is the same text
        // behind a minus sign, so limit_deg must not be negative.
        const std::string limit = std::to_string(limit_deg * kDeg);
        joint.command_interfaces.push_back({"position", "-" + limit, limit, "", "double", 1});
        joint.state_interfaces.push_back({"position", "", "", "", "double", 1});
        const std::string speed = std::to_string(kSpeedLimitDegS * kDeg);
        joint.state_interfaces.push_back({"velocity", "-" + speed, speed, "", "double", 1});
        info.joints.push_back(joint);
    }
    return info;
}

std::shared_ptr<hardware_interface::SystemInterface> load_plugin() {
    // Set before the loader is built, as its constructor searches this path for plugin
    // descriptions; the 1 overwrites an inherited value.
    setenv("AMENT_PREFIX_PATH", NQ_AMENT_PREFIX, 1);
    pluginlib::ClassLoader<hardware_interface::SystemInterface> loader("hardware_interface",
                                                                       "hardware_interface::SystemInterface");
    return loader.createSharedInstance("nq_hardware/NqSystem");
}

bool start(nq::ros2::ControlLoop& loop, const hardware_interface::HardwareInfo& info) {
    using lifecycle_msgs::msg::State;
    // The chain stops at the first step that ends in another state, so later steps are not tried.
    return loop.initialize(info) == State::PRIMARY_STATE_UNCONFIGURED &&
           loop.configure() == State::PRIMARY_STATE_INACTIVE && loop.activate() == State::PRIMARY_STATE_ACTIVE;
}

nq::ros2::ControlLoop::Update hold(const std::vector<std::string>& joints, std::vector<double> radians) {
    // The closure owns both vectors and may outlive the caller's; radians needs at least one entry
    // per joint.
    return [joints, radians = std::move(radians)](nq::ros2::ControlLoop& l, int) {
        for (std::size_t j = 0; j < joints.size(); ++j) l.set_command(joints[j] + "/position", radians[j]);
    };
}

void expect_loss_line(const std::string& line, const std::string& component) {
    const std::string did = component + " stops streaming, closes its connection and is unconfigured";
    const std::string recover = "set_hardware_component_state " + component +
                                " inactive, deactivate its controllers, " + "set_hardware_component_state " +
                                component + " active, activate its controllers";
    EXPECT_NE(line.find(did), std::string::npos) << line;
    EXPECT_NE(line.find(recover), std::string::npos) << line;
    EXPECT_EQ(line.find("the controllers stop"), std::string::npos) << line;
}

std::vector<double> set_point_degrees(const nq::sim::Request& r) {
    std::vector<double> out;
    const cJSON* joints = r.member("joint");
    // Values arrive in thousandths of a degree: 45000 gives 45.0. A request without the member
    // gives an empty vector.
    for (const cJSON* v = joints ? joints->child : nullptr; v; v = v->next) out.push_back(v->valuedouble / 1000.0);
    return out;
}

Arm::Arm(int joints, const std::array<double, 7>& degrees, uint16_t tcp_port, uint16_t udp_port)
    : sim(tcp_port), udp_port(udp_port != 0 ? udp_port : nq::sim::free_udp_port()), joints(joints) {
    restart_arm(degrees);
}

void Arm::restart_arm(const std::array<double, 7>& degrees) {
    // The old arm is destroyed before its successor is installed on the same sim, which stays in
    // place with its port.
    arm.reset();
    nq::sim::StartupProfile profile;
    profile.joints = joints;
    if (joints == 7) profile.product_version = "NQ51-T";
    profile.push_port = udp_port;
    nq::sim::SimArmConfig config;
    config.joints = joints;
    config.joint = degrees;
    arm = nq::sim::install_default_arm(sim, profile, config);
}

}  // namespace nq_hardware_test
