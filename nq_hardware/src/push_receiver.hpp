// The arm's pushed state, handed from the library's UDP thread to the real-time loop: the
// loop takes the latest state without waiting and without allocating.
#ifndef NQ_HARDWARE_PUSH_RECEIVER_HPP
#define NQ_HARDWARE_PUSH_RECEIVER_HPP

#include <atomic>
#include <cstdint>
#include <string>

#include "nq_realtime.h"

namespace nq_hardware {

// The rest of what the push carries that the component exports, as one row of floats in the
// library's units: per joint current (A), temperature (degC), voltage (V), enable flag and error
// code; the force-torque reading less its zero (N, N m); the arm's status word; how many system
// error codes it holds and the first of them; the lift's and the dexterous hand's state, in the
// controller's units (they come only while the push is asked for them).
namespace pushed {
inline constexpr int kJoints = 7;
inline constexpr int kErrorsShown = 4;
inline constexpr int kFingers = 6;
enum Index : int {
    kCurrent = 0,
    kTemperature = kCurrent + kJoints,
    kVoltage = kTemperature + kJoints,
    kEnabled = kVoltage + kJoints,
    kJointError = kEnabled + kJoints,
    kForce = kJointError + kJoints,
    kStatus = kForce + 6,
    kErrorCount,
    kErrors,
    kLiftHeight = kErrors + kErrorsShown,
    kLiftPosition,
    kLiftCurrent,
    kLiftError,
    kLiftEnabled,
    kHandPosition,
    kHandAngle = kHandPosition + kFingers,
    kHandForce = kHandAngle + kFingers,
    kHandState = kHandForce + kFingers,
    kHandError = kHandState + kFingers,
    kCount,
};
}  // namespace pushed

struct PushedState {
    float position_deg[7] = {};
    float speed_deg_s[7] = {};
    float extra[pushed::kCount] = {};
    int64_t arrival_ns = 0;  // steady clock
    uint64_t count = 0;      // pushes received so far; 0: none yet
};

class PushReceiver {
public:
    // Takes the pushes of the controller at sender (dotted IPv4) that arrive on this computer's
    // port, while it lives: two arms behind one address are told apart by the port each pushes to.
    PushReceiver(const std::string& sender, int port);
    ~PushReceiver();
    PushReceiver(const PushReceiver&) = delete;
    PushReceiver& operator=(const PushReceiver&) = delete;

    // The latest push into *out (kState); kNone before the first one; kBusy while a push is
    // being stored, which the caller meets when the UDP thread is preempted mid-copy: it keeps
    // the push it took before.
    enum class Read { kState, kBusy, kNone };
    Read latest(PushedState* out) const;

    // Gives the library on_push as its callback: again after every connection start, which
    // clears it.
    static void listen();
    // Whether a receiver of this process already takes what sender pushes to port.
    static bool taken(const std::string& sender, int port);

private:
    static void on_push(RobotStatus status, RobotStatusOrigin origin);

    void store(const RobotStatus& status, int64_t arrival_ns);

    char sender_[16] = {};
    int port_ = 0;
    std::atomic<uint64_t> sequence_{0};  // odd while a push is stored
    std::atomic<float> position_[7] = {};
    std::atomic<float> speed_[7] = {};
    std::atomic<float> extra_[pushed::kCount] = {};
    std::atomic<int64_t> arrival_ns_{0};
    std::atomic<uint64_t> count_{0};
};

int64_t steady_ns();

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_PUSH_RECEIVER_HPP
