/*
 * Publishes the pushed arm state on ROS topics and keeps the controller connection alive. Two
 * timers share socket_error_: the probe timer stores the result of the socket check there, and the
 * state timer, finding it nonzero, reconnects instead of publishing. A connection that brings no
 * push in time is marked with an error too, so both faults take the same path. reconnect() clears
 * the error only once the new socket is in place, and the following state cycle tells the machine
 * that it is connected again.
 */
#include "udp_publisher_node.h"

#include <chrono>
#include <functional>

#include "pose_math.h"
#include "push_setup.h"
#include "stop_ends_waits.h"

UdpPublisherNode::UdpPublisherNode(DriverContext& ctx, Machine& machine)
    : rclcpp::Node("udp_publish_node"), ctx_(ctx), machine_(machine) {
    // Separate groups let a multi-threaded executor probe the socket while the state callback is
    // busy; within a group, a callback never overlaps itself.
    state_group_ = create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, true);
    probe_group_ = create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, true);
    state_timer_ = create_wall_timer(std::chrono::milliseconds(ctx_.udp_cycle),
                                     std::bind(&UdpPublisherNode::udp_timer_callback, this), state_group_);
    probe_timer_ = create_wall_timer(std::chrono::milliseconds(100),
                                     std::bind(&UdpPublisherNode::poll_socket_state, this), probe_group_);
    joint_states_ = advertise<sensor_msgs::msg::JointState>("joint_states");
    joint_cmd_states_ = advertise<sensor_msgs::msg::JointState>("joint_cmd_states");
    arm_position_ = advertise<geometry_msgs::msg::Pose>("nq_driver/udp_arm_position");
    tool_posture_ = advertise<geometry_msgs::msg::Pose>("/robot/tool_posture");
    six_force_ = advertise<nq_msgs::Sixforce>("nq_driver/udp_six_force");
    six_zero_force_ = advertise<nq_msgs::Sixforce>("nq_driver/udp_six_zero_force");
    one_force_ = advertise<nq_msgs::Sixforce>("nq_driver/udp_one_force");
    one_zero_force_ = advertise<nq_msgs::Sixforce>("nq_driver/udp_one_zero_force");
    joint_error_code_ = advertise<nq_msgs::Jointerrorcode>("nq_driver/udp_joint_error_code");
    arm_coordinate_ = advertise<std_msgs::msg::UInt16>("nq_driver/udp_arm_coordinate");
    hand_status_ = advertise<nq_msgs::Handstatus>("nq_driver/udp_hand_status");
    arm_current_status_ = advertise<nq_msgs::Armcurrentstatus>("nq_driver/udp_arm_current_status");
    joint_current_ = advertise<nq_msgs::Jointcurrent>("nq_driver/udp_joint_current");
    joint_en_flag_ = advertise<nq_msgs::Jointenflag>("nq_driver/udp_joint_en_flag");
    joint_pose_euler_ = advertise<nq_msgs::Jointposeeuler>("nq_driver/udp_joint_pose_euler");
    joint_speed_ = advertise<nq_msgs::Jointspeed>("nq_driver/udp_joint_speed");
    joint_temperature_ = advertise<nq_msgs::Jointtemperature>("nq_driver/udp_joint_temperature");
    joint_voltage_ = advertise<nq_msgs::Jointvoltage>("nq_driver/udp_joint_voltage");
    // Covers the connection made before the node existed; reconnect() does the same for later
    // ones.
    description_.publish_for_connection();
}

void UdpPublisherNode::poll_socket_state() {
    // An error stands until reconnect() clears it, and the socket is not probed meanwhile.
    if (socket_error_.load() != 0) return;
    const int result = ctx_.service.Service_Arm_Socket_State(ctx_.arm_socket.use());
    socket_error_.store(result);
}

