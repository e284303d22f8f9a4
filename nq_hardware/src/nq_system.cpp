#include "nq_hardware/nq_system.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <thread>
#include <tuple>
#include <variant>

#include <hardware_interface/types/hardware_interface_type_values.hpp>
#include <rclcpp/logging.hpp>

#include "arm_link.hpp"
#include "device_link.hpp"
#include "hardware_parameters.hpp"
#include "nq_commands.h"
#include "nq_motion.h"
#include "push_receiver.hpp"
#include "wake_word.hpp"

namespace nq_hardware {

namespace {

using hardware_interface::CallbackReturn;
using hardware_interface::return_type;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
// How long connecting waits for the first pushed state beyond its freshness window.
constexpr auto kFirstStateGrace = std::chrono::seconds(2);
// Between two connection attempts.
constexpr auto kRetryPause = std::chrono::seconds(1);
// Between two cycles the controller's command moves at most the joint's speed limit times the
// cycle's period; interpolating between a trajectory's waypoints may pass their speed by a
// fraction of it. Half again as much still keeps a jump to a stale command (degrees away) out.
constexpr double kStepMargin = 1.5;

rclcpp::Logger logger() { return rclcpp::get_logger("nq_hardware"); }

// How long a pushed state is current, as the library counts it: the push cycle (in 5 ms units)
// times 100, plus 199 ms.
int64_t freshness_window_ns(int udp_cycle_ms) {
    return (static_cast<int64_t>(udp_cycle_ms / kPushUnitMs) * 100 + 199) * 1'000'000;
}

}  // namespace

NqSystem::NqSystem() = default;
NqSystem::~NqSystem() {
    quit_.store(true);
    wake();
    if (link_thread_.joinable()) link_thread_.join();
}

#ifdef NQ_HARDWARE_OWNED_HANDLES
CallbackReturn NqSystem::on_init(const hardware_interface::HardwareComponentInterfaceParams& params) {
    if (SystemInterface::on_init(params) != CallbackReturn::SUCCESS) return CallbackReturn::ERROR;
    return start(params.hardware_info);
}

// The values live in the framework's handles; position_, velocity_ and command_ are the loop's
// working copies. A handle another thread holds at that instant keeps its value a cycle longer.
void NqSystem::share_state() {
    for (std::size_t j = 0; j < position_handles_.size(); ++j) {
        std::ignore = position_handles_[j]->set_value(position_[j]);
        std::ignore = velocity_handles_[j]->set_value(velocity_[j]);
    }
}
// Each handle is its own lock and its own cache lines: only the values that changed are written
// (most stay put between polls), and one that was busy is written again the next cycle.
void NqSystem::share_extra_state() {
    for (std::size_t k = 0; k < extra_state_handles_.size(); ++k) {
        const double v = extra_state_[k];
        if (!extra_unshared_[k] && (v == extra_shared_[k] || (std::isnan(v) && std::isnan(extra_shared_[k])))) continue;
        extra_shared_[k] = v;
        extra_unshared_[k] = !extra_state_handles_[k]->set_value(v);
    }
}
void NqSystem::take_commands() {
    for (std::size_t j = 0; j < command_handles_.size(); ++j) {
        if (const std::optional<double> c = command_handles_[j]->get_optional()) command_[j] = *c;
    }
    for (std::size_t k = 0; k < extra_command_handles_.size(); ++k) {
        const std::optional<double> c = extra_command_handles_[k]->get_optional();
        if (c) extra_command_[k] = *c;
        extra_fresh_[k] = c ? 1 : 0;
    }
}
void NqSystem::hold_commands() {
    for (std::size_t j = 0; j < command_handles_.size(); ++j) std::ignore = command_handles_[j]->set_value(command_[j]);
}
#else
CallbackReturn NqSystem::on_init(const hardware_interface::HardwareInfo& info) {
    if (SystemInterface::on_init(info) != CallbackReturn::SUCCESS) return CallbackReturn::ERROR;
    return start(info);
}

// The framework reads and writes position_, velocity_ and command_ themselves.
void NqSystem::share_state() {}
void NqSystem::share_extra_state() {}
void NqSystem::take_commands() {}
void NqSystem::hold_commands() {}
#endif

CallbackReturn NqSystem::start(const hardware_interface::HardwareInfo& info) {
    auto read = read_description(info);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
        RCLCPP_ERROR(logger(), "%s", refusal->c_str());
        return CallbackReturn::ERROR;
    }
    description_ = std::make_unique<Description>(std::get<Description>(std::move(read)));
    const ArmParameters& arm = description_->arm;
    if (PushReceiver::taken(arm.arm_ip, arm.udp_port)) {
        RCLCPP_ERROR(logger(),
                     "%s: another component of this process already takes what %s pushes to UDP port %d: give each "
                     "arm its own udp_port",
                     info_.name.c_str(), arm.arm_ip.c_str(), arm.udp_port);
        return CallbackReturn::ERROR;
    }
    receiver_ = std::make_unique<PushReceiver>(arm.arm_ip, arm.udp_port);
    const std::size_t n = description_->joints.size();
    position_.assign(n, 0.0);
    velocity_.assign(n, 0.0);
    command_.assign(n, std::nan(""));
    sent_.assign(n, 0.0);
    window_ns_ = freshness_window_ns(arm.udp_cycle_ms);
    const ArmInterfaces& table = description_->interfaces;
    extra_state_.assign(table.states.size(), std::nan(""));
    extra_command_.assign(table.commands.size(), std::nan(""));
    handed_.assign(table.commands.size(), std::nan(""));
    // Read every cycle where the framework holds the values itself.
    extra_fresh_.assign(table.commands.size(), 1);
    pushed_extra_.assign(pushed::kCount, std::nanf(""));
    devices_ = std::make_unique<DeviceLink>(info_.name, table);
    link_thread_ = std::thread([this] { link_loop(); });
    return CallbackReturn::SUCCESS;
}

