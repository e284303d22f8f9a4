// Waits of the motion commands: the arm move's acceptance and completion, the
// finish notice of the other devices, and the step commands' stall detection.
#ifndef NQ_COMMANDS_MOTION_WAIT_H
#define NQ_COMMANDS_MOTION_WAIT_H

#include "commands/conn.h"
#include "commands/request.h"
#include "link/reply_event.h"

namespace nq::cmd {

// Device numbers of the finish notice.
enum Device { kArm = 0, kGripper = 1, kHand = 2, kLift = 3, kExpand = 4 };

// Trajectory types of the arm moves, as the current-trajectory query names them.
enum MoveType { kTrajNone = 0, kTrajJoint = 1, kTrajLine = 2, kTrajCircle = 3, kTrajSpline = 5 };

inline constexpr int kAcceptMs = 100;

// Send-only arm move: queue, then (once any connection was started) wait up to
// 100 ms for the controller's acceptance and return it.
Status arm_move_send(int sock, const Request& req);

// Send-and-wait arm move: acceptance, then, unless the move blends into the next
// one (trajectory_connect != 0), the arm's finish notice; 7 once m_nOutTime is
// lowered below the time waited for it.
Status arm_move_wait(int sock, const Request& req, int own_type, int trajectory_connect);

// Step command: the arm's finish notice, or 14 once the arm stands still for
// five samples; 7 as for an arm move.
Status step_wait(int sock, const Request& req);

// What a device move does with the finish notice of another device.
enum class OtherNotice { fail, skip };

// Waits up to limit for any finish notice on connection c: its result, 7, or
// 5 once the connection was closed.
Status any_finish(const Conn& c, Limit limit);

// Clears connection idx's finish record before a device move is sent.
void clear_finish(int idx);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_MOTION_WAIT_H