void UdpPublisherNode::udp_timer_callback() {
    // The reconnect runs inside this callback, so nothing is published until it returns, and its
    // exclusive group keeps a second tick from starting another.
    if (socket_error_.load() != 0) {
        reconnect();
        return;
    }
    ctx_.service.Service_Realtime_Arm_Joint_State(on_realtime_status);
    // Nothing is published before the controller has pushed a state.
    if (const auto state = ctx_.udp_arm_state.latest()) {
        publish_state(*state);
        // Logged once per connection, since reconnect() lowers publishing_ again.
        if (!publishing_) {
            publishing_ = true;
            RCLCPP_INFO(get_logger(), "Publishing the pushed state on joint_states every %d ms", ctx_.udp_cycle);
        }
    } else if (std::chrono::steady_clock::now() - connected_at_ > kPushSilenceLimit) {
        // Commands would still be answered, but the player cannot move without the
        // measured joints: say why, and try a fresh connection.
        RCLCPP_INFO(get_logger(),
                    "No pushed state within %lld s of connecting (push port, udp_ip and the controller's push "
                    "settings); connecting again",
                    static_cast<long long>(kPushSilenceLimit.count()));
        // Stored like a socket error, so the next tick reconnects; the return skips
        // set_connected(true) for this cycle.
        socket_error_.store(kNoPushedState);
        return;
    }
    if (ctx_.stop_signalled()) ctx_.end_spin();
    // Also reached while the first push is still awaited: connected here means that no error is
    // recorded, not that the joint angles are known.
    machine_.set_connected(true);
}

void UdpPublisherNode::reconnect() {
    // The player stops using the connection before it goes.
    machine_.set_connected(false);
    ctx_.arm_socket.close();
    // Angles from the old connection must not pass for current ones; latest() gives nothing until
    // a push arrives.
    ctx_.udp_arm_state.forget();
    publishing_ = false;
    // A stop is seen between any two replies of the start-up, however slow the controller.
    StopEndsReplyWaits stop_watch(ctx_);
    const int sock = connect_arm(ctx_, get_logger(), "Wait for connect ");
    if (sock < 0) {
        // Stopped while waiting: the orderly shutdown runs once spin() returns.
        ctx_.end_spin();
        return;
    }
    ctx_.arm_socket.set(sock);
    // A restarted controller may push nowhere: every connection is left pushing here.
    if (const auto push = ctx_.push_target.get()) {
        const PushSetup done = leave_push_configured(ctx_, *push, get_logger(), "Wait for connect ");
        if (done.stopped) {
            ctx_.end_spin();
            return;
        }
        // Not fatal: the connection is kept, and if no push follows, the silence limit in the
        // state timer leads back here.
        if (done.status != 0) RCLCPP_INFO(get_logger(), "The error code is %d\n", done.status);
    }
    // Taken after the push setup, so the time that setup needed does not count against
    // kPushSilenceLimit.
    connected_at_ = std::chrono::steady_clock::now();
    // Clearing this lets the probe timer query the socket again, so it must come after
    // arm_socket.set().
    socket_error_.store(0);
    RCLCPP_INFO(get_logger(), "Connect success\n");
    description_.publish_for_connection();
}

namespace {

// The resize comes first because out is written by index; it also fits the list to six or seven
// joints.
template <typename Vec, typename Src>
void fill(Vec& out, const Src* in, int n) {
    out.resize(n);
    for (int j = 0; j < n; ++j) out[j] = in[j];
}

// Expects six values, the three forces ahead of the three moments.
nq_msgs::Sixforce force_message(const float* values) {
    nq_msgs::Sixforce m;
    m.force_fx = values[0];
    m.force_fy = values[1];
    m.force_fz = values[2];
    m.force_mx = values[3];
    m.force_my = values[4];
    m.force_mz = values[5];
    return m;
}

}  // namespace