#ifndef NQ_HARDWARE_OWNED_HANDLES
std::vector<hardware_interface::StateInterface> NqSystem::export_state_interfaces() {
    std::vector<hardware_interface::StateInterface> out;
    for (std::size_t j = 0; j < position_.size(); ++j) {
        const std::string& name = description_->joints[j].name;
        out.emplace_back(name, hardware_interface::HW_IF_POSITION, &position_[j]);
        out.emplace_back(name, hardware_interface::HW_IF_VELOCITY, &velocity_[j]);
    }
    const auto& table = description_->interfaces;
    for (std::size_t k = 0; k < table.states.size(); ++k)
        out.emplace_back(table.states[k].component, table.states[k].interface, &extra_state_[k]);
    return out;
}

std::vector<hardware_interface::CommandInterface> NqSystem::export_command_interfaces() {
    std::vector<hardware_interface::CommandInterface> out;
    for (std::size_t j = 0; j < command_.size(); ++j)
        out.emplace_back(description_->joints[j].name, hardware_interface::HW_IF_POSITION, &command_[j]);
    const auto& table = description_->interfaces;
    for (std::size_t k = 0; k < table.commands.size(); ++k)
        out.emplace_back(table.commands[k].component, table.commands[k].interface, &extra_command_[k]);
    return out;
}
#endif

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

void NqSystem::wake() { wake_one(wakes_); }

