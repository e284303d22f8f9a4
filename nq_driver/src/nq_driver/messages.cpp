#include "messages.h"

#include <string>

sensor_msgs::msg::JointState g_joint_state_msg;
sensor_msgs::msg::JointState g_joint_cmd_state_msg;
geometry_msgs::msg::Pose g_arm_position_msg;
geometry_msgs::msg::Pose g_tool_posture_msg;
nq_msgs::Sixforce g_six_force_msg;
nq_msgs::Sixforce g_six_zero_force_msg;
nq_msgs::Sixforce g_one_force_msg;
nq_msgs::Sixforce g_one_zero_force_msg;
nq_msgs::Jointerrorcode g_joint_error_code_msg;
std_msgs::msg::UInt16 g_arm_coordinate_msg;
nq_msgs::Handstatus g_hand_status_msg;
nq_msgs::Armcurrentstatus g_arm_current_status_msg;
nq_msgs::Jointcurrent g_joint_current_msg;
nq_msgs::Jointenflag g_joint_en_flag_msg;
nq_msgs::Jointspeed g_joint_speed_msg;
nq_msgs::Jointtemperature g_joint_temperature_msg;
nq_msgs::Jointvoltage g_joint_voltage_msg;
nq_msgs::Jointposeeuler g_joint_pose_euler_msg;
nq_msgs::Armstate g_arm_state_msg;
nq_msgs::Armoriginalstate g_arm_original_state_msg;

void size_cached_messages(int n) {
    for (auto* msg : {&g_joint_state_msg, &g_joint_cmd_state_msg}) {
        msg->name.clear();
        for (int j = 1; j <= n; ++j) msg->name.push_back("joint" + std::to_string(j));
        msg->position.assign(n, 0.0);
    }
    g_joint_error_code_msg.joint_error.assign(n, 0);
    g_arm_original_state_msg.joint.assign(n, 0.0f);
    g_arm_state_msg.joint.assign(n, 0.0f);
    g_joint_current_msg.joint_current.assign(n, 0.0f);
    g_joint_en_flag_msg.joint_en_flag.assign(n, false);
    g_joint_speed_msg.joint_speed.assign(n, 0.0f);
    g_joint_temperature_msg.joint_temperature.assign(n, 0.0f);
    g_joint_voltage_msg.joint_voltage.assign(n, 0.0f);
}
