// Message types the driver uses and its long-lived state messages, filled in place
// and published.
#pragma once

#include <control_msgs/action/follow_joint_trajectory.hpp>
#include <geometry_msgs/msg/pose.hpp>
#include <sensor_msgs/msg/joint_state.hpp>
#include <std_msgs/msg/bool.hpp>
#include <std_msgs/msg/empty.hpp>
#include <std_msgs/msg/float64_multi_array.hpp>
#include <std_msgs/msg/int32_multi_array.hpp>
#include <std_msgs/msg/string.hpp>
#include <std_msgs/msg/u_int16.hpp>
#include <tarvik_nq_ros_interfaces/msg/armcurrentstatus.hpp>
#include <tarvik_nq_ros_interfaces/msg/armoriginalstate.hpp>
#include <tarvik_nq_ros_interfaces/msg/armsoftversion.hpp>
#include <tarvik_nq_ros_interfaces/msg/armstate.hpp>
#include <tarvik_nq_ros_interfaces/msg/cartepos.hpp>
#include <tarvik_nq_ros_interfaces/msg/carteposcustom.hpp>
#include <tarvik_nq_ros_interfaces/msg/getallframe.hpp>
#include <tarvik_nq_ros_interfaces/msg/handstatus.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointcurrent.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointenflag.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointerrclear.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointerrorcode.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointpos.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointposcustom.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointposeeuler.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointspeed.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointteach.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointtemperature.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointvoltage.hpp>
#include <tarvik_nq_ros_interfaces/msg/movec.hpp>
#include <tarvik_nq_ros_interfaces/msg/movejp.hpp>
#include <tarvik_nq_ros_interfaces/msg/movel.hpp>
#include <tarvik_nq_ros_interfaces/msg/ortteach.hpp>
#include <tarvik_nq_ros_interfaces/msg/posteach.hpp>
#include <tarvik_nq_ros_interfaces/msg/setrealtimepush.hpp>
#include <tarvik_nq_ros_interfaces/msg/sixforce.hpp>
#include <tarvik_protocol/srv/ctrl_tool.hpp>
#include <tarvik_protocol/srv/one_objective_joint.hpp>

namespace nq_msgs = tarvik_nq_ros_interfaces::msg;

extern sensor_msgs::msg::JointState g_joint_state_msg;
extern sensor_msgs::msg::JointState g_joint_cmd_state_msg;
extern geometry_msgs::msg::Pose g_arm_position_msg;
extern geometry_msgs::msg::Pose g_tool_posture_msg;
extern nq_msgs::Sixforce g_six_force_msg;
extern nq_msgs::Sixforce g_six_zero_force_msg;
extern nq_msgs::Sixforce g_one_force_msg;
extern nq_msgs::Sixforce g_one_zero_force_msg;
extern nq_msgs::Jointerrorcode g_joint_error_code_msg;
extern std_msgs::msg::UInt16 g_arm_coordinate_msg;
extern nq_msgs::Handstatus g_hand_status_msg;
extern nq_msgs::Armcurrentstatus g_arm_current_status_msg;
extern nq_msgs::Jointcurrent g_joint_current_msg;
extern nq_msgs::Jointenflag g_joint_en_flag_msg;
extern nq_msgs::Jointspeed g_joint_speed_msg;
extern nq_msgs::Jointtemperature g_joint_temperature_msg;
extern nq_msgs::Jointvoltage g_joint_voltage_msg;
extern nq_msgs::Jointposeeuler g_joint_pose_euler_msg;
extern nq_msgs::Armstate g_arm_state_msg;
extern nq_msgs::Armoriginalstate g_arm_original_state_msg;

// Names the joints ("joint1" ...) and sizes every per-joint list for n joints.
void size_cached_messages(int n);