void NqSystem::link_loop() {
    const ArmParameters& arm = description_->arm;
    uint32_t closes_done = close_requests_.load();
    uint32_t stops_done = stop_requests_.load();
    uint64_t sent_seq = set_point_seq_.load();
    auto next_attempt = std::chrono::steady_clock::now();
    auto give_up_logging = next_attempt;
    int attempt = 0;
    while (!quit_.load()) {
        const uint32_t ticket = wakes_.load(std::memory_order_acquire);
        devices_->pass_on();
        if (const uint32_t closes = close_requests_.load(); closes != closes_done) {
            closes_done = closes;
            close_link();
            attempt = 0;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!want_connected_.load()) {
            close_link();
            attempt = 0;
        } else if (!link_ && now >= next_attempt) {
            if (attempt == 0) give_up_logging = now + std::chrono::seconds(arm.connect_timeout_s);
            ++attempt;
            const std::string failed = connect_once();
            if (failed.empty()) {
                if (now > give_up_logging)
                    RCLCPP_INFO(logger(), "%s: connected to the arm at %s (attempt %d)", info_.name.c_str(),
                                arm.arm_ip.c_str(), attempt);
                sent_seq = set_point_seq_.load();
                stops_done = stop_requests_.load();
                attempt = 0;
            } else if (now < give_up_logging) {
                RCLCPP_WARN(logger(), "%s (attempt %d): trying again until connect_timeout %d s", failed.c_str(),
                            attempt, arm.connect_timeout_s);
            } else if (now - give_up_logging < kRetryPause) {
                RCLCPP_ERROR(logger(),
                             "%s (attempt %d; connect_timeout %d s): %s goes on trying every second; once the arm "
                             "answers, set_hardware_component_state %s active",
                             failed.c_str(), attempt, arm.connect_timeout_s, info_.name.c_str(), info_.name.c_str());
            }
            next_attempt = std::chrono::steady_clock::now() + kRetryPause;
        }
        if (link_) {
            if (const uint32_t stops = stop_requests_.load(); stops != stops_done) {
                stops_done = stops;
                if (const int status = Move_Stop_Cmd(link_->socket(), true); status != 0)
                    RCLCPP_ERROR(logger(), "%s: the arm's stop got status %d", info_.name.c_str(), status);
            }
            // The latest set-point only: one the loop replaced meanwhile is not worth sending.
            const uint64_t seq = set_point_seq_.load(std::memory_order_acquire);
            if (seq != sent_seq && (seq & 1) == 0) {
                float degrees[7];
                for (int j = 0; j < 7; ++j) degrees[j] = set_point_[j].load(std::memory_order_acquire);
                if (set_point_seq_.load(std::memory_order_relaxed) == seq) {
                    sent_seq = seq;
                    // Straight onto the socket, as the trajectory player streams.
                    if (const int status = Movej_CANFD_With_Radio(link_->socket(), degrees, true, 0.0f, 0, 0);
                        status != 0) {
                        // Lost until a new configure: the loop reports it and the component goes
                        // to unconfigured.
                        want_connected_.store(false);
                        lost_status_.store(status);
                        close_link();
                    }
                }
                continue;
            }
        }
        const auto pause = link_ || !want_connected_.load() ? std::chrono::steady_clock::duration(kRetryPause)
                                                            : next_attempt - std::chrono::steady_clock::now();
        sleep_on(wakes_, ticket, pause);
    }
    close_link();
}

std::string NqSystem::connect_once() {
    const ArmParameters& arm = description_->arm;
    connection_start_ns_.store(steady_ns());
    link_ = std::make_unique<ArmLink>();
    std::string failed = link_->open(arm, static_cast<int>(description_->joints.size()));
    if (failed.empty()) {
        // A connection start clears the library's callback.
        PushReceiver::listen();
        if (wait_for_first_state()) {
            lost_status_.store(0);
            devices_->attach(link_->socket());
            connected_.store(true);
            return "";
        }
        failed = "no pushed state from the arm at " + arm.arm_ip + " on UDP port " + decimal(arm.udp_port) +
                 ": is udp_ip this computer's address?";
        link_->close();
    }
    link_.reset();
    return failed;
}

bool NqSystem::wait_for_first_state() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::nanoseconds(window_ns_) + kFirstStateGrace;
    PushedState s;
    while (!(receiver_->latest(&s) == PushReceiver::Read::kState && s.arrival_ns >= connection_start_ns_.load() &&
             steady_ns() - s.arrival_ns <= window_ns_)) {
        if (std::chrono::steady_clock::now() >= give_up || quit_.load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPushUnitMs));
    }
    return true;
}

void NqSystem::close_link() {
    connected_.store(false);
    if (!link_) return;
    // The device thread asks nothing more on the connection; the stop goes out first, and only
    // then does the close wait for a device request under way (its descriptor's number must not
    // go to another connection while that request still uses it).
    devices_->detach();
    const std::string failed = link_->close([this] { devices_->wait_idle(); });
    if (!failed.empty()) RCLCPP_ERROR(logger(), "%s: %s", info_.name.c_str(), failed.c_str());
    link_.reset();
}

void NqSystem::request_close() {
    streaming_ = false;
    want_connected_.store(false);
    close_requests_.fetch_add(1);
    wake();
}

