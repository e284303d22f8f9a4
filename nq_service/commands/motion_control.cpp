// Moves derived from the arm's measured joints and control of the running
// trajectory.
#include "commands/family.h"
#include "commands/motion_rows.h"
#include "commands/queries.h"
#include "link/arm_facts.h"
#include "nq_kinematics.h"
#include "nq_motion.h"

using namespace nq::cmd;

namespace {

// Linear move to the pose that target(joints) computes from the measured joints
// with the connection's own kinematics.
template <class Target>
Status derived_move(int sock, Target&& target, uint8_t v, uint8_t r, int tc, bool block) {
    float joint[7] = {};
    Pose now{};
    if (Status st = measured_state(sock, joint, &now)) return st;
    Pose to{};
    nq::arm::with_kinematics(Get_Socket_Idx(sock), [&] { to = target(joint); });
    // "movel" carries position and Euler angles only.
    Pose pose = now;
    for (int i = 0; i < 3; ++i) pose.position[i] = to.position[i];
    pose.euler = to.euler;
    return Status::reported(Movel_Cmd(sock, pose, v, r, tc, block));
}

}  // namespace

int MoveRotate_Cmd(int sock, int axis, float angle, Pose frame, uint8_t v, uint8_t r, int tc, bool block) {
    return derived_move(
        sock, [&](const float* j) { return Algo_RotateMove(j, axis, angle, frame); }, v, r, tc, block);
}

// The caller's joints and the int after z are not used: the shift starts from
// where the arm is.
int MoveCartesianTool_Cmd(int sock, float*, float x, float y, float z, int, uint8_t v, uint8_t r, int tc, bool block) {
    return derived_move(
        sock, [&](const float* j) { return Algo_Cartesian_Tool(j, x, y, z); }, v, r, tc, block);
}

// Trajectory controls.
NQ_PLAIN_ACK_COMMAND(Move_Stop_Cmd, Move_Stop_Cmd_Block, Move_Stop_Cmd_NonBlock, "set_arm_stop", Set_Arm_Stop_Cmd)
NQ_PLAIN_ACK_COMMAND(Move_Slow_Stop_Cmd, Move_Slow_Stop_Cmd_Block, Move_Slow_Stop_Cmd_NonBlock, "set_arm_slow_stop",
                     Set_Arm_Slow_Stop_Cmd)
NQ_PLAIN_ACK_COMMAND(Move_Pause_Cmd, Move_Pause_Cmd_Block, Move_Pause_Cmd_NonBlock, "set_arm_pause", Set_Arm_Pause_Cmd)
NQ_PLAIN_ACK_COMMAND(Move_Continue_Cmd, Move_Continue_Cmd_Block, Move_Continue_Cmd_NonBlock, "set_arm_continue",
                     Set_Arm_Continue_Cmd)
NQ_PLAIN_ACK_COMMAND(Clear_Current_Trajectory, Clear_Current_Trajectory_Block, Clear_Current_Trajectory_NonBlock,
                     "set_delete_current_trajectory", Clear_Current_Trajectory_Cmd)
NQ_PLAIN_ACK_COMMAND(Clear_All_Trajectory, Clear_All_Trajectory_Block, Clear_All_Trajectory_NonBlock,
                     "set_arm_delete_trajectory", Clear_All_Trajectory_Cmd)
