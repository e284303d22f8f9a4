// Arm state queries, the initial pose and the install angles.
#include <algorithm>
#include <cmath>

#include "commands/family.h"
#include "commands/queries.h"
#include "link/arm_facts.h"
#include "nq_commands.h"
#include "nq_kinematics.h"

using namespace nq::cmd;

namespace {

// The controller's angles may be any float; the kinematics library keeps them
// in its own precision, so the read-back is compared with a tolerance.
constexpr float kInstallToleranceDeg = 1e-4f;

Request install_pose_request(float x, float y, float z) {
    const float pose[3] = {x, y, z};
    return std::move(Request("set_install_pose").floats("pose", pose, 3));
}

bool same_angle(float a, float b) { return std::fabs(a - b) <= kInstallToleranceDeg; }

}  // namespace

namespace nq::cmd {

Status measured_state(int sock, float* joints, Pose* pose) {
    uint16_t err[NQ_ERROR_CODE_CAPACITY];
    uint8_t count = 0;
    const Status st = Status::reported(Get_Current_Arm_State(sock, joints, pose, err, &count));
    // The query starts from a cleared record, so a full error list is this
    // reply's own: it was read to its end, past the joints and the pose.
    const bool codes_dropped = st == NQ_ERR_REPLY_LENGTH && count == NQ_ERROR_CODE_CAPACITY;
    return codes_dropped ? Status(NQ_OK) : st;
}

Status current_joints(int sock, float* joints) {
    Pose pose;
    return measured_state(sock, joints, &pose);
}

}  // namespace nq::cmd

// The record is cleared around each query: a reply that failed part-way hands
// out zeros, never joints or codes of an earlier reply.
int Get_Current_Arm_State_Block(int sock, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count) {
    return query_into(
        sock, Arm_Current_State_Cmd, Request("get_current_arm_state"),
        [&](const Slot_Arm_State& s, const Conn& c) {
            std::copy_n(s.joint, c.joints, joint);
            pose->position[0] = s.pose.position[0];
            pose->position[1] = s.pose.position[1];
            pose->position[2] = s.pose.position[2];
            pose->euler = s.pose.euler;
            const int n = std::min<int>(s.err_count, NQ_ERROR_CODE_CAPACITY);
            *err_count = static_cast<uint8_t>(n);
            std::copy_n(s.err, n, err);
        },
        Take::consume_clear, joint, pose, err, err_count);
}
int Get_Current_Arm_State(int sock, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count) {
    return ask(
        sock, [&] { return Get_Current_Arm_State_Block(sock, joint, pose, err, err_count); }, joint, pose, err,
        err_count);
}

int Get_Joint_Temperature_Block(int sock, float* t) {
    return joint_query(sock, Get_Joint_Temperature_Cmd, "get_current_joint_temperature", t);
}
int Get_Joint_Temperature(int sock, float* t) {
    return ask(
        sock, [&] { return Get_Joint_Temperature_Block(sock, t); }, t);
}

int Get_Joint_Current_Block(int sock, float* i) {
    return joint_query(sock, Get_Joint_Current_Cmd, "get_current_joint_current", i);
}
int Get_Joint_Current(int sock, float* i) {
    return ask(
        sock, [&] { return Get_Joint_Current_Block(sock, i); }, i);
}

int Get_Joint_Voltage_Blcok(int sock, float* v) {
    return joint_query(sock, Get_Joint_Voltage_Cmd, "get_current_joint_voltage", v);
}
int Get_Joint_Voltage(int sock, float* v) {
    return ask(
        sock, [&] { return Get_Joint_Voltage_Blcok(sock, v); }, v);
}

int Get_Joint_Degree_Block(int sock, float* j) {
    return joint_query(sock, Get_Joint_Degree_Cmd, "get_joint_degree", j);
}
int Get_Joint_Degree(int sock, float* j) {
    return ask(
        sock, [&] { return Get_Joint_Degree_Block(sock, j); }, j);
}

