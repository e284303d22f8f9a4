// The node's publishers, subscriptions, services and action server, in the order
// they are created. Its subscribe and advertise for each message type are compiled
// in the nq_arm_entities_*.cpp files.
#include <functional>

#include "nq_arm.h"

using std::placeholders::_1;
using std::placeholders::_2;
using std::placeholders::_3;

// Runs last in the constructor, because a callback may fire as soon as its subscription exists and
// the executor spins. For the same reason each result publisher is created before the subscription
// of its command: the other way round, a callback could meet a null publisher.
void NqArm::create_entities() {
    using std_msgs::msg::Bool;
    using std_msgs::msg::Empty;
    using std_msgs::msg::Float64MultiArray;
    // The parameters profile is reliable and has a deep queue, so a burst of commands is kept and
    // handled in order. depth1 keeps only the newest message.
    const rclcpp::ParametersQoS params;
    const rclcpp::QoS depth1(1);
    rclcpp::SubscriptionOptions query;
    // Were query_group_ still null here, the subscriptions would fall into the node's default
    // group and lose their separation from the motion callbacks.
    query.callback_group = query_group_;
    rclcpp::SubscriptionOptions motion;
    motion.callback_group = motion_group_;

    get_realtime_push_result_ = advertise<nq_msgs::Setrealtimepush>("nq_driver/get_realtime_push_result");
    subscribe<Empty>("nq_driver/get_realtime_push_cmd", params, &NqArm::Arm_Get_Realtime_Push_Callback, query);
    set_realtime_push_result_ = advertise<Bool>("nq_driver/set_realtime_push_result");
    subscribe<nq_msgs::Setrealtimepush>("nq_driver/set_realtime_push_cmd", params,
                                        &NqArm::Arm_Set_Realtime_Push_Callback, query);
    // Device commands share the motion group, so they never run at the same time as a motion
    // command's callback.
    subscribe<std_msgs::msg::Int32MultiArray>("robot/ctrl_io_topic", params, &NqArm::on_ctrl_io_topic, motion);
    subscribe<Float64MultiArray>("robot/movj_CANFD_topic", params, &NqArm::Move_CANFD_Callback, motion);
    movej_result_ = advertise<Bool>("nq_driver/movej_result");
    // Takes seven numbers, six joint values and then the speed; Arm_MoveJ_Callback refuses any
    // other length.
    subscribe<Float64MultiArray>("robot/movj_topic", params, &NqArm::Arm_MoveJ_Callback, motion);
    // With a depth of 1 for these three switches, a message not yet handled is replaced by a newer
    // one, so old requests do not pile up.
    subscribe<Bool>("robot/collision_enable_topic", depth1, &NqArm::on_collision_enable, query);
    subscribe<Bool>("robot/collision_get_topic", depth1, &NqArm::on_collision_get, query);
    subscribe<Bool>("robot/recover_topic", depth1, &NqArm::on_recover, query);
    movel_result_ = advertise<Bool>("nq_driver/movel_result");
    subscribe<nq_msgs::Movel>("nq_driver/movel_cmd", params, &NqArm::Arm_MoveL_Callback, motion);
    movec_result_ = advertise<Bool>("nq_driver/movec_result");
    subscribe<nq_msgs::Movec>("nq_driver/movec_cmd", params, &NqArm::Arm_MoveC_Callback, motion);
    // The four canfd commands from here on have no result topic, unlike the planned moves around
    // them.
    subscribe<nq_msgs::Jointpos>("nq_driver/movej_canfd_cmd", params, &NqArm::Arm_Movej_CANFD_Callback, motion);
    subscribe<nq_msgs::Jointposcustom>("nq_driver/movej_canfd_custom_cmd", params,
                                       &NqArm::Arm_Movej_CANFD_Custom_Callback, motion);
    subscribe<nq_msgs::Cartepos>("nq_driver/movep_canfd_cmd", params, &NqArm::Arm_Movep_CANFD_Callback, motion);
    subscribe<nq_msgs::Carteposcustom>("nq_driver/movep_canfd_custom_cmd", params,
                                       &NqArm::Arm_Movep_CANFD_Custom_Callback, motion);
    movej_p_result_ = advertise<Bool>("nq_driver/movej_p_result");
    subscribe<nq_msgs::Movejp>("nq_driver/movej_p_cmd", params, &NqArm::Arm_MoveJ_P_Callback, motion);
    move_stop_result_ = advertise<Bool>("nq_driver/move_stop_result");
    // The stop is in the query group on purpose: in the motion group it would have to wait until a
    // running motion callback returned. set_stop_teach_cmd follows the same rule, while the
    // commands that start teaching are motion.
    subscribe<Bool>("nq_driver/move_stop_cmd", params, &NqArm::Arm_Move_Stop_Callback, query);
    set_joint_teach_result_ = advertise<Bool>("nq_driver/set_joint_teach_result");
    subscribe<nq_msgs::Jointteach>("nq_driver/set_joint_teach_cmd", params, &NqArm::Set_Joint_Teach_Callback, motion);
    set_pos_teach_result_ = advertise<Bool>("nq_driver/set_pos_teach_result");
    subscribe<nq_msgs::Posteach>("nq_driver/set_pos_teach_cmd", params, &NqArm::Set_Pos_Teach_Callback, motion);
    set_ort_teach_result_ = advertise<Bool>("nq_driver/set_ort_teach_result");
    subscribe<nq_msgs::Ortteach>("nq_driver/set_ort_teach_cmd", params, &NqArm::Set_Ort_Teach_Callback, motion);
    set_stop_teach_result_ = advertise<Bool>("nq_driver/set_stop_teach_result");
    subscribe<Bool>("nq_driver/set_stop_teach_cmd", params, &NqArm::Set_Stop_Teach_Callback, query);
    get_arm_software_version_result_ = advertise<nq_msgs::Armsoftversion>("nq_driver/get_arm_software_version_result");
    subscribe<Empty>("nq_driver/get_arm_software_version_cmd", params, &NqArm::Arm_Get_Arm_Software_Version_Callback,
                     query);
    change_work_frame_result_ = advertise<Bool>("nq_driver/change_work_frame_result");
    // Changing the work frame shares a group with the frame queries below, so a query never runs
    // in the middle of a change.
    subscribe<std_msgs::msg::String>("nq_driver/change_work_frame_cmd", params, &NqArm::Arm_Change_Work_Frame_Callback,
                                     query);
    get_curr_workFrame_result_ = advertise<std_msgs::msg::String>("nq_driver/get_curr_workFrame_result");
    subscribe<Empty>("nq_driver/get_curr_workFrame_cmd", params, &NqArm::Arm_Get_Curr_WorkFrame_Callback, query);
    get_current_tool_frame_result_ = advertise<std_msgs::msg::String>("nq_driver/get_current_tool_frame_result");
    subscribe<Empty>("nq_driver/get_current_tool_frame_cmd", params, &NqArm::Arm_Get_Current_Tool_Frame_Callback,
                     query);
    // Tool frames and work frames are published with the same message type, so only the topic
    // tells them apart.
    get_all_tool_frame_result_ = advertise<nq_msgs::Getallframe>("nq_driver/get_all_tool_frame_result");
    subscribe<Empty>("nq_driver/get_all_tool_frame_cmd", params, &NqArm::Arm_Get_All_Tool_Frame_Callback, query);
    get_all_work_frame_result_ = advertise<nq_msgs::Getallframe>("nq_driver/get_all_work_frame_result");
    subscribe<Empty>("nq_driver/get_all_work_frame_cmd", params, &NqArm::Arm_Get_All_Work_Frame_Callback, query);
    set_joint_err_clear_result_ = advertise<Bool>("nq_driver/set_joint_err_clear_result");
    // Clearing a joint error does not wait for a motion callback, since it is in the query group.
    subscribe<nq_msgs::Jointerrclear>("nq_driver/set_joint_err_clear_cmd", params,
                                      &NqArm::Arm_Set_Joint_Err_Clear_Callback, query);
    // One command, get_current_arm_state_cmd, is served by two publishers, so both must exist
    // before its subscription.
    get_current_arm_original_state_result_ =
        advertise<nq_msgs::Armoriginalstate>("nq_driver/get_current_arm_original_state_result");
    get_current_arm_state_result_ = advertise<nq_msgs::Armstate>("nq_driver/get_current_arm_state_result");
    subscribe<Empty>("nq_driver/get_current_arm_state_cmd", params, &NqArm::Arm_Get_Current_Arm_State_Callback, query);

    // The leading slash makes this name and the two service names absolute, so a node namespace
    // does not change them, while the topic names above are relative. handle_goal and
    // handle_cancel decide on requests; an accepted goal is then carried out on a thread of its
    // own, so the executor is not held for the length of a trajectory.
    follow_joint_trajectory_server_ = rclcpp_action::create_server<FollowJointTrajectory>(
        this, "/robot/follow_joint_trajectory", std::bind(&NqArm::handle_goal, this, _1, _2),
        std::bind(&NqArm::handle_cancel, this, _1), std::bind(&NqArm::handle_accepted, this, _1));
    // No callback group is given for the action or the two services, so they share the node's
    // default group, whose callbacks run one at a time.
    ctrl_tool_service_ = create_service<tarvik_protocol::srv::CtrlTool>(
        "/robot/ctrl_tool_service", std::bind(&NqArm::CtrlIOCmdCallback, this, _1, _2));
    // This callback waits for its move to end and holds the default group meanwhile: tool service
    // calls and new trajectory goals are handled only afterwards. Topics have groups of their own,
    // so with a multi-threaded executor a move_stop_cmd still gets through during the wait.
    movj_service_ = create_service<tarvik_protocol::srv::OneObjectiveJoint>(
        "/robot/movj_service", std::bind(&NqArm::OneObjectiveJointCmdSrvCallback, this, _1, _2));
}