// Connecting goes on in the background: the resource manager's lock, which every component's
// cycle takes, is not held for the network.
CallbackReturn NqSystem::on_configure(const rclcpp_lifecycle::State&) {
#ifdef NQ_HARDWARE_OWNED_HANDLES
    // Exported by now, and kept for the component's life.
    if (command_handles_.empty()) {
        for (const auto& joint : description_->joints) {
            position_handles_.push_back(
                get_state_interface_handle(joint.name + "/" + hardware_interface::HW_IF_POSITION));
            velocity_handles_.push_back(
                get_state_interface_handle(joint.name + "/" + hardware_interface::HW_IF_VELOCITY));
            command_handles_.push_back(
                get_command_interface_handle(joint.name + "/" + hardware_interface::HW_IF_POSITION));
        }
        for (const auto& slot : description_->interfaces.states)
            extra_state_handles_.push_back(get_state_interface_handle(slot.component + "/" + slot.interface));
        for (const auto& slot : description_->interfaces.commands)
            extra_command_handles_.push_back(get_command_interface_handle(slot.component + "/" + slot.interface));
        extra_shared_.assign(extra_state_handles_.size(), std::nan(""));
        extra_unshared_.assign(extra_state_handles_.size(), 1);
    }
#endif
    failed_ = false;
    configured_ns_ = steady_ns();
    want_connected_.store(true);
    wake();
    return CallbackReturn::SUCCESS;
}

CallbackReturn NqSystem::on_activate(const rclcpp_lifecycle::State&) {
    const ArmParameters& arm = description_->arm;
    // At start-up nothing streams yet: the first activation may wait for the connection.
    if (!activated_before_) {
        const int64_t until = configured_ns_ + static_cast<int64_t>(arm.connect_timeout_s) * 1'000'000'000 +
                              window_ns_ + std::chrono::nanoseconds(kFirstStateGrace).count();
        while (!connected_.load() && steady_ns() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPushUnitMs));
    }
    if (!connected_.load() || !fresh_state(steady_ns())) {
        // Connected, yet the arm pushes nothing current: its push was switched off meanwhile (by
        // another program, or by a command of an earlier connection that came late). A new
        // connection sets it again, so that the next activation finds a state.
        if (connected_.load()) {
            RCLCPP_WARN(logger(), "%s: the arm at %s pushes no current state: connecting again", info_.name.c_str(),
                        arm.arm_ip.c_str());
            close_requests_.fetch_add(1);
            wake();
        }
        RCLCPP_ERROR(logger(),
                     "%s: not connected to the arm at %s with a current pushed state: not activated; it goes on "
                     "trying, set_hardware_component_state %s active again once the arm answers",
                     info_.name.c_str(), arm.arm_ip.c_str(), info_.name.c_str());
        return CallbackReturn::FAILURE;
    }
    activated_before_ = true;
    // Hold where the arm is: activation never moves it.
    for (std::size_t j = 0; j < command_.size(); ++j) {
        command_[j] = position_[j];
        velocity_[j] = 0.0;
    }
    share_state();
    hold_commands();
    continuous_ = false;
    tracking_ = false;
    held_reported_ = false;
    failed_ = false;
    stop_requested_ = false;
    streaming_ = true;
    return CallbackReturn::SUCCESS;
}

// The stop is handed to the link thread: another component of the loop keeps its cycle.
CallbackReturn NqSystem::on_deactivate(const rclcpp_lifecycle::State&) {
    streaming_ = false;
    stop_requests_.fetch_add(1);
    wake();
    return CallbackReturn::SUCCESS;
}
CallbackReturn NqSystem::on_cleanup(const rclcpp_lifecycle::State&) {
    request_close();
    return CallbackReturn::SUCCESS;
}
CallbackReturn NqSystem::on_shutdown(const rclcpp_lifecycle::State&) {
    request_close();
    return CallbackReturn::SUCCESS;
}

// Runs on the loop's thread, inside the read() or write() that failed: unconfigured again, and
// a new configure connects anew.
CallbackReturn NqSystem::on_error(const rclcpp_lifecycle::State&) {
    request_close();
    return CallbackReturn::SUCCESS;
}

