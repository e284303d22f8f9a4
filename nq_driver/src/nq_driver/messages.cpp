/*
 * Gives the per-joint lists of the long-lived state messages their length and start values.
 */
#include "messages.h"

#include "trajectory_goal.h"

#include <string>

void StateMessages::size_for(int n, const std::string& joint_prefix) {
    for (auto* msg : {&joint_state, &joint_cmd_state}) {
        msg->name = driver_joint_names(n, joint_prefix);
        // assign replaces the old contents, so sizing for 7 joints and then for 6 leaves exactly
        // six zeros.
        msg->position.assign(n, 0.0);
    }
    joint_error_code.joint_error.assign(n, 0);
    arm_original_state.joint.assign(n, 0.0f);
    arm_state.joint.assign(n, 0.0f);
    joint_current.joint_current.assign(n, 0.0f);
    joint_en_flag.joint_en_flag.assign(n, false);
    joint_speed.joint_speed.assign(n, 0.0f);
    joint_temperature.joint_temperature.assign(n, 0.0f);
    joint_voltage.joint_voltage.assign(n, 0.0f);
}
