// Motion, stream, jog, stop, collision and recovery topics of the node. A command
// that moves the arm is refused while the player carries out a MoveJ or trajectory
// job, and a job is refused while such a command runs: their commands and
// set-points never interleave on the connection. Stop commands always pass.
#include <cstdio>
#include <iostream>

#include "command_result.h"
#include "nq_arm.h"

namespace {

// The flush makes the line appear at once even when stdout is a pipe or a file, where it would
// otherwise wait in the buffer.
void print_line(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The joints of a stream message in degrees: six, a seventh from the message when
// it has one, else the seventh joint's measured angle. False when too few values.
bool stream_joints(const std::vector<float>& joint, bool with_seventh, const UdpArmStateRecord& pushed, float out[7]) {
    // The caller's dof decides, not the length: dof 7 with six values is refused, while dof 6 with
    // seven values uses the first six and ignores the last.
    if (joint.size() < (with_seventh ? 7u : 6u)) return false;
    for (int j = 0; j < 6; ++j) out[j] = to_degrees(joint[j]);
    // The measured angle goes in without conversion, unlike the message's values, because it is
    // already in degrees.
    out[6] = with_seventh ? to_degrees(joint[6]) : measured_joint7(pushed);
    return true;
}

// One NaN or infinity among the first n values is enough for false. The callers run it on the
// converted angles, the very numbers that would be sent.
bool floats_finite(const float* values, int n) {
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

}  // namespace

// The two single-pose moves (Movel and Movejp carry the same fields); r is always 0.
template <typename MsgT, typename Move>
static void pose_move(DriverContext& ctx, Machine& machine, rclcpp::Publisher<std_msgs::msg::Bool>& publisher,
                      const rclcpp::Logger& logger, const MsgT& msg, const char* failure_format, Move move) {
    // The finite check is evaluated before the call and handed over as a flag, while the pose is
    // converted inside the lambda, so only once the command really runs and with the socket it is
    // given. The cast keeps the zero an unsigned char through the callers' generic lambdas, which
    // deduce their argument types.
    run_motion_command(ctx, machine, publisher, logger, pose_finite(msg.pose), failure_format, [&](int sock) {
        return move(sock, to_library_pose(ctx.service, msg.pose), msg.speed, static_cast<unsigned char>(0),
                    msg.trajectory_connect, msg.block);
    });
}

// The generic lambda binds the library's method to this node's service, so pose_move needs to know
// only the argument order that both moves share.
void NqArm::Arm_MoveL_Callback(const nq_msgs::Movel::SharedPtr msg) {
    pose_move(ctx_, machine_, *movel_result_, get_logger(), *msg, "MoveL error code is %d\n",
              [this](auto... args) { return ctx_.service.Service_Movel_Cmd(args...); });
}

// Differs from Arm_MoveL_Callback only in the publisher, the log text and the library method, so a
// change to the shared steps belongs in pose_move.
void NqArm::Arm_MoveJ_P_Callback(const nq_msgs::Movejp::SharedPtr msg) {
    pose_move(ctx_, machine_, *movej_p_result_, get_logger(), *msg, "Movej_p error code is %d\n",
              [this](auto... args) { return ctx_.service.Service_Movej_P_Cmd(args...); });
}

void NqArm::Arm_MoveC_Callback(const nq_msgs::Movec::SharedPtr msg) {
    // An arc needs both its via and its end pose, so one non-finite value in either clears the
    // flag for the whole command.
    run_motion_command(
        ctx_, machine_, *movec_result_, get_logger(), pose_finite(msg->pose_via) && pose_finite(msg->pose_to),
        "MoveC error code is %d\n", [&](int sock) {
            return ctx_.service.Service_Movec_Cmd(sock, to_library_pose(ctx_.service, msg->pose_via),
                                                  to_library_pose(ctx_.service, msg->pose_to), msg->speed, 0, msg->loop,
                                                  msg->trajectory_connect, msg->block);
        });
}

void NqArm::Set_Joint_Teach_Callback(const nq_msgs::Jointteach::SharedPtr msg) {
    // A teach message has no pose to test, so the finite flag is simply true; the command still
    // goes through run_motion_command because it moves the arm.
    run_motion_command(
        ctx_, machine_, *set_joint_teach_result_, get_logger(), true, "Joint_Teach error code is %d\n", [&](int sock) {
            return ctx_.service.Service_Joint_Teach_Cmd(sock, msg->teach_joint, msg->direction, msg->speed, msg->block);
        });
}

void NqArm::Set_Pos_Teach_Callback(const nq_msgs::Posteach::SharedPtr msg) {
    run_motion_command(
        ctx_, machine_, *set_pos_teach_result_, get_logger(), true, "Pos_Teach error code is %d\n", [&](int sock) {
            // The message carries a plain number and the library wants its enum; the cast passes
            // the value on unchanged.
            return ctx_.service.Service_Pos_Teach_Cmd(sock, static_cast<POS_TEACH_MODES>(msg->teach_type),
                                                      msg->direction, msg->speed, msg->block);
        });
}

void NqArm::Set_Ort_Teach_Callback(const nq_msgs::Ortteach::SharedPtr msg) {
    run_motion_command(
        ctx_, machine_, *set_ort_teach_result_, get_logger(), true, "Ort_Teach error code is %d\n", [&](int sock) {
            // Same path as the position teach, with the orientation enum in its place.
            return ctx_.service.Service_Ort_Teach_Cmd(sock, static_cast<ORT_TEACH_MODES>(msg->teach_type),
                                                      msg->direction, msg->speed, msg->block);
        });
}

void NqArm::Arm_Move_Stop_Callback(const std_msgs::msg::Bool::SharedPtr msg) {
    // Calls the library directly instead of through run_motion_command, which is what lets a stop
    // through while a job or another move is running. Routing it like the moves would make it wait
    // or be refused.
    const int status = ctx_.service.Service_Move_Stop_Cmd(ctx_.arm_socket.use(), msg->data);
    publish_result(*move_stop_result_, get_logger(), status, "Move stop error code is %d\n");
}

void NqArm::Set_Stop_Teach_Callback(const std_msgs::msg::Bool::SharedPtr msg) {
    // Ends a jog begun by one of the three teach callbacks, and bypasses run_motion_command for
    // the same reason as the move stop.
    const int status = ctx_.service.Service_Teach_Stop_Cmd(ctx_.arm_socket.use(), msg->data);
    publish_result(*set_stop_teach_result_, get_logger(), status, "Stop_Teach error code is %d\n");
}

void NqArm::Move_CANFD_Callback(const std_msgs::msg::Float64MultiArray::SharedPtr msg) {
    // A short message is dropped without a log line or a result; values after the sixth are
    // ignored.
    if (msg->data.size() < 6) return;
    float joint[7];
    for (int j = 0; j < 6; ++j) {
        // The topic is in radians and the library takes degrees: 1.5708 becomes about 90.
        joint[j] = to_degrees(msg->data[j]);
        std::cout << joint[j] << std::endl;
    }
    // The message has no seventh joint, so its last measured angle fills the slot and the
    // set-point does not ask that joint to move.
    joint[6] = measured_joint7(ctx_.udp_arm_state);
    // The status is empty when the command was not run, which differs from a zero status, the
    // library's success. It must be tested before it is dereferenced.
    const auto status = run_when_player_idle(ctx_, machine_, get_logger(), floats_finite(joint, 7), [&](int sock) {
        // This topic has fixed stream settings: follow on, and zero for expand, trajectory mode
        // and radio.
        return ctx_.service.Service_Movej_CANFD_With_Radio(sock, joint, true, 0.0f, 0, 0);
    });
    if (!status) return;
    if (*status == 0)
        RCLCPP_INFO(get_logger(), "Movej CANFD success %d\n", *status);
    else
        RCLCPP_INFO(get_logger(), "Movej CANFD error code is %d\n", *status);
}

// The joint streams of the two Jointpos topics; standby_only for the one that
// follows the node's stream parameters.
template <typename MsgT>
static void stream_joints_command(NqArm& node, DriverContext& ctx, Machine& machine, const MsgT& msg, bool standby_only,
                                  uint8_t trajectory_mode, uint8_t radio) {
    float joint[7];
    // Too few values end the call silently, before the standby test and its log line.
    if (!stream_joints(msg.joint, msg.dof == 7, ctx.udp_arm_state, joint)) return;
    const float expand = to_degrees(msg.expand);
    // Tested before the player check, so outside standby the set-point is dropped with this text
    // and never reaches the library.
    if (standby_only && !machine.standby()) {
        RCLCPP_INFO(node.get_logger(), "%s", kNotStandbyText);
        return;
    }
    // expand travels in the same command as the joints, so a bad value there must stop the
    // set-point as well.
    const bool finite = floats_finite(joint, 7) && std::isfinite(expand);
    const auto status = run_when_player_idle(ctx, machine, node.get_logger(), finite, [&](int sock) {
        return ctx.service.Service_Movej_CANFD_With_Radio(sock, joint, msg.follow, expand, trajectory_mode, radio);
    });
    // Only failures are logged; a line for each success would flood the log at stream rate. An
    // empty status is skipped because there is no code to show.
    if (status && *status != 0) RCLCPP_INFO(node.get_logger(), "Movej CANFD error code is %d\n", *status);
}

void NqArm::Arm_Movej_CANFD_Callback(const nq_msgs::Jointpos::SharedPtr msg) {
    // The mode and radio are the node's own members. The casts keep the low eight bits, so 257
    // would be sent as 1.
    stream_joints_command(*this, ctx_, machine_, *msg, true, static_cast<uint8_t>(trajectory_mode_),
                          static_cast<uint8_t>(radio_));
}

void NqArm::Arm_Movej_CANFD_Custom_Callback(const nq_msgs::Jointposcustom::SharedPtr msg) {
    // The sender picks the mode and radio for each message, and standby is not required.
    stream_joints_command(*this, ctx_, machine_, *msg, false, msg->trajectory_mode, msg->radio);
}

// The pose streams of the two Cartepos topics.
static void stream_pose_command(NqArm& node, DriverContext& ctx, Machine& machine,
                                const geometry_msgs::msg::Pose& target, bool follow, uint8_t trajectory_mode,
                                uint8_t radio) {
    // The message's pose is tested before conversion, and to_library_pose runs only inside the
    // lambda, when the command is sent.
    const auto status = run_when_player_idle(ctx, machine, node.get_logger(), pose_finite(target), [&](int sock) {
        return ctx.service.Service_Movep_CANFD_With_Radio(sock, to_library_pose(ctx.service, target), follow,
                                                          trajectory_mode, radio);
    });
    if (status && *status != 0) RCLCPP_INFO(node.get_logger(), "Movep CANFD error code is %d\n", *status);
}

void NqArm::Arm_Movep_CANFD_Callback(const nq_msgs::Cartepos::SharedPtr msg) {
    // Takes the node's mode and radio like the Jointpos stream, but stream_pose_command has no
    // standby test.
    stream_pose_command(*this, ctx_, machine_, msg->pose, msg->follow, static_cast<uint8_t>(trajectory_mode_),
                        static_cast<uint8_t>(radio_));
}

void NqArm::Arm_Movep_CANFD_Custom_Callback(const nq_msgs::Carteposcustom::SharedPtr msg) {
    print_line("Service_Movep_CANFD_Trajectory is run!!!!");
    stream_pose_command(*this, ctx_, machine_, msg->pose, msg->follow, msg->trajectory_mode, msg->radio);
}

void NqArm::on_collision_enable(const std_msgs::msg::Bool::SharedPtr msg) {
    // True selects stage 4 and false stage 0. Nothing is published; on_collision_get prints the
    // stage the arm reports.
    ctx_.service.Service_Set_Collision_Stage(ctx_.arm_socket.use(), msg->data ? 4 : 0, true);
}

void NqArm::on_collision_get(const std_msgs::msg::Bool::SharedPtr) {
    // The 1 is what gets printed if the query leaves stage unwritten.
    int stage = 1;
    ctx_.service.Service_Get_Collision_Stage(ctx_.arm_socket.use(), &stage);
    std::cout << "collision stage " << stage << std::endl;
}

void NqArm::on_recover(const std_msgs::msg::Bool::SharedPtr) {
    static const char* const kJointFailure[6] = {"recovery error joint 0",  "recovery error  joint 1",
                                                 "recovery error  joint 2", "recovery error  joint 3",
                                                 "recovery error  joint 4", "recovery error joint 5"};
    // One use() covers the six joint clears and the system clear, so the whole sequence runs on
    // the same socket.
    const auto sock = ctx_.arm_socket.use();
    // Joints are cleared in order and the first failure ends the recovery: if joint 2 fails,
    // joints 0 and 1 are already cleared, while joints 3 to 5 and the system error are left as
    // they were.
    for (unsigned char joint = 0; joint < 6; ++joint) {
        if (ctx_.service.Service_Set_Joint_Err_Clear(sock, joint, true) != 0) {
            print_line(kJointFailure[joint]);
            return;
        }
    }
    // Reached only when all six joints were cleared, so "recovery success" means that seven
    // commands returned zero.
    print_line(ctx_.service.Service_Clear_System_Err(sock, true) != 0 ? "system recovery error" : "recovery success");
}