// Takes the latest push into the state interfaces; false when none of this connection is current.
bool NqSystem::fresh_state(int64_t now_ns) {
    PushedState s;
    const int64_t connection_start_ns = connection_start_ns_.load();
    switch (receiver_->latest(&s)) {
        case PushReceiver::Read::kNone: return false;
        case PushReceiver::Read::kBusy:
            return last_count_ != 0 && last_arrival_ns_ >= connection_start_ns &&
                   now_ns - last_arrival_ns_ <= window_ns_;
        case PushReceiver::Read::kState: break;
    }
    if (s.arrival_ns < connection_start_ns || now_ns - s.arrival_ns > window_ns_) return false;
    if (s.count == last_count_) return true;
    const double dt = static_cast<double>(s.arrival_ns - last_arrival_ns_) * 1e-9;
    for (std::size_t j = 0; j < position_.size(); ++j) {
        const double p = static_cast<double>(s.position_deg[j]) * kDegToRad;
        if (velocity_known_ && dt > 0 && dt < 0.5) velocity_[j] = (p - position_[j]) / dt;
        position_[j] = p;
    }
    velocity_known_ = true;
    share_state();
    std::copy(std::begin(s.extra), std::end(s.extra), pushed_extra_.begin());
    last_count_ = s.count;
    last_arrival_ns_ = s.arrival_ns;
    return true;
}

return_type NqSystem::read(const rclcpp::Time&, const rclcpp::Duration&) {
    if (failed_) return return_type::ERROR;
    const int64_t now = steady_ns();
    // Inactive: the state while there is one, and no failure while the link thread connects.
    if (!streaming_) {
        if (!fresh_state(now)) velocity_known_ = false;
        share_extras(now);
        return return_type::OK;
    }
    share_extras(now);
    if (const int status = lost_status_.load(); status != 0) {
        report_loss("the set-point to the arm at " + description_->arm.arm_ip + " failed with status " +
                    decimal(status) + ": the connection is lost");
        return return_type::ERROR;
    }
    if (fresh_state(now)) return return_type::OK;
    report_loss("no pushed state from the arm at " + description_->arm.arm_ip + " for over " +
                decimal(window_ns_ / 1'000'000) + " ms");
    return return_type::ERROR;
}

void NqSystem::report_loss(const std::string& what) {
    failed_ = true;
    streaming_ = false;
    const char* name = info_.name.c_str();
    RCLCPP_ERROR(logger(),
                 "%s: %s stops streaming, closes its connection and is unconfigured; its controllers stay active "
                 "and move nothing. Once the arm answers: set_hardware_component_state %s inactive, deactivate the "
                 "controllers that command its joints, set_hardware_component_state %s active, activate them again",
                 what.c_str(), name, name, name);
}

bool NqSystem::within_reach(std::size_t j, double c, double reference, double cycle_s) {
    const JointDescription& joint = description_->joints[j];
    if (c < joint.min || c > joint.max) {
        if (!held_reported_)
            RCLCPP_WARN(logger(), "%s command %.4f rad is outside %.4f..%.4f: holding %.4f rad", joint.name.c_str(), c,
                        joint.min, joint.max, reference);
        held_reported_ = true;
        return false;
    }
    const double reach = joint.velocity * cycle_s * kStepMargin;
    const double distance = std::fabs(c - reference);
    if (distance <= reach) return true;
    if (!held_reported_)
        RCLCPP_WARN(logger(),
                    "%s command %.4f rad is %.4f rad from the %s %.4f rad, farther than the joint goes in a cycle at "
                    "its speed limit (%.4f rad): holding %.4f rad until a command within reach comes",
                    joint.name.c_str(), c, distance, continuous_ ? "last set-point" : "measured", reference, reach,
                    reference);
    held_reported_ = true;
    return false;
}

void NqSystem::share_extras(int64_t now_ns) {
    const ArmInterfaces& table = description_->interfaces;
    PolledState polls;
    const bool polled = !table.polls[0] && !table.polls[1] && !table.polls[2] ? false : devices_->latest(&polls);
    watch_stop();
    for (std::size_t k = 0; k < table.states.size(); ++k) {
        const StateSlot& slot = table.states[k];
        switch (slot.feed) {
            case Feed::kPushed: extra_state_[k] = pushed_extra_[static_cast<std::size_t>(slot.index)]; break;
            case Feed::kStopped: extra_state_[k] = arm_stopped_ ? 1.0 : 0.0; break;
            case Feed::kPolled:
                if (polled) extra_state_[k] = polls.values[slot.index];
                break;
            case Feed::kAge:
                if (polled) {
                    const int64_t at = polls.polled_ns[slot.index];
                    extra_state_[k] = at == 0 ? -1.0 : static_cast<double>(now_ns - at) * 1e-9;
                }
                break;
        }
    }
    share_extra_state();
}

