/*
 * Keeps the latest pushed arm state for readers on other threads. on_realtime_status finds the
 * record through a global pointer that PushReceiver sets and clears, and update copies the push
 * under the record's own mutex, so no reader meets a half-copied one. The two locks are taken in
 * that order, receiver first. received_ decides whether the values are offered: update raises it
 * and forget lowers it.
 */
#include "udp_arm_state.h"

namespace {

// The record the library's callback copies pushes into; null while no driver runs.
// The lock keeps a record from going while a push is copied into it.
std::mutex receiver_mutex;
UdpArmStateRecord* receiver = nullptr;

void copy_joint(UdpArmState& s, const RobotStatus& in, int j) {
    s.joint_position[j] = in.joint_position[j];
    s.joint_err_code[j] = in.joint_err_code[j];
    s.joint_current[j] = in.joint_current[j];
    s.joint_en_flag[j] = in.joint_en_flag[j] != 0;
    s.joint_speed[j] = in.joint_speed[j];
    s.joint_temperature[j] = in.joint_temperature[j];
    s.joint_voltage[j] = in.joint_voltage[j];
}

}  // namespace

void UdpArmStateRecord::update(const RobotStatus& in) {
    // A count other than 7 is taken as 6; the seventh entries then keep what they held before.
    const int joints = joint_count_.load() == 7 ? 7 : 6;
    const bool hand = hand_.load();
    std::lock_guard<std::mutex> lock(mutex_);
    UdpArmState& s = state_;
    for (int j = 0; j < joints; ++j) copy_joint(s, in, j);
    // The kind comes from set_force_sensor_kind, not from the push, and selects how much of the
    // force block is copied: six values for 2, the first alone for 3, otherwise none.
    const int16_t kind = s.force_sensor_kind;
    if (kind == 2) {
        for (int i = 0; i < 6; ++i) {
            s.six_force[i] = in.force[i];
            s.six_zero_force[i] = in.zero_force[i];
        }
    }
    if (hand) {
        for (int i = 0; i < 6; ++i) {
            s.hand_angle[i] = static_cast<int16_t>(in.hand_angle[i]);
            s.hand_pos[i] = static_cast<int16_t>(in.hand_pos[i]);
            s.hand_force[i] = static_cast<int16_t>(in.hand_force[i]);
            s.hand_state[i] = static_cast<int16_t>(in.hand_state[i]);
        }
        s.hand_err = static_cast<uint16_t>(in.hand_err);
    }
    for (int i = 0; i < 3; ++i) s.position[i] = in.waypoint.position[i];
    s.quaternion[0] = in.waypoint.quaternion.w;
    s.quaternion[1] = in.waypoint.quaternion.x;
    s.quaternion[2] = in.waypoint.quaternion.y;
    s.quaternion[3] = in.waypoint.quaternion.z;
    s.euler[0] = in.waypoint.euler.rx;
    s.euler[1] = in.waypoint.euler.ry;
    s.euler[2] = in.waypoint.euler.rz;
    s.arm_current_status = static_cast<int16_t>(in.arm_current_status);
    if (kind == 3) {
        s.one_force = in.force[0];
        s.one_zero_force = in.zero_force[0];
    }
    s.arm_coordinate = static_cast<int16_t>(in.coordinate);
    received_ = true;
}

std::optional<UdpArmState> UdpArmStateRecord::latest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!received_) return std::nullopt;
    return state_;
}

UdpArmStateRecord::Read UdpArmStateRecord::try_joint_positions(float out[7]) const {
    // Only kState writes out; after kBusy or kNone the caller's array is as it was. All seven
    // entries are copied, also for a six-joint arm.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return Read::kBusy;
    if (!received_) return Read::kNone;
    for (int j = 0; j < 7; ++j) out[j] = state_.joint_position[j];
    return Read::kState;
}

void UdpArmStateRecord::set_force_sensor_kind(int16_t kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.force_sensor_kind = kind;
}

void UdpArmStateRecord::forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_ = false;
}

PushReceiver::PushReceiver(UdpArmStateRecord& record) : record_(record) {
    std::lock_guard<std::mutex> lock(receiver_mutex);
    receiver = &record_;
}

PushReceiver::~PushReceiver() {
    std::lock_guard<std::mutex> lock(receiver_mutex);
    // A later receiver may have taken over with another record, and the end of this one must not
    // unhook it.
    if (receiver == &record_) receiver = nullptr;
}

void on_realtime_status(RobotStatus status) {
    std::lock_guard<std::mutex> lock(receiver_mutex);
    if (receiver) receiver->update(status);
}
