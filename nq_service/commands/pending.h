// Pending-request commands: the request is registered in the pending list,
// written straight to the socket, and answered through the list entry that the
// receive side fills.
#ifndef NQ_COMMANDS_PENDING_H
#define NQ_COMMANDS_PENDING_H

#include "commands/dispatch.h"
#include "commands/request.h"
#include "link/reply_event.h"
#include "nq_routing.h"

namespace nq::cmd {

// Reply codes the classifier gives the answers that pending-request commands
// wait for.
enum PendingKey {
    kKeyStartCalibrate = 9,
    kKeyStopCalibrate = 10,
    kKeyCalibrateState = 11,
    kKeySystemStateServo = 36,
    kKeyJointState = 65,
    kKeyPoseState = 66,
    kKeyAddWaypoint = 73,
    kKeyStartWaypoint = 74,
    kKeyClearWaypoint = 75,
    kKeyStopWaypoint = 76,
    kKeyTimer = 77,
    kKeyArmHardwareVersion = 89,
    kKeyGetLogFile = 91,
    kKeySetPwm = 132,
    kKeySetVehicle = 147,
    kKeySetLift = 148,
    kKeySetLiftSpeed = 149,
    kKeySetCarMove = 152,
    kKeySetCarSpeed = 153,
    kKeySetCarNavigationSpeed = 154,
    kKeySetCarNavigationMode = 155,
    kKeyGetCarState = 156,
    kKeySetCarCharge = 157,
    kKeySetCarStationNum = 158,
    kKeyForcePositionState = 161,
};

// Guards of the pending-request dispatchers: settle, raise SuspendQueue.
inline constexpr Guards kPendingGuards{true, false, kSettleMs, true};

// Parses a stored reply line; null for commands whose answer carries no status.
using LineParser = int (*)(char* line);

// Registers, sends and waits up to limit. When the reply arrives its line is
// copied into line_out (300 bytes, may be null) and parse (if any) gives the
// status. 5 unknown socket, 19 request too long, 20 list full, 6 send failed,
// 7 no reply in time.
Status pending(int sock, const Request& req, int key_code, LineParser parse, Limit limit, char* line_out = nullptr);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_PENDING_H