void NqSystem::watch_stop() {
    using namespace pushed;
    // Nothing pushed yet: nothing known to be wrong.
    if (std::isnan(pushed_extra_[kErrorCount])) return;
    const std::size_t n = position_.size();
    uint32_t errors = 0, disabled = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (pushed_extra_[kJointError + j] != 0) errors |= 1u << j;
        if (pushed_extra_[kEnabled + j] == 0) disabled |= 1u << j;
    }
    const bool system = pushed_extra_[kErrorCount] > 0;
    const bool stopped = system || errors != 0 || disabled != 0 || stop_requested_;
    if (stopped == arm_stopped_) return;
    arm_stopped_ = stopped;
    const char* name = info_.name.c_str();
    if (!stopped) {
        RCLCPP_INFO(logger(), "%s: the arm's stop is cleared: set-points go to it again, from where it stands", name);
        return;
    }
    // One line for the whole stop: what the arm reports and how to go on.
    char codes[160];
    int used = std::snprintf(codes, sizeof codes, "status %d, system errors", static_cast<int>(pushed_extra_[kStatus]));
    for (int k = 0; k < kErrorsShown && used < static_cast<int>(sizeof codes); ++k)
        if (pushed_extra_[kErrors + k] != 0)
            used += std::snprintf(codes + used, sizeof codes - used, " 0x%x",
                                  static_cast<unsigned>(pushed_extra_[kErrors + k]));
    for (std::size_t j = 0; j < n && used < static_cast<int>(sizeof codes); ++j)
        if (errors & (1u << j))
            used += std::snprintf(codes + used, sizeof codes - used, ", joint %zu error 0x%x", j + 1,
                                  static_cast<unsigned>(pushed_extra_[kJointError + j]));
    RCLCPP_ERROR(logger(),
                 "%s: the arm stopped (%s%s%s): no set-point goes to it until it is cleared (the clear_errors "
                 "service, or 1 written to arm_status/clear_errors)",
                 name, codes, disabled ? ", a joint disabled" : "", stop_requested_ ? ", a stop requested" : "");
}

// The joints to clear: each that reports an error, each disabled.
static void joints_to_clear(const std::vector<float>& pushed_extra, std::size_t joints, uint32_t* errors,
                            uint32_t* disabled) {
    using namespace pushed;
    *errors = 0;
    *disabled = 0;
    for (std::size_t j = 0; j < joints; ++j) {
        if (pushed_extra[kJointError + j] != 0) *errors |= 1u << j;
        if (pushed_extra[kEnabled + j] == 0) *disabled |= 1u << j;
    }
}

bool NqSystem::hand_extra_commands(bool requests_only) {
    const ArmInterfaces& table = description_->interfaces;
    bool handed = false;
    for (std::size_t k = 0; k < extra_command_.size(); ++k) {
        const Drive drive = table.commands[k].drive;
        // A request's kind and values go with its id.
        if (drive == Drive::kRequestKind || drive == Drive::kRequestValue) continue;
        if (requests_only && drive != Drive::kRequestId) continue;
        const double v = extra_command_[k];
        const double before = handed_[k];
        if (v == before || (std::isnan(v) && std::isnan(before))) continue;
        if (drive == Drive::kRequestId) {
            // Only once the request's every slot was read in this cycle: never a new id with the
            // kind or values of the request before.
            bool fresh = true;
            for (std::size_t i = 0; i < extra_command_.size(); ++i)
                fresh = fresh && (table.commands[i].drive < Drive::kRequestId || extra_fresh_[i]);
            if (!fresh) continue;
            handed_[k] = v;
            if (std::isnan(v)) continue;
            hand_request(k);
            handed = true;
            continue;
        }
        handed_[k] = v;
        if (std::isnan(v)) continue;
        if (drive == Drive::kClearErrors) {
            // A clear is the step from below one half to above it.
            if (v >= 0.5 && !(before >= 0.5)) {
                uint32_t errors = 0, disabled = 0;
                joints_to_clear(pushed_extra_, position_.size(), &errors, &disabled);
                stop_requested_ = false;
                devices_->want_clear(errors, disabled);
                handed = true;
            }
            continue;
        }
        devices_->want(k, v);
        handed = true;
    }
    return handed;
}

