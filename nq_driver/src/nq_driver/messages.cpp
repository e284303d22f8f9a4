#include "messages.h"

#include <string>

void StateMessages::size_for(int n) {
    for (auto* msg : {&joint_state, &joint_cmd_state}) {
        msg->name.clear();
        for (int j = 1; j <= n; ++j) msg->name.push_back("joint" + std::to_string(j));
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
