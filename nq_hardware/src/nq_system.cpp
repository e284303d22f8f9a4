#include "nq_hardware/nq_system.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <variant>

#include <hardware_interface/types/hardware_interface_type_values.hpp>
#include <rclcpp/logging.hpp>

#include "arm_link.hpp"
#include "hardware_parameters.hpp"
#include "nq_commands.h"
#include "nq_motion.h"
#include "push_receiver.hpp"

namespace nq_hardware {

namespace {

using hardware_interface::CallbackReturn;
using hardware_interface::return_type;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
// How long on_configure waits for the first pushed state beyond its freshness window.
constexpr auto kFirstStateGrace = std::chrono::seconds(2);
// Between two connection attempts.
constexpr auto kRetryPause = std::chrono::seconds(1);
// How far past its speed limit a set-point may reach: the pushed state's own delay through the
// controller and the network, and the rounding of the limit.
constexpr double kReachMargin = 1.2;

rclcpp::Logger logger() { return rclcpp::get_logger("nq_hardware"); }

// How long a pushed state is current, as the library counts it: the push cycle (in 5 ms units)
// times 100, plus 199 ms.
int64_t freshness_window_ns(int udp_cycle_ms) {
    return (static_cast<int64_t>(udp_cycle_ms / kPushUnitMs) * 100 + 199) * 1'000'000;
}

}  // namespace

NqSystem::NqSystem() = default;
NqSystem::~NqSystem() {
    disconnect();
    finish_closing();
}

CallbackReturn NqSystem::on_init(const hardware_interface::HardwareInfo& info) {
    if (SystemInterface::on_init(info) != CallbackReturn::SUCCESS) return CallbackReturn::ERROR;
    auto read = read_description(info);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
        RCLCPP_ERROR(logger(), "%s", refusal->c_str());
        return CallbackReturn::ERROR;
    }
    description_ = std::make_unique<Description>(std::get<Description>(std::move(read)));
    const std::size_t n = description_->joints.size();
    position_.assign(n, 0.0);
    velocity_.assign(n, 0.0);
    command_.assign(n, std::nan(""));
    window_ns_ = freshness_window_ns(description_->arm.udp_cycle_ms);
    return CallbackReturn::SUCCESS;
}

std::vector<hardware_interface::StateInterface> NqSystem::export_state_interfaces() {
    std::vector<hardware_interface::StateInterface> out;
    for (std::size_t j = 0; j < position_.size(); ++j) {
        const std::string& name = description_->joints[j].name;
        out.emplace_back(name, hardware_interface::HW_IF_POSITION, &position_[j]);
        out.emplace_back(name, hardware_interface::HW_IF_VELOCITY, &velocity_[j]);
    }
    return out;
}

std::vector<hardware_interface::CommandInterface> NqSystem::export_command_interfaces() {
    std::vector<hardware_interface::CommandInterface> out;
    for (std::size_t j = 0; j < command_.size(); ++j)
        out.emplace_back(description_->joints[j].name, hardware_interface::HW_IF_POSITION, &command_[j]);
    return out;
}

return_type NqSystem::prepare_command_mode_switch(const std::vector<std::string>& start_interfaces,
                                                  const std::vector<std::string>&) {
    // A controller that streams some joints only would leave the others to nobody.
    std::size_t ours = 0;
    for (const auto& joint : description_->joints) {
        for (const auto& name : start_interfaces)
            ours += name == joint.name + "/" + hardware_interface::HW_IF_POSITION ? 1 : 0;
    }
    if (ours != 0 && ours != description_->joints.size()) {
        RCLCPP_ERROR(logger(), "a controller claims the position commands of %zu joints: the arm takes all %zu at once",
                     ours, description_->joints.size());
        return return_type::ERROR;
    }
    return return_type::OK;
}

