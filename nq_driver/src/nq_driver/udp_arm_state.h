// The driver's copy of the pushed arm state: written by the library's UDP thread,
// read by the state timer and the player, each reader getting the values of one push.
#ifndef NQ_DRIVER_UDP_ARM_STATE_H
#define NQ_DRIVER_UDP_ARM_STATE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "nq_realtime.h"

struct UdpArmState {
    float joint_position[7] = {};  // degrees
    uint16_t joint_err_code[7] = {};
    uint16_t hand_err = 0;
    float one_force = 0;
    float six_force[6] = {};
    float joint_current[7] = {};
    bool joint_en_flag[7] = {};
    float position[3] = {};  // metres
    float joint_temperature[7] = {};
    float joint_voltage[7] = {};
    float euler[3] = {};       // radians
    float quaternion[4] = {};  // w, x, y, z
    float six_zero_force[6] = {};
    float one_zero_force = 0;
    int16_t force_sensor_kind = 0;  // 2 six-axis sensor, 3 one-axis sensor, else none
    int16_t arm_coordinate = 0;
    int16_t hand_angle[6] = {};
    int16_t hand_pos[6] = {};
    int16_t hand_state[6] = {};
    int16_t hand_force[6] = {};
    int16_t arm_current_status = 0;
    float joint_speed[7] = {};  // degrees per second
};

class UdpArmStateRecord {
public:
    // A push copies joint_count joints (6 or 7), and the hand's block while hand is set.
    UdpArmStateRecord(const std::atomic<int32_t>& joint_count, const std::atomic<bool>& hand)
        : joint_count_(joint_count), hand_(hand) {}
    UdpArmStateRecord(const UdpArmStateRecord&) = delete;
    UdpArmStateRecord& operator=(const UdpArmStateRecord&) = delete;

    // Copies the fields the driver uses from one push.
    void update(const RobotStatus& status);
    // The state of the last push; nothing before the first push since the last forget().
    std::optional<UdpArmState> latest() const;
    // The joint angles of the last push without waiting for the lock: the
    // real-time player must not wait behind the UDP thread.
    enum class Read { kState, kBusy, kNone };
    Read try_joint_positions(float out[7]) const;
    // Set once at connection from the controller's product version.
    void set_force_sensor_kind(int16_t kind);
    // Values kept, but not offered again until a new push arrives (a new connection).
    void forget();

private:
    const std::atomic<int32_t>& joint_count_;
    const std::atomic<bool>& hand_;
    mutable std::mutex mutex_;
    UdpArmState state_;
    bool received_ = false;
};

// Hands the library's pushes to one record while it lives. The library's state
// callback carries no pointer of the driver's, so the receiver is the one place
// it can look: the latest receiver gets them, and pushes with none are dropped.
class PushReceiver {
public:
    explicit PushReceiver(UdpArmStateRecord& record);
    ~PushReceiver();
    PushReceiver(const PushReceiver&) = delete;
    PushReceiver& operator=(const PushReceiver&) = delete;

private:
    UdpArmStateRecord& record_;
};

// The library's state callback.
void on_realtime_status(RobotStatus status);

#endif  // NQ_DRIVER_UDP_ARM_STATE_H
