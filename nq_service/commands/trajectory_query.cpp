// The arm's current trajectory: what the completion wait of every arm move asks.
#include <algorithm>

#include "commands/family.h"
#include "commands/queries.h"
#include "nq_commands.h"

using namespace nq::cmd;

int Get_Current_Trajectory_Block(int sock, ARM_CTRL_MODES* type, float* data) {
    return query_into(
        sock, Get_Arm_Current_Trajectory_Cmd, Request("get_arm_current_trajectory"),
        [&](const Slot_Current_Trajectory& t, const Conn& c) {
            *type = static_cast<ARM_CTRL_MODES>(t.mode);
            // Cartesian trajectories report a pose, the others joint angles.
            const bool pose = t.mode == ARM_CTRL_MOVEL || t.mode == ARM_CTRL_MOVEC || t.mode == ARM_CTRL_MOVES;
            std::copy_n(t.values, pose ? 6 : c.joints, data);
        },
        Take::consume, type, data);
}
int Get_Current_Trajectory(int sock, ARM_CTRL_MODES* type, float* data) {
    return dispatch(Guards{true, false, kSettleMs, true}, sock, need(type, data),
                    [&] { return Get_Current_Trajectory_Block(sock, type, data); });
}

namespace nq::cmd {

Status current_trajectory(int sock, int* type, float* values) {
    ARM_CTRL_MODES mode = ARM_CTRL_NONE;
    const Status st = Status::reported(Get_Current_Trajectory(sock, &mode, values));
    *type = static_cast<int>(mode);
    return st;
}

}  // namespace nq::cmd