CallbackReturn NqSystem::connect() {
    if (link_ && link_->is_open()) return CallbackReturn::SUCCESS;
    finish_closing();
    const ArmParameters& arm = description_->arm;
    if (PushReceiver::taken(arm.arm_ip, arm.udp_port)) {
        RCLCPP_ERROR(logger(),
                     "%s: another component of this process already takes what %s pushes to UDP port %d: give each "
                     "arm its own udp_port",
                     info_.name.c_str(), arm.arm_ip.c_str(), arm.udp_port);
        return CallbackReturn::ERROR;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(arm.connect_timeout_s);
    for (int attempt = 1;; ++attempt) {
        const std::string failed = connect_once();
        if (failed.empty()) return CallbackReturn::SUCCESS;
        const auto now = std::chrono::steady_clock::now();
        if (now >= give_up) {
            RCLCPP_ERROR(logger(), "%s (attempt %d; connect_timeout %d s)", failed.c_str(), attempt,
                         arm.connect_timeout_s);
            return CallbackReturn::ERROR;
        }
        RCLCPP_WARN(logger(), "%s (attempt %d): trying again until connect_timeout %d s", failed.c_str(), attempt,
                    arm.connect_timeout_s);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryPause, give_up - now));
    }
}

std::string NqSystem::connect_once() {
    const ArmParameters& arm = description_->arm;
    receiver_ = std::make_unique<PushReceiver>(arm.arm_ip, arm.udp_port);
    link_ = std::make_unique<ArmLink>();
    std::string failed = link_->open(arm, static_cast<int>(description_->joints.size()));
    if (failed.empty()) {
        // A connection start clears the library's callback.
        PushReceiver::listen();
        if (wait_for_first_state()) {
            failed_ = false;
            last_count_ = 0;
            return "";
        }
        failed = "no pushed state from the arm at " + arm.arm_ip + " on UDP port " + std::to_string(arm.udp_port) +
                 ": is udp_ip this computer's address?";
        link_->close();
    }
    link_.reset();
    receiver_.reset();
    return failed;
}

bool NqSystem::wait_for_first_state() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::nanoseconds(window_ns_) + kFirstStateGrace;
    PushedState s;
    while (!(receiver_->latest(&s) == PushReceiver::Read::kState && steady_ns() - s.arrival_ns <= window_ns_)) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPushUnitMs));
    }
    return true;
}

void NqSystem::disconnect() {
    streaming_ = false;
    receiver_.reset();
    if (!link_) return;
    // Every connect waited for the close before: none runs now, and this returns at once.
    finish_closing();
    closing_ = std::thread([link = std::move(link_)] {
        const std::string failed = link->close();
        if (!failed.empty()) RCLCPP_ERROR(logger(), "%s", failed.c_str());
    });
}

void NqSystem::finish_closing() {
    if (closing_.joinable()) closing_.join();
}

CallbackReturn NqSystem::on_configure(const rclcpp_lifecycle::State&) { return connect(); }

CallbackReturn NqSystem::on_activate(const rclcpp_lifecycle::State&) {
    if (connect() != CallbackReturn::SUCCESS) return CallbackReturn::ERROR;
    if (!fresh_state(steady_ns())) {
        RCLCPP_ERROR(logger(), "no current pushed state from the arm at %s: not activated",
                     description_->arm.arm_ip.c_str());
        return CallbackReturn::ERROR;
    }
    // Hold where the arm is: activation never moves it.
    for (std::size_t j = 0; j < command_.size(); ++j) {
        command_[j] = position_[j];
        velocity_[j] = 0.0;
    }
    held_reported_ = false;
    streaming_ = true;
    return CallbackReturn::SUCCESS;
}

// The stop is sent, not waited for: another component of the loop keeps its cycle.
CallbackReturn NqSystem::on_deactivate(const rclcpp_lifecycle::State&) {
    disconnect();
    return CallbackReturn::SUCCESS;
}
CallbackReturn NqSystem::on_cleanup(const rclcpp_lifecycle::State&) {
    disconnect();
    return CallbackReturn::SUCCESS;
}
CallbackReturn NqSystem::on_shutdown(const rclcpp_lifecycle::State&) {
    disconnect();
    return CallbackReturn::SUCCESS;
}

// Runs on the loop's thread, inside the read() or write() that failed: unconfigured again, and
// a new configure connects anew.
CallbackReturn NqSystem::on_error(const rclcpp_lifecycle::State&) {
    disconnect();
    return CallbackReturn::SUCCESS;
}

