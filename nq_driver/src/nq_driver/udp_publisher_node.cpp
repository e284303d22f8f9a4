#include "udp_publisher_node.h"

#include <chrono>
#include <functional>

#include "driver_state.h"
#include "pose_math.h"
#include "push_setup.h"
#include "startup_stop.h"

UdpPublisherNode::UdpPublisherNode(Machine* machine_) : rclcpp::Node("udp_publish_node"), machine(machine_) {
    state_group = create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, true);
    probe_group = create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, true);
    state_timer = create_wall_timer(std::chrono::milliseconds(g_udp_cycle),
                                    std::bind(&UdpPublisherNode::udp_timer_callback, this), state_group);
    probe_timer = create_wall_timer(std::chrono::milliseconds(100),
                                    std::bind(&UdpPublisherNode::poll_socket_state, this), probe_group);
    joint_states = advertise<sensor_msgs::msg::JointState>("joint_states");
    joint_cmd_states = advertise<sensor_msgs::msg::JointState>("joint_cmd_states");
    arm_position = advertise<geometry_msgs::msg::Pose>("nq_driver/udp_arm_position");
    tool_posture = advertise<geometry_msgs::msg::Pose>("/robot/tool_posture");
    six_force = advertise<nq_msgs::Sixforce>("nq_driver/udp_six_force");
    six_zero_force = advertise<nq_msgs::Sixforce>("nq_driver/udp_six_zero_force");
    one_force = advertise<nq_msgs::Sixforce>("nq_driver/udp_one_force");
    one_zero_force = advertise<nq_msgs::Sixforce>("nq_driver/udp_one_zero_force");
    joint_error_code = advertise<nq_msgs::Jointerrorcode>("nq_driver/udp_joint_error_code");
    arm_coordinate = advertise<std_msgs::msg::UInt16>("nq_driver/udp_arm_coordinate");
    hand_status = advertise<nq_msgs::Handstatus>("nq_driver/udp_hand_status");
    arm_current_status = advertise<nq_msgs::Armcurrentstatus>("nq_driver/udp_arm_current_status");
    joint_current = advertise<nq_msgs::Jointcurrent>("nq_driver/udp_joint_current");
    joint_en_flag = advertise<nq_msgs::Jointenflag>("nq_driver/udp_joint_en_flag");
    joint_pose_euler = advertise<nq_msgs::Jointposeeuler>("nq_driver/udp_joint_pose_euler");
    joint_speed = advertise<nq_msgs::Jointspeed>("nq_driver/udp_joint_speed");
    joint_temperature = advertise<nq_msgs::Jointtemperature>("nq_driver/udp_joint_temperature");
    joint_voltage = advertise<nq_msgs::Jointvoltage>("nq_driver/udp_joint_voltage");
}

void UdpPublisherNode::poll_socket_state() {
    if (socket_error.load() != 0) return;
    const int result = g_service.Service_Arm_Socket_State(g_arm_socket.use());
    socket_error.store(result);
}

void UdpPublisherNode::udp_timer_callback() {
    if (socket_error.load() != 0) {
        reconnect();
        return;
    }
    g_service.Service_Realtime_Arm_Joint_State(on_realtime_status);
    // Nothing is published before the controller has pushed a state.
    if (const auto state = g_udp_arm_state.latest()) {
        publish_state(*state);
        if (!publishing) {
            publishing = true;
            RCLCPP_INFO(get_logger(), "Publishing the pushed state on joint_states every %d ms", g_udp_cycle);
        }
    } else if (std::chrono::steady_clock::now() - connected_at > kPushSilenceLimit) {
        // Commands would still be answered, but the player cannot move without the
        // measured joints: say why, and try a fresh connection.
        RCLCPP_INFO(get_logger(),
                    "No pushed state within %lld s of connecting (push port, udp_ip and the controller's push "
                    "settings); connecting again",
                    static_cast<long long>(kPushSilenceLimit.count()));
        socket_error.store(kNoPushedState);
        return;
    }
    if (g_stop_requested.load()) rclcpp::shutdown(nullptr, "user called rclcpp::shutdown()");
    machine->connected.store(true);
}

void UdpPublisherNode::reconnect() {
    // The player stops using the connection before it goes.
    machine->connected.store(false);
    g_arm_socket.close();
    g_udp_arm_state.forget();
    publishing = false;
    // A stop is seen between any two replies of the start-up, however slow the controller.
    StopEndsReplyWaits stop_watch;
    const int sock = connect_arm(get_logger(), "Wait for connect ");
    if (sock < 0) {
        // Stopped while waiting: the orderly shutdown runs once spin() returns.
        rclcpp::shutdown(nullptr, "user called rclcpp::shutdown()");
        return;
    }
    g_arm_socket.set(sock);
    // A restarted controller may push nowhere: every connection is left pushing here.
    if (const auto push = g_push_target.get()) {
        const PushSetup done = leave_push_configured(*push, get_logger(), "Wait for connect ");
        if (done.stopped) {
            rclcpp::shutdown(nullptr, "user called rclcpp::shutdown()");
            return;
        }
        if (done.status != 0) RCLCPP_INFO(get_logger(), "The error code is %d\n", done.status);
    }
    connected_at = std::chrono::steady_clock::now();
    socket_error.store(0);
    RCLCPP_INFO(get_logger(), "Connect success\n");
}

