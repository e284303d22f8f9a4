#include "push_receiver.hpp"

#include <arpa/inet.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "nq_commands.h"
#include "rclcpp/logging.hpp"

namespace nq_hardware {

namespace {

// The library's state callback carries no pointer of ours: the receivers of the process are
// found here, each taking the pushes of its own controller's address.
std::mutex& receivers_mutex() {
    static std::mutex m;
    return m;
}
std::vector<PushReceiver*>& receivers() {
    static std::vector<PushReceiver*> r;
    return r;
}
// Held while the library's callback is given or taken back; never in the callback.
std::mutex& registration_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// The library names the sender in its own dotted form.
void dotted(const std::string& sender, char (&out)[16]) {
    in_addr addr{};
    if (inet_pton(AF_INET, sender.c_str(), &addr) == 1) inet_ntop(AF_INET, &addr, out, sizeof out);
}

}  // namespace

PushReceiver::PushReceiver(const std::string& sender, int port) : port_(port) {
    dotted(sender, sender_);
    std::lock_guard<std::mutex> lock(receivers_mutex());
    receivers().push_back(this);
}

bool PushReceiver::taken(const std::string& sender, int port) {
    char name[16] = {};
    dotted(sender, name);
    std::lock_guard<std::mutex> lock(receivers_mutex());
    for (const PushReceiver* r : receivers())
        if (r->port_ == port && std::strncmp(name, r->sender_, sizeof name) == 0) return true;
    return false;
}

PushReceiver::~PushReceiver() {
    std::lock_guard<std::mutex> registering(registration_mutex());
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(receivers_mutex());
        auto& r = receivers();
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
        last = r.empty();
    }
    // The last one takes the callback back: once that returns the library runs none of this
    // plugin's code, which pluginlib may then unload.
    if (last) Realtime_Arm_Joint_State_Origin(nullptr);
}

void PushReceiver::listen() {
    std::lock_guard<std::mutex> registering(registration_mutex());
    Realtime_Arm_Joint_State_Origin(&on_push);
}

namespace {

// The pushed state is the control loop's only input. At normal priority, the library's receive
// thread can wait for a CPU for longer than a state stays current on a busy machine, and the arm
// stops for want of it; so it runs real-time where the process may, just below the loop, which
// ros2_control_node runs at 50.
constexpr int kReceivePriority = 49;

void receive_in_real_time() {
    static thread_local bool asked = false;
    if (asked) return;
    asked = true;
    sched_param priority{};
    priority.sched_priority = kReceivePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0) return;
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        RCLCPP_INFO(rclcpp::get_logger("nq_hardware"),
                    "the arm's pushed state is received at normal priority (this process may not take real-time "
                    "priority): a busy machine can delay it past its freshness window");
}

}  // namespace

void PushReceiver::on_push(RobotStatus status, RobotStatusOrigin origin) {
    receive_in_real_time();
    const int64_t now = steady_ns();
    std::lock_guard<std::mutex> lock(receivers_mutex());
    for (PushReceiver* r : receivers()) {
        if (origin.port == r->port_ && std::strncmp(origin.sender, r->sender_, sizeof r->sender_) == 0)
            r->store(status, now);
    }
}

namespace {

void extras_of(const RobotStatus& status, float (&out)[pushed::kCount]) {
    using namespace pushed;
    for (int j = 0; j < kJoints; ++j) {
        out[kCurrent + j] = status.joint_current[j];
        out[kTemperature + j] = status.joint_temperature[j];
        out[kVoltage + j] = status.joint_voltage[j];
        out[kEnabled + j] = status.joint_en_flag[j];
        out[kJointError + j] = status.joint_err_code[j];
    }
    for (int k = 0; k < 6; ++k) out[kForce + k] = status.zero_force[k];
    out[kStatus] = static_cast<float>(status.arm_current_status);
    // The controller sends [0] when all is well: only codes other than 0 count.
    int count = 0;
    for (int k = 0; k < kErrorsShown; ++k) out[kErrors + k] = 0;
    const int held = std::min<int>(status.err_len, static_cast<int>(std::size(status.err)));
    for (int k = 0; k < held; ++k) {
        if (status.err[k] == 0) continue;
        if (count < kErrorsShown) out[kErrors + count] = status.err[k];
        ++count;
    }
    out[kErrorCount] = static_cast<float>(count);
    out[kLiftHeight] = static_cast<float>(status.lift_height);
    out[kLiftPosition] = status.lift_pos;
    out[kLiftCurrent] = static_cast<float>(status.lift_current);
    out[kLiftError] = static_cast<float>(status.lift_err_flag);
    out[kLiftEnabled] = static_cast<float>(status.lift_en_flag);
    for (int f = 0; f < kFingers; ++f) {
        out[kHandPosition + f] = static_cast<float>(status.hand_pos[f]);
        out[kHandAngle + f] = static_cast<float>(status.hand_angle[f]);
        out[kHandForce + f] = static_cast<float>(status.hand_force[f]);
        out[kHandState + f] = static_cast<float>(status.hand_state[f]);
    }
    out[kHandError] = static_cast<float>(status.hand_err);
}

}  // namespace

void PushReceiver::store(const RobotStatus& status, int64_t arrival_ns) {
    float extra[pushed::kCount];
    extras_of(status, extra);
    const uint64_t s = sequence_.load(std::memory_order_relaxed);
    // Each value is stored with release: a reader that sees it also sees the odd sequence
    // stored before it, and so takes nothing half stored.
    sequence_.store(s + 1, std::memory_order_relaxed);
    for (int j = 0; j < 7; ++j) {
        position_[j].store(status.joint_position[j], std::memory_order_release);
        speed_[j].store(status.joint_speed[j], std::memory_order_release);
    }
    for (int k = 0; k < pushed::kCount; ++k) extra_[k].store(extra[k], std::memory_order_release);
    arrival_ns_.store(arrival_ns, std::memory_order_release);
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    sequence_.store(s + 2, std::memory_order_release);
}

PushReceiver::Read PushReceiver::latest(PushedState* out) const {
    // A writer finishes a push in well under a microsecond: a few tries suffice, and a
    // reader that still finds it busy keeps the previous push rather than wait.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint64_t before = sequence_.load(std::memory_order_acquire);
        if (before & 1) continue;
        PushedState s;
        for (int j = 0; j < 7; ++j) {
            s.position_deg[j] = position_[j].load(std::memory_order_acquire);
            s.speed_deg_s[j] = speed_[j].load(std::memory_order_acquire);
        }
        for (int k = 0; k < pushed::kCount; ++k) s.extra[k] = extra_[k].load(std::memory_order_acquire);
        s.arrival_ns = arrival_ns_.load(std::memory_order_acquire);
        s.count = count_.load(std::memory_order_acquire);
        // After the acquiring loads: a store begun meanwhile shows here.
        if (sequence_.load(std::memory_order_relaxed) != before) continue;
        if (s.count == 0) return Read::kNone;
        *out = s;
        return Read::kState;
    }
    return Read::kBusy;
}

}  // namespace nq_hardware