// Takes the latest push into the state interfaces; false when none is current.
bool NqSystem::fresh_state(int64_t now_ns) {
    if (!receiver_) return false;
    PushedState s;
    switch (receiver_->latest(&s)) {
        case PushReceiver::Read::kNone: return false;
        case PushReceiver::Read::kBusy: return last_count_ != 0 && now_ns - last_arrival_ns_ <= window_ns_;
        case PushReceiver::Read::kState: break;
    }
    if (now_ns - s.arrival_ns > window_ns_) return false;
    if (s.count == last_count_) return true;
    const bool speeds = link_->pushes_speed();
    const double dt = static_cast<double>(s.arrival_ns - last_arrival_ns_) * 1e-9;
    for (std::size_t j = 0; j < position_.size(); ++j) {
        const double p = static_cast<double>(s.position_deg[j]) * kDegToRad;
        if (speeds) {
            velocity_[j] = static_cast<double>(s.speed_deg_s[j]) * kDegToRad;
        } else if (last_count_ != 0 && dt > 0) {
            velocity_[j] = (p - position_[j]) / dt;
        }
        position_[j] = p;
    }
    last_count_ = s.count;
    last_arrival_ns_ = s.arrival_ns;
    return true;
}

return_type NqSystem::read(const rclcpp::Time&, const rclcpp::Duration&) {
    if (failed_) return return_type::ERROR;
    if (!link_) return return_type::OK;  // deactivated: not connected, nothing to read
    if (fresh_state(steady_ns())) return return_type::OK;
    report_loss("no pushed state from the arm at " + description_->arm.arm_ip + " for over " +
                std::to_string(window_ns_ / 1'000'000) + " ms");
    return return_type::ERROR;
}

void NqSystem::report_loss(const std::string& what) {
    failed_ = true;
    const char* name = info_.name.c_str();
    RCLCPP_ERROR(logger(),
                 "%s: %s stops streaming, closes its connection and is unconfigured; its controllers stay active "
                 "and move nothing. Once the arm answers: set_hardware_component_state %s inactive, deactivate its "
                 "controllers, set_hardware_component_state %s active, activate its controllers",
                 what.c_str(), name, name, name);
}

bool NqSystem::within_reach(std::size_t j, double command, double cycle_s, int64_t now_ns) {
    const JointDescription& joint = description_->joints[j];
    if (command < joint.min || command > joint.max) {
        if (!held_reported_)
            RCLCPP_WARN(logger(), "%s command %.4f rad is outside %.4f..%.4f: not sent", joint.name.c_str(), command,
                        joint.min, joint.max);
        held_reported_ = true;
        return false;
    }
    // Where the arm can be by now, from the pushed state's age, and one cycle on from there.
    const double age_s = static_cast<double>(now_ns - last_arrival_ns_) * 1e-9;
    const double reach = joint.velocity * (cycle_s + age_s) * kReachMargin;
    const double distance = std::fabs(command - position_[j]);
    if (distance <= reach) return true;
    if (!held_reported_)
        RCLCPP_WARN(logger(),
                    "%s command %.4f rad is %.4f rad from the measured %.4f rad, farther than the joint goes in a "
                    "cycle at its speed limit (%.4f rad): not sent; streaming resumes with a command within reach",
                    joint.name.c_str(), command, distance, position_[j], reach);
    held_reported_ = true;
    return false;
}

return_type NqSystem::write(const rclcpp::Time&, const rclcpp::Duration& period) {
    if (failed_) return return_type::ERROR;
    if (!streaming_) return return_type::OK;
    float set_point[7] = {};
    const int64_t now = steady_ns();
    // A cycle right after a late one comes early: the arm still has its stream's whole period.
    const double cycle_s = std::max(period.seconds(), kPushUnitMs * 1e-3);
    for (std::size_t j = 0; j < command_.size(); ++j) {
        const double c = command_[j];
        // A controller that holds leaves NaN: nothing is sent.
        if (std::isnan(c)) return return_type::OK;
        if (!within_reach(j, c, cycle_s, now)) return return_type::OK;
        set_point[j] = static_cast<float>(c * kRadToDeg);
    }
    // Straight onto the socket, as the trajectory player streams: a late cycle queues nothing.
    if (const int status = Movej_CANFD_With_Radio(link_->socket(), set_point, true, 0.0f, 0, 0); status != 0) {
        report_loss("the set-point to the arm at " + description_->arm.arm_ip + " failed with status " +
                    std::to_string(status) + ": the connection is lost");
        return return_type::ERROR;
    }
    held_reported_ = false;
    return return_type::OK;
}

}  // namespace nq_hardware

#include <pluginlib/class_list_macros.hpp>

PLUGINLIB_EXPORT_CLASS(nq_hardware::NqSystem, hardware_interface::SystemInterface)
