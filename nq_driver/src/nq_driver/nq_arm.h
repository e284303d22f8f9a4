// The node "nq_driver": parameters, device file, controller connection and push
// set-up, and every topic, service and the trajectory action it serves.
#ifndef NQ_DRIVER_NQ_ARM_H
#define NQ_DRIVER_NQ_ARM_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <rclcpp/rclcpp.hpp>
#include <rclcpp_action/rclcpp_action.hpp>

#include "driver_context.h"
#include "goal_threads.h"
#include "machine.h"
#include "messages.h"

// Thrown by the constructor when the driver is told to stop before the controller answered.
struct StartupCancelled : std::runtime_error {
    StartupCancelled() : std::runtime_error("stopped while waiting for the controller") {}
};

class NqArm : public rclcpp::Node {
public:
    using FollowJointTrajectory = control_msgs::action::FollowJointTrajectory;
    using GoalHandle = rclcpp_action::ServerGoalHandle<FollowJointTrajectory>;

    // Reads its parameters, connects and configures the push: ctx and machine serve the
    // node for its whole life.
    NqArm(DriverContext& ctx, Machine& machine);
    ~NqArm() override;

    DriverContext& context() { return ctx_; }

    // Ends every goal with a result its client still receives; no goal starts after it.
    // True when the stop aborted a goal: its result is on its way.
    bool end_goals() {
        goal_threads_.stop_and_join();
        return aborted_for_stop_.load();
    }

    void Get_Arm_Version();
    void warn_of_another_joint_count(int sock);
    void Set_UDP_Configuration(int cycle, int port, int force_coordinate, std::string ip, bool hand);

    // Push and configuration.
    void Arm_Get_Realtime_Push_Callback(const std_msgs::msg::Empty::SharedPtr msg);
    void Arm_Set_Realtime_Push_Callback(const nq_msgs::Setrealtimepush::SharedPtr msg);
    // ctrl_io devices.
    void on_ctrl_io_topic(const std_msgs::msg::Int32MultiArray::SharedPtr msg);
    void CtrlIOCmdCallback(const std::shared_ptr<tarvik_protocol::srv::CtrlTool::Request> request,
                           std::shared_ptr<tarvik_protocol::srv::CtrlTool::Response> response);
    // Motion and teach.
    void Move_CANFD_Callback(const std_msgs::msg::Float64MultiArray::SharedPtr msg);
    void Arm_MoveJ_Callback(const std_msgs::msg::Float64MultiArray::SharedPtr msg);
    void OneObjectiveJointCmdSrvCallback(
        const std::shared_ptr<tarvik_protocol::srv::OneObjectiveJoint::Request> request,
        std::shared_ptr<tarvik_protocol::srv::OneObjectiveJoint::Response> response);
    void on_collision_enable(const std_msgs::msg::Bool::SharedPtr msg);
    void on_collision_get(const std_msgs::msg::Bool::SharedPtr msg);
    void on_recover(const std_msgs::msg::Bool::SharedPtr msg);
    void Arm_MoveL_Callback(const nq_msgs::Movel::SharedPtr msg);
    void Arm_MoveC_Callback(const nq_msgs::Movec::SharedPtr msg);
    void Arm_Movej_CANFD_Callback(const nq_msgs::Jointpos::SharedPtr msg);
    void Arm_Movej_CANFD_Custom_Callback(const nq_msgs::Jointposcustom::SharedPtr msg);
    void Arm_Movep_CANFD_Callback(const nq_msgs::Cartepos::SharedPtr msg);
    void Arm_Movep_CANFD_Custom_Callback(const nq_msgs::Carteposcustom::SharedPtr msg);
    void Arm_MoveJ_P_Callback(const nq_msgs::Movejp::SharedPtr msg);
    void Arm_Move_Stop_Callback(const std_msgs::msg::Bool::SharedPtr msg);
    void Set_Joint_Teach_Callback(const nq_msgs::Jointteach::SharedPtr msg);
    void Set_Pos_Teach_Callback(const nq_msgs::Posteach::SharedPtr msg);
    void Set_Ort_Teach_Callback(const nq_msgs::Ortteach::SharedPtr msg);
    void Set_Stop_Teach_Callback(const std_msgs::msg::Bool::SharedPtr msg);
    // Queries.
    void Arm_Get_Arm_Software_Version_Callback(const std_msgs::msg::Empty::SharedPtr msg);
    void Arm_Change_Work_Frame_Callback(const std_msgs::msg::String::SharedPtr msg);
    void Arm_Get_Curr_WorkFrame_Callback(const std_msgs::msg::Empty::SharedPtr msg);
    void Arm_Get_Current_Tool_Frame_Callback(const std_msgs::msg::Empty::SharedPtr msg);
    void Arm_Get_All_Tool_Frame_Callback(const std_msgs::msg::Empty::SharedPtr msg);
    void Arm_Get_All_Work_Frame_Callback(const std_msgs::msg::Empty::SharedPtr msg);
    void Arm_Set_Joint_Err_Clear_Callback(const nq_msgs::Jointerrclear::SharedPtr msg);
    void Arm_Get_Current_Arm_State_Callback(const std_msgs::msg::Empty::SharedPtr msg);
    // Trajectory action.
    rclcpp_action::GoalResponse handle_goal(const rclcpp_action::GoalUUID& uuid,
                                            std::shared_ptr<const FollowJointTrajectory::Goal> goal);
    rclcpp_action::CancelResponse handle_cancel(const std::shared_ptr<GoalHandle> goal_handle);
    void handle_accepted(const std::shared_ptr<GoalHandle> goal_handle);
    // Carries out one accepted goal on its own thread.
    void execute_move(const std::shared_ptr<GoalHandle> goal_handle);

private:
    void read_parameters();
    void connect_to_controller();
    void create_entities();
    // Defined in nq_arm_entity_templates.h and compiled for each message type in the
    // nq_arm_entities_*.cpp files, side by side: one file of them all takes minutes.
    template <typename MsgT>
    typename rclcpp::Subscription<MsgT>::SharedPtr subscribe(const std::string& topic, const rclcpp::QoS& qos,
                                                             void (NqArm::*callback)(typename MsgT::SharedPtr),
                                                             const rclcpp::SubscriptionOptions& options);
    template <typename MsgT>
    typename rclcpp::Publisher<MsgT>::SharedPtr advertise(const std::string& topic);

