// Handlers of the node's topics, services and action. Until each is filled in it
// refuses what it is asked and says so: nothing reaches the arm through it.
#include "nq_arm.h"

namespace {
// The shared refusal step of the topic, service and goal handlers below: it only logs, so a
// handler that owes its caller an answer has to set that answer itself.
void not_served(const rclcpp::Logger& logger, const char* handler) {
    RCLCPP_INFO(logger, "%s is not available in this build", handler);
}
}  // namespace

// #handler turns the method's name into the logged text, so the two cannot drift apart. The
// message type must match the one in the class declaration, since each use defines a member
// already declared there.
#define NQ_NOT_SERVED_TOPIC(handler, MsgT) \
    void NqArm::handler(const MsgT::SharedPtr) { not_served(get_logger(), #handler); }

// Each line expands to a whole member definition, body included, which is why none ends in a
// semicolon. The message is ignored and no result is published, so the log line is the only sign
// that a request arrived.
NQ_NOT_SERVED_TOPIC(Arm_Get_Realtime_Push_Callback, std_msgs::msg::Empty)
NQ_NOT_SERVED_TOPIC(Arm_Set_Realtime_Push_Callback, nq_msgs::Setrealtimepush)
NQ_NOT_SERVED_TOPIC(on_ctrl_io_topic, std_msgs::msg::Int32MultiArray)
NQ_NOT_SERVED_TOPIC(Move_CANFD_Callback, std_msgs::msg::Float64MultiArray)
NQ_NOT_SERVED_TOPIC(Arm_MoveJ_Callback, std_msgs::msg::Float64MultiArray)
NQ_NOT_SERVED_TOPIC(on_collision_enable, std_msgs::msg::Bool)
NQ_NOT_SERVED_TOPIC(on_collision_get, std_msgs::msg::Bool)
NQ_NOT_SERVED_TOPIC(on_recover, std_msgs::msg::Bool)
NQ_NOT_SERVED_TOPIC(Arm_MoveL_Callback, nq_msgs::Movel)
NQ_NOT_SERVED_TOPIC(Arm_MoveC_Callback, nq_msgs::Movec)
NQ_NOT_SERVED_TOPIC(Arm_Movej_CANFD_Callback, nq_msgs::Jointpos)
NQ_NOT_SERVED_TOPIC(Arm_Movej_CANFD_Custom_Callback, nq_msgs::Jointposcustom)
NQ_NOT_SERVED_TOPIC(Arm_Movep_CANFD_Callback, nq_msgs::Cartepos)
NQ_NOT_SERVED_TOPIC(Arm_Movep_CANFD_Custom_Callback, nq_msgs::Carteposcustom)
NQ_NOT_SERVED_TOPIC(Arm_MoveJ_P_Callback, nq_msgs::Movejp)
NQ_NOT_SERVED_TOPIC(Arm_Move_Stop_Callback, std_msgs::msg::Bool)
NQ_NOT_SERVED_TOPIC(Set_Joint_Teach_Callback, nq_msgs::Jointteach)
NQ_NOT_SERVED_TOPIC(Set_Pos_Teach_Callback, nq_msgs::Posteach)
NQ_NOT_SERVED_TOPIC(Set_Ort_Teach_Callback, nq_msgs::Ortteach)
NQ_NOT_SERVED_TOPIC(Set_Stop_Teach_Callback, std_msgs::msg::Bool)
NQ_NOT_SERVED_TOPIC(Arm_Get_Arm_Software_Version_Callback, std_msgs::msg::Empty)
NQ_NOT_SERVED_TOPIC(Arm_Change_Work_Frame_Callback, std_msgs::msg::String)
NQ_NOT_SERVED_TOPIC(Arm_Get_Curr_WorkFrame_Callback, std_msgs::msg::Empty)
NQ_NOT_SERVED_TOPIC(Arm_Get_Current_Tool_Frame_Callback, std_msgs::msg::Empty)
NQ_NOT_SERVED_TOPIC(Arm_Get_All_Tool_Frame_Callback, std_msgs::msg::Empty)
NQ_NOT_SERVED_TOPIC(Arm_Get_All_Work_Frame_Callback, std_msgs::msg::Empty)
NQ_NOT_SERVED_TOPIC(Arm_Set_Joint_Err_Clear_Callback, nq_msgs::Jointerrclear)
NQ_NOT_SERVED_TOPIC(Arm_Get_Current_Arm_State_Callback, std_msgs::msg::Empty)

void NqArm::CtrlIOCmdCallback(const std::shared_ptr<tarvik_protocol::srv::CtrlTool::Request>,
                              std::shared_ptr<tarvik_protocol::srv::CtrlTool::Response> response) {
    not_served(get_logger(), "CtrlIOCmdCallback");
    // The response goes out when the handler returns, so the failure has to be written here; left
    // alone, the caller would receive the field's default value.
    response->result = -1;
    response->message = "not available";
}

void NqArm::OneObjectiveJointCmdSrvCallback(const std::shared_ptr<tarvik_protocol::srv::OneObjectiveJoint::Request>,
                                            std::shared_ptr<tarvik_protocol::srv::OneObjectiveJoint::Response> response) {
    not_served(get_logger(), "OneObjectiveJointCmdSrvCallback");
    // Same answer as CtrlIOCmdCallback: the request is not read, and the caller learns of the
    // refusal from -1 and the text.
    response->result = -1;
    response->message = "not available";
}

// Refusing here ends the goal before it gets a handle, so neither execution nor a result follows.
rclcpp_action::GoalResponse NqArm::handle_goal(const rclcpp_action::GoalUUID&,
                                               std::shared_ptr<const FollowJointTrajectory::Goal>) {
    not_served(get_logger(), "handle_goal");
    return rclcpp_action::GoalResponse::REJECT;
}

rclcpp_action::CancelResponse NqArm::handle_cancel(const std::shared_ptr<GoalHandle>) {
    // With each goal rejected by handle_goal there is no running goal a cancel could apply to,
    // hence no log line either.
    return rclcpp_action::CancelResponse::REJECT;
}

// rclcpp_action calls this only for a goal that handle_goal accepted, so the body has nothing to
// start.
void NqArm::handle_accepted(const std::shared_ptr<GoalHandle>) {}
