// The node "udp_publish_node": republishes the pushed state, watches the controller
// connection and connects again after a loss.
#ifndef NQ_DRIVER_UDP_PUBLISHER_NODE_H
#define NQ_DRIVER_UDP_PUBLISHER_NODE_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include <rclcpp/rclcpp.hpp>

#include "driver_context.h"
#include "machine.h"
#include "messages.h"
#include "robot_description.h"
#include "udp_arm_state.h"

class UdpPublisherNode : public rclcpp::Node {
public:
    // Publishes ctx's pushed state and tells machine whether the connection serves.
    UdpPublisherNode(DriverContext& ctx, Machine& machine);
    ~UdpPublisherNode() override = default;

    void udp_timer_callback();
    void poll_socket_state();

private:
    void reconnect();
    void publish_state(const UdpArmState& state);
    template <typename MsgT>
    typename rclcpp::Publisher<MsgT>::SharedPtr advertise(const char* topic) {
        return create_publisher<MsgT>(topic, rclcpp::QoS(10));
    }

    DriverContext& ctx_;
    Machine& machine_;
    // The library's pushes reach ctx's record while the node lives.
    PushReceiver push_receiver_{ctx_.udp_arm_state};
    rclcpp::CallbackGroup::SharedPtr state_group_;
    rclcpp::CallbackGroup::SharedPtr probe_group_;
    rclcpp::TimerBase::SharedPtr state_timer_;
    rclcpp::TimerBase::SharedPtr probe_timer_;

    rclcpp::Publisher<sensor_msgs::msg::JointState>::SharedPtr joint_states_;
    rclcpp::Publisher<sensor_msgs::msg::JointState>::SharedPtr joint_cmd_states_;
    rclcpp::Publisher<geometry_msgs::msg::Pose>::SharedPtr arm_position_;
    rclcpp::Publisher<geometry_msgs::msg::Pose>::SharedPtr tool_posture_;
    rclcpp::Publisher<nq_msgs::Sixforce>::SharedPtr six_force_;
    rclcpp::Publisher<nq_msgs::Sixforce>::SharedPtr six_zero_force_;
    rclcpp::Publisher<nq_msgs::Sixforce>::SharedPtr one_force_;
    rclcpp::Publisher<nq_msgs::Sixforce>::SharedPtr one_zero_force_;
    rclcpp::Publisher<nq_msgs::Jointerrorcode>::SharedPtr joint_error_code_;
    rclcpp::Publisher<std_msgs::msg::UInt16>::SharedPtr arm_coordinate_;
    rclcpp::Publisher<nq_msgs::Handstatus>::SharedPtr hand_status_;
    rclcpp::Publisher<nq_msgs::Armcurrentstatus>::SharedPtr arm_current_status_;
    rclcpp::Publisher<nq_msgs::Jointcurrent>::SharedPtr joint_current_;
    rclcpp::Publisher<nq_msgs::Jointenflag>::SharedPtr joint_en_flag_;
    rclcpp::Publisher<nq_msgs::Jointposeeuler>::SharedPtr joint_pose_euler_;
    rclcpp::Publisher<nq_msgs::Jointspeed>::SharedPtr joint_speed_;
    rclcpp::Publisher<nq_msgs::Jointtemperature>::SharedPtr joint_temperature_;
    rclcpp::Publisher<nq_msgs::Jointvoltage>::SharedPtr joint_voltage_;
    // Made once the first connection is up; again after each reconnection.
    DescriptionPublisher description_{*this, ctx_.tf_prefix, ctx_.expected_model};

    // A connection that brings no pushed state for this long is started again.
    static constexpr std::chrono::seconds kPushSilenceLimit{3};
    // socket_error's value when that happened.
    static constexpr int32_t kNoPushedState = -100;

    // Whether the first state of this connection has been published (and said so).
    bool publishing_ = false;
    // When the current connection was made (the node is built right after the first).
    std::chrono::steady_clock::time_point connected_at_ = std::chrono::steady_clock::now();
    // Result of the last failed connection probe; non-zero: reconnect on the next tick.
    std::atomic<int32_t> socket_error_{0};
};

#endif  // NQ_DRIVER_UDP_PUBLISHER_NODE_H