int Get_Arm_All_State_Block(int sock, JOINT_STATE* s) {
    return whole_query(sock, Get_Joint_All_State_Cmd, "get_arm_all_state", s);
}
int Get_Arm_All_State(int sock, JOINT_STATE* s) {
    return ask(
        sock, [&] { return Get_Arm_All_State_Block(sock, s); }, s);
}

int Get_Arm_Plan_Num_Block(int sock, int* plan) {
    return whole_query(sock, Get_Arm_Plan_Num_Cmd, "get_arm_plan_num", plan);
}
int Get_Arm_Plan_Num(int sock, int* plan) {
    return ask(
        sock, [&] { return Get_Arm_Plan_Num_Block(sock, plan); }, plan);
}

int Get_Arm_Init_Pose_Block(int sock, float* j) { return joint_query(sock, Get_Arm_Init_Pose_Cmd, "get_init_pose", j); }
int Get_Arm_Init_Pose(int sock, float* j) {
    return ask(
        sock, [&] { return Get_Arm_Init_Pose_Block(sock, j); }, j);
}

int Get_Install_Pose_Block(int sock, float* x, float* y, float* z) {
    return query_into(
        sock, Get_Install_Pose_Cmd, Request("get_install_pose"),
        [&](const Slot_Install_Pose& p, const Conn&) {
            *x = p.x;
            *y = p.y;
            *z = p.z;
        },
        Take::consume, x, y, z);
}
// The controller's install angles also go into the connection's kinematics;
// -1 when they do not hold them afterwards.
int Get_Install_Pose(int sock, float* x, float* y, float* z) {
    const Status st = ask(
        sock, [&] { return Get_Install_Pose_Block(sock, x, y, z); }, x, y, z);
    if (st != NQ_OK) return st;
    const int idx = Get_Socket_Idx(sock);
    nq::arm::set_install(idx, *x, *y, *z);
    float kx = 0, ky = 0, kz = 0;
    nq::arm::with_kinematics(idx, [&] { Algo_Get_Angle(&kx, &ky, &kz); });
    return same_angle(kx, *x) && same_angle(ky, *y) && same_angle(kz, *z) ? NQ_OK : NQ_ERR_LOCAL_CHECK;
}

int Set_Arm_Init_Pose_Block(int sock, const float* joint) {
    return ack(sock, Set_Arm_Init_Pose_Cmd, [&](const Conn& c) {
        return std::move(Request("set_init_pose").joints("init_pose", joint, 1000.0f, c));
    });
}
int Set_Arm_Init_Pose_NonBlock(int sock, const float* joint) {
    return send_only(sock, [&](const Conn& c) {
        return std::move(Request("set_init_pose").joints("init_pose", joint, 1000.0f, c));
    });
}
int Set_Arm_Init_Pose(int sock, const float* joint, bool block) {
    return either(
        sock, block, [&] { return Set_Arm_Init_Pose_Block(sock, joint); },
        [&] { return Set_Arm_Init_Pose_NonBlock(sock, joint); }, {}, need(joint));
}

int Set_Install_Pose_Block(int sock, float x, float y, float z) {
    const Status st = ack(sock, Set_Install_Pose_Cmd, install_pose_request(x, y, z));
    if (st == NQ_OK) nq::arm::set_install(Get_Socket_Idx(sock), x, y, z);
    return st;
}
// The send-only form sets the connection's kinematics at once, before
// queueing; not for a socket that is no connection.
int Set_Install_Pose_NonBlock(int sock, float x, float y, float z) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    nq::arm::set_install(c.idx, x, y, z);
    return send_only(sock, install_pose_request(x, y, z));
}
int Set_Install_Pose(int sock, float x, float y, float z, bool block) {
    return either(
        sock, block, [&] { return Set_Install_Pose_Block(sock, x, y, z); },
        [&] { return Set_Install_Pose_NonBlock(sock, x, y, z); });
}