namespace {

template <typename Vec, typename Src>
void fill(Vec& out, const Src* in, int n) {
    out.resize(n);
    for (int j = 0; j < n; ++j) out[j] = in[j];
}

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

void UdpPublisherNode::publish_state(const UdpArmState& s) {
    const int n = g_joint_count.load() == 7 ? 7 : 6;
    g_joint_state_msg.position.resize(n);
    for (int j = 0; j < n; ++j) g_joint_state_msg.position[j] = static_cast<double>(s.joint_position[j]) * kDegToRad;
    fill(g_joint_error_code_msg.joint_error, s.joint_err_code, n);
    g_joint_error_code_msg.dof = static_cast<uint8_t>(n);
    fill(g_joint_current_msg.joint_current, s.joint_current, n);
    fill(g_joint_en_flag_msg.joint_en_flag, s.joint_en_flag, n);
    fill(g_joint_speed_msg.joint_speed, s.joint_speed, n);
    fill(g_joint_temperature_msg.joint_temperature, s.joint_temperature, n);
    fill(g_joint_voltage_msg.joint_voltage, s.joint_voltage, n);

    // Commanded joints: the streamed sample while a trajectory streams, else the
    // measured angles; the player never commands a seventh joint.
    const bool streaming = machine->streaming();
    g_joint_cmd_state_msg.position = g_joint_state_msg.position;
    if (streaming) {
        for (int j = 0; j < 6; ++j) g_joint_cmd_state_msg.position[j] = machine->commanded_joint(j);
    }
    g_joint_cmd_state_msg.header.stamp = now();
    joint_cmd_states->publish(g_joint_cmd_state_msg);
    g_joint_state_msg.header.stamp = now();
    joint_states->publish(g_joint_state_msg);

    joint_error_code->publish(g_joint_error_code_msg);
    g_arm_current_status_msg.arm_current_status = static_cast<uint16_t>(s.arm_current_status);
    arm_current_status->publish(g_arm_current_status_msg);
    joint_current->publish(g_joint_current_msg);
    joint_en_flag->publish(g_joint_en_flag_msg);
    joint_speed->publish(g_joint_speed_msg);
    joint_temperature->publish(g_joint_temperature_msg);
    joint_voltage->publish(g_joint_voltage_msg);

    g_arm_position_msg.position.x = s.position[0];
    g_arm_position_msg.position.y = s.position[1];
    g_arm_position_msg.position.z = s.position[2];
    g_arm_position_msg.orientation.x = s.quaternion[1];
    g_arm_position_msg.orientation.y = s.quaternion[2];
    g_arm_position_msg.orientation.z = s.quaternion[3];
    g_arm_position_msg.orientation.w = s.quaternion[0];
    const auto tool = compute_tool_position(s.position[0], s.position[1], s.position[2], s.quaternion[0],
                                            s.quaternion[1], s.quaternion[2], s.quaternion[3]);
    g_tool_posture_msg.position.x = tool[0];
    g_tool_posture_msg.position.y = tool[1];
    g_tool_posture_msg.position.z = tool[2];
    g_tool_posture_msg.orientation = g_arm_position_msg.orientation;
    tool_posture->publish(g_tool_posture_msg);
    arm_position->publish(g_arm_position_msg);

    for (int i = 0; i < 3; ++i) {
        g_joint_pose_euler_msg.euler[i] = s.euler[i];
        g_joint_pose_euler_msg.pose[i] = s.position[i];
    }
    joint_pose_euler->publish(g_joint_pose_euler_msg);
    g_arm_coordinate_msg.data = static_cast<uint16_t>(s.arm_coordinate);
    arm_coordinate->publish(g_arm_coordinate_msg);

    if (g_udp_hand.load()) {
        for (int i = 0; i < 6; ++i) {
            g_hand_status_msg.hand_angle[i] = s.hand_angle[i];
            g_hand_status_msg.hand_pos[i] = s.hand_pos[i];
            g_hand_status_msg.hand_state[i] = s.hand_state[i];
            g_hand_status_msg.hand_force[i] = s.hand_force[i];
        }
        g_hand_status_msg.hand_err = s.hand_err;
        hand_status->publish(g_hand_status_msg);
    }

    if (s.force_sensor_kind == 2) {
        g_six_force_msg = force_message(s.six_force);
        six_force->publish(g_six_force_msg);
        g_six_zero_force_msg = force_message(s.six_zero_force);
        six_zero_force->publish(g_six_zero_force_msg);
    } else if (s.force_sensor_kind == 3) {
        g_one_force_msg.force_fz = s.one_force;
        one_force->publish(g_one_force_msg);
        g_one_zero_force_msg.force_fz = s.one_zero_force;
        one_zero_force->publish(g_one_zero_force_msg);
    }
}