// Fills the message objects kept in ctx_ and publishes them. They are reused between cycles, so
// fields not written here, such as the joint names, keep what they already hold.
void UdpPublisherNode::publish_state(const UdpArmState& s) {
    StateMessages& m = ctx_.messages;
    const int n = ctx_.joint_count.load() == 7 ? 7 : 6;
    m.joint_state.position.resize(n);
    // The record holds degrees and the message takes radians: 90 becomes about 1.571.
    for (int j = 0; j < n; ++j) m.joint_state.position[j] = static_cast<double>(s.joint_position[j]) * kDegToRad;
    fill(m.joint_error_code.joint_error, s.joint_err_code, n);
    m.joint_error_code.dof = static_cast<uint8_t>(n);
    fill(m.joint_current.joint_current, s.joint_current, n);
    fill(m.joint_en_flag.joint_en_flag, s.joint_en_flag, n);
    fill(m.joint_speed.joint_speed, s.joint_speed, n);
    fill(m.joint_temperature.joint_temperature, s.joint_temperature, n);
    fill(m.joint_voltage.joint_voltage, s.joint_voltage, n);

    // Commanded joints: the streamed sample while a trajectory streams, else the
    // measured angles; the player never commands a seventh joint.
    const bool streaming = machine_.streaming();
    // Copying the measured angles first gives the list its length and leaves a seventh joint at
    // its measured angle when the loop below overwrites six. commanded_joint() is used without
    // conversion, so it has to be in radians.
    m.joint_cmd_state.position = m.joint_state.position;
    if (streaming) {
        for (int j = 0; j < 6; ++j) m.joint_cmd_state.position[j] = machine_.commanded_joint(j);
    }
    m.joint_cmd_state.header.stamp = now();
    joint_cmd_states_->publish(m.joint_cmd_state);
    m.joint_state.header.stamp = now();
    joint_states_->publish(m.joint_state);

    joint_error_code_->publish(m.joint_error_code);
    // The cast keeps the bit pattern, so a status of -1 would go out as 65535.
    m.arm_current_status.arm_current_status = static_cast<uint16_t>(s.arm_current_status);
    arm_current_status_->publish(m.arm_current_status);
    joint_current_->publish(m.joint_current);
    joint_en_flag_->publish(m.joint_en_flag);
    joint_speed_->publish(m.joint_speed);
    joint_temperature_->publish(m.joint_temperature);
    joint_voltage_->publish(m.joint_voltage);

    m.arm_position.position.x = s.position[0];
    m.arm_position.position.y = s.position[1];
    m.arm_position.position.z = s.position[2];
    // The record stores w at index 0, hence the shifted indices; compute_tool_position takes w
    // ahead of x, y and z.
    m.arm_position.orientation.x = s.quaternion[1];
    m.arm_position.orientation.y = s.quaternion[2];
    m.arm_position.orientation.z = s.quaternion[3];
    m.arm_position.orientation.w = s.quaternion[0];
    const auto tool = compute_tool_position(s.position[0], s.position[1], s.position[2], s.quaternion[0],
                                            s.quaternion[1], s.quaternion[2], s.quaternion[3]);
    m.tool_posture.position.x = tool[0];
    m.tool_posture.position.y = tool[1];
    m.tool_posture.position.z = tool[2];
    // The tool differs from the arm position in place only; the orientation is shared.
    m.tool_posture.orientation = m.arm_position.orientation;
    tool_posture_->publish(m.tool_posture);
    arm_position_->publish(m.arm_position);

    for (int i = 0; i < 3; ++i) {
        m.joint_pose_euler.euler[i] = s.euler[i];
        m.joint_pose_euler.pose[i] = s.position[i];
    }
    joint_pose_euler_->publish(m.joint_pose_euler);
    m.arm_coordinate.data = static_cast<uint16_t>(s.arm_coordinate);
    arm_coordinate_->publish(m.arm_coordinate);

    // The flag that update() checks before copying the hand's block, so without a hand no stale
    // block is published.
    if (ctx_.udp_hand.load()) {
        for (int i = 0; i < 6; ++i) {
            m.hand_status.hand_angle[i] = s.hand_angle[i];
            m.hand_status.hand_pos[i] = s.hand_pos[i];
            m.hand_status.hand_state[i] = s.hand_state[i];
            m.hand_status.hand_force[i] = s.hand_force[i];
        }
        m.hand_status.hand_err = s.hand_err;
        hand_status_->publish(m.hand_status);
    }

    // Any other kind publishes nothing on the four force topics.
    if (s.force_sensor_kind == 2) {
        m.six_force = force_message(s.six_force);
        six_force_->publish(m.six_force);
        m.six_zero_force = force_message(s.six_zero_force);
        six_zero_force_->publish(m.six_zero_force);
    } else if (s.force_sensor_kind == 3) {
        // A one-axis sensor's value travels in force_fz; the other five fields are not written
        // here.
        m.one_force.force_fz = s.one_force;
        one_force_->publish(m.one_force);
        m.one_zero_force.force_fz = s.one_zero_force;
        one_zero_force_->publish(m.one_zero_force);
    }
}