    DriverContext& ctx_;
    Machine& machine_;

    rclcpp_action::Server<FollowJointTrajectory>::SharedPtr follow_joint_trajectory_server_;
    rclcpp::Service<tarvik_protocol::srv::CtrlTool>::SharedPtr ctrl_tool_service_;
    rclcpp::Service<tarvik_protocol::srv::OneObjectiveJoint>::SharedPtr movj_service_;

    rclcpp::Publisher<nq_msgs::Setrealtimepush>::SharedPtr get_realtime_push_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr set_realtime_push_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr movej_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr movel_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr movec_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr movej_p_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr move_stop_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr set_joint_teach_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr set_pos_teach_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr set_ort_teach_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr set_stop_teach_result_;
    rclcpp::Publisher<nq_msgs::Armsoftversion>::SharedPtr get_arm_software_version_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr change_work_frame_result_;
    rclcpp::Publisher<std_msgs::msg::String>::SharedPtr get_curr_workFrame_result_;
    rclcpp::Publisher<std_msgs::msg::String>::SharedPtr get_current_tool_frame_result_;
    rclcpp::Publisher<nq_msgs::Getallframe>::SharedPtr get_all_tool_frame_result_;
    rclcpp::Publisher<nq_msgs::Getallframe>::SharedPtr get_all_work_frame_result_;
    rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr set_joint_err_clear_result_;
    rclcpp::Publisher<nq_msgs::Armoriginalstate>::SharedPtr get_current_arm_original_state_result_;
    rclcpp::Publisher<nq_msgs::Armstate>::SharedPtr get_current_arm_state_result_;
    // Every subscription of the node, held for its life.
    std::vector<rclcpp::SubscriptionBase::SharedPtr> subscriptions_;

    std::string arm_ip_ = "192.168.1.18";
    std::string udp_ip_;  // empty: this computer's address on the connection
    std::string arm_type_ = "NQ_28";
    int32_t tcp_port_ = 8080;
    int32_t udp_port_ = 8089;
    int32_t arm_dof_ = 6;
    int32_t udp_cycle_ = 5;
    int32_t udp_force_coordinate_ = 0;
    bool udp_hand_ = false;
    int32_t trajectory_mode_ = 0;
    int32_t radio_ = 0;

    rclcpp::CallbackGroup::SharedPtr query_group_;
    rclcpp::CallbackGroup::SharedPtr motion_group_;

    // Ends a goal because the driver stops.
    void abort_for_stop(GoalHandle& goal);
    std::atomic<bool> aborted_for_stop_{false};

    // Threads of the trajectory goals; all have ended before the node goes.
    GoalThreads goal_threads_{
        [this](const std::string& what) { RCLCPP_INFO(get_logger(), "A goal's thread ended: %s", what.c_str()); }};
};

#endif  // NQ_DRIVER_NQ_ARM_H
