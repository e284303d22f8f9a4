// Set-points that wait for the controller's state line ("joint_state",
// "pose_state", "Force_Position_State"): pending-request commands that no
// dispatcher uses.
#include "commands/family.h"
#include "commands/pending.h"
#include "commands/stream_text.h"
#include "nq_motion.h"

using namespace nq::cmd;

// The null check comes first, so a missing array is refused whatever the socket is. The connection
// is looked up because the number of joint values depends on it.
int Movej_CANFD_Block(int sock, const float* joint) {
    if (!joint) return NQ_ERR_ARGUMENT;
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    Request r("movej_canfd");
    r.joints("joint", joint, 1000.0f, c);
    return pending(sock, r, kKeyJointState, nullptr, out_time());
}

// Needs no connection lookup, since the pose has seven numbers on any arm. Unlike pose_wire it
// makes no norm test and never falls back to Euler angles.
int Movep_CANFD_Block(int sock, bool follow, Pose pose) {
    return pending(sock, pose_quat_setpoint(pose, follow), kKeyPoseState, nullptr, out_time());
}

int Force_Position_Move_Pose_Block(int sock, uint8_t sensor, uint8_t mode, int dir, float force, Pose pose) {
    Request r("Force_Position_Move");
    r.pose("pose", pose).integer("sensor", sensor).integer("mode", mode).integer("dir", dir);
    // Ten times the force with its fraction kept: 2.55 goes out as about 25.5, not 25.
    r.unrounded("force", force * 10.0f);
    return pending(sock, r, kKeyForcePositionState, nullptr, out_time());
}

int Force_Position_Move_Joint_Block(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir, float force) {
    if (!joint) return NQ_ERR_ARGUMENT;
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    return pending(sock, joint_force_sample(joint, c, sensor, mode, dir, force), kKeyForcePositionState, nullptr,
                   out_time());
}
