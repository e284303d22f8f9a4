// The move of a device other than the arm (gripper, hand, lift, extension
// joint): its request, its acknowledgement when it has one, then the device's
// finish notice. The devices differ only in the parameters below.
#ifndef NQ_COMMANDS_DEVICE_MOTION_H
#define NQ_COMMANDS_DEVICE_MOTION_H

#include <functional>
#include <optional>

#include "commands/motion_wait.h"
#include "commands/request.h"
#include "link/reply_event.h"
#include "nq_reply_slots.h"

namespace nq::cmd {

// A wait without a time limit.
inline constexpr std::nullopt_t kNoLimit = std::nullopt;

// What a watch between two looks at the finish record decides.
struct Watch {
    enum Kind {
        go_on,              // look again
        end,                // return status
        end_unless_notice,  // return status, unless a finish notice came meanwhile
    };
    Kind kind = go_on;
    Status status = NQ_OK;
};

struct DeviceMotion {
    // Acknowledgement record of the request; null when the controller sends none.
    Reply_Slot (*ack)[NQ_MAX_CONNECTIONS] = nullptr;
    // Finish notice awaited: this device's, with trajectory_connect 0 when asked.
    int device = kGripper;
    bool need_connect0 = false;
    // A notice of another device: 12, or dropped and the wait goes on.
    OtherNotice other = OtherNotice::fail;
    // Whole wait from queueing (none: no limit); 7 when it passes.
    std::optional<Limit> limit = kNoLimit;
    // The acknowledgement's own limit; none: the whole wait's.
    std::optional<Limit> ack_limit = kNoLimit;
    // The acknowledgement record is looked at until the notice comes: an answer
    // that refuses the move after it was accepted ends the wait with its result.
    bool ack_until_notice = false;
    // Runs between looks at the finish record, in place of the 10 ms sleep
    // (a device whose state is polled while it moves).
    std::function<Watch(const Conn&)> watch{};
};

// The usual move: acknowledgement record (or null), device, what another
// device's notice does and the whole limit; the rest as declared above.
inline DeviceMotion device_move(Reply_Slot (*ack)[NQ_MAX_CONNECTIONS], int device, OtherNotice other,
                                std::optional<Limit> limit) {
    DeviceMotion m;
    m.ack = ack;
    m.device = device;
    m.other = other;
    m.limit = limit;
    return m;
}

// A gripper or hand move: as device_move, with the acknowledgement looked at
// until the notice comes.
inline DeviceMotion end_effector_move(Reply_Slot (*ack)[NQ_MAX_CONNECTIONS], int device, OtherNotice other,
                                      std::optional<Limit> limit) {
    DeviceMotion m = device_move(ack, device, other, limit);
    m.ack_until_notice = true;
    return m;
}

// Clears the acknowledgement and finish records, queues req and waits as m
// says: the acknowledgement's result when it is not 0 (with ack_until_notice,
// also a refusal that comes before the notice), else the notice's result;
// 7 at a limit, 12 for another device's notice when m.other is fail. A notice
// that reports a move did not finish carries no device and ends the wait with
// its result.
Status device_motion(int sock, const Request& req, const DeviceMotion& m);

// Caller's seconds as a limit in ms, saturated instead of overflowing.
int seconds_limit(int seconds);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_DEVICE_MOTION_H