void NqSystem::hand_request(std::size_t id_slot) {
    const ArmInterfaces& table = description_->interfaces;
    ArmRequest r;
    r.id = extra_command_[id_slot];
    r.joints = static_cast<int>(position_.size());
    for (std::size_t i = 0; i < extra_command_.size(); ++i) {
        const double v = extra_command_[i];
        if (table.commands[i].drive == Drive::kRequestKind)
            r.kind = std::isfinite(v) && std::fabs(v) < 1e6 ? static_cast<int>(v) : 0;
        else if (table.commands[i].drive == Drive::kRequestValue)
            r.values[table.commands[i].index - 1] = v;
    }
    // The loop's own part of a stop and a clear: set-points end (and come back) in this very cycle.
    if (r.kind == static_cast<int>(RequestKind::kStop)) stop_requested_ = true;
    if (r.kind == static_cast<int>(RequestKind::kClearErrors)) {
        joints_to_clear(pushed_extra_, position_.size(), &r.joint_errors, &r.disabled_joints);
        stop_requested_ = false;
    }
    devices_->want_request(r);
}

return_type NqSystem::write(const rclcpp::Time&, const rclcpp::Duration& period) {
    if (failed_) return return_type::ERROR;
    if (!streaming_) {
        take_commands();
        if (hand_extra_commands(true)) wake();
        return return_type::OK;
    }
    take_commands();
    // The link thread hands the device commands on: one wake per cycle at most.
    const bool handed = hand_extra_commands();
    const auto no_set_point = [&] {
        continuous_ = false;
        tracking_ = false;
        if (handed) wake();
        return return_type::OK;
    };
    // A stopped arm takes no set-point; once cleared, the next one must be within reach of where
    // the arm stands, not of what was commanded meanwhile.
    if (arm_stopped_ || stop_requested_) return no_set_point();
    // A controller that holds leaves NaN: nothing is sent, and the next command follows the
    // measured position.
    for (const double c : command_) {
        if (std::isnan(c)) return no_set_point();
    }
    // While the arm follows the commands, a late cycle's command has moved on by that cycle's time,
    // and one right after it comes early: the arm still has its stream's whole period. The cycle's
    // time is the longer of the manager's period (one cycle's start to the next: a write held up
    // after its update leaves the next sample further on) and the time since the previous
    // set-point was handed (a read that ran long samples the trajectory later than the period
    // says). A command met from a standstill or a hold is new to the arm, however long the cycle
    // took: one stream period.
    const double unit_s = kPushUnitMs * 1e-3;
    const int64_t now_ns = steady_ns();
    const double since_s = static_cast<double>(now_ns - handed_ns_) * 1e-9;
    handed_ns_ = now_ns;
    const double cycle_s = tracking_ ? std::max({period.seconds(), since_s, unit_s}) : unit_s;
    bool reachable = true;
    for (std::size_t j = 0; j < command_.size() && reachable; ++j)
        reachable = within_reach(j, command_[j], continuous_ ? sent_[j] : position_[j], cycle_s);
    if (reachable) held_reported_ = false;
    tracking_ = reachable;
    // Held: the last set-point again, or the measured position after a gap.
    for (std::size_t j = 0; j < command_.size(); ++j)
        sent_[j] = reachable ? command_[j] : (continuous_ ? sent_[j] : position_[j]);
    continuous_ = true;
    const uint64_t seq = set_point_seq_.load(std::memory_order_relaxed);
    set_point_seq_.store(seq + 1, std::memory_order_relaxed);
    for (std::size_t j = 0; j < sent_.size(); ++j)
        set_point_[j].store(static_cast<float>(sent_[j] * kRadToDeg), std::memory_order_release);
    set_point_seq_.store(seq + 2, std::memory_order_release);
    wake();
    return return_type::OK;
}

}  // namespace nq_hardware

#include <pluginlib/class_list_macros.hpp>

PLUGINLIB_EXPORT_CLASS(nq_hardware::NqSystem, hardware_interface::SystemInterface)
