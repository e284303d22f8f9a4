// Message types the driver uses and its long-lived state messages, filled in place
// and published.
#ifndef NQ_DRIVER_MESSAGES_H
#define NQ_DRIVER_MESSAGES_H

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

// The long-lived state messages of one driver run, filled in place and published.
struct StateMessages {
    // size_for gives this message and joint_cmd_state joint names as well as zero positions; it
    // leaves their velocity and effort lists alone.
    sensor_msgs::msg::JointState joint_state;
    sensor_msgs::msg::JointState joint_cmd_state;
    // The two poses do not depend on the joint count, so size_for skips them. Until filled they
    // hold the geometry_msgs defaults: position zero and the identity quaternion (w = 1).
    geometry_msgs::msg::Pose arm_position;
    geometry_msgs::msg::Pose tool_posture;
    // The four force messages share one type, so the compiler does not notice when one is filled
    // or published in place of another.
    nq_msgs::Sixforce six_force;
    nq_msgs::Sixforce six_zero_force;
    nq_msgs::Sixforce one_force;
    nq_msgs::Sixforce one_zero_force;
    // One code per joint, all zero after size_for.
    nq_msgs::Jointerrorcode joint_error_code;
    std_msgs::msg::UInt16 arm_coordinate;
    nq_msgs::Handstatus hand_status;
    nq_msgs::Armcurrentstatus arm_current_status;
    nq_msgs::Jointcurrent joint_current;
    // Every joint reads as not enabled after size_for, until a real state is written.
    nq_msgs::Jointenflag joint_en_flag;
    nq_msgs::Jointspeed joint_speed;
    nq_msgs::Jointtemperature joint_temperature;
    nq_msgs::Jointvoltage joint_voltage;
    // Not sized by size_for, unlike the per-joint lists above.
    nq_msgs::Jointposeeuler joint_pose_euler;
    // arm_state and arm_original_state each have a joint list of their own, and size_for must
    // resize both. Their types are those of the two publishers that answer
    // get_current_arm_state_cmd.
    nq_msgs::Armstate arm_state;
    nq_msgs::Armoriginalstate arm_original_state;

    // Names the joints ("joint1" ...) and sizes every per-joint list for n joints.
    void size_for(int n, const std::string& joint_prefix);
};

#endif  // NQ_DRIVER_MESSAGES_H
