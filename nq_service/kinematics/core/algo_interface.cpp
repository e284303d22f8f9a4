// The kinematics face in user units and the adapter that converts to the
// store's radians (conversions in units.h).
#include <algorithm>
#include <atomic>
#include <mutex>

#include "kinematics/core/forward_kinematics.h"
#include "kinematics/core/frame_globals.h"
#include "kinematics/core/param_store.h"
#include "kinematics/core/units.h"

// Converts between user units and the radians of the parameter store, and keeps exported copies of
// the install angles and frame poses beside it. The setters convert their input and hand it to a
// libalgo_* setter; the getters take the same path backwards. The Algo_* functions sit on the
// invoke_* adapter, and those that set the angles or a frame also write the globals declared here,
// the angles through relaxed atomics and the poses under one mutex. Forward kinematics copies the
// model once, converts the joints by that copy's joint count and evaluates the chain on it.
float angleU = 0.0f;
float angleV = 0.0f;
float angleH = 0.0f;
Pose g_tool_pose = {};
Pose g_work_pose = {};

namespace nq {
namespace {

// Guards both g_tool_pose and g_work_pose in the three functions below. It covers the exported
// copies only, not the store's own frames.
std::mutex g_frame_mutex;

// The store always receives eight values; entries beyond the joint count are 0.
void set_joint_values(void (*store_set)(const float*), const float* in, float (*convert)(float)) {
    if (!in) return;
    float values[8] = {};
    // The joint count is read once, so the bound cannot move while the loop runs, and i < 8
    // protects the local array. With 6 joints the caller's array needs only 6 entries.
    for (int i = 0, n = libalgo_get_rbt_dof(); i < n && i < 8; ++i) values[i] = convert(in[i]);
    store_set(values);
}

void get_joint_values(void (*store_get)(float*), float* out, float (*convert)(float)) {
    if (!out) return;
    float values[8];
    store_get(values);
    // Only the first dof entries of out are written; whatever the caller has beyond them keeps its
    // old content.
    for (int i = 0, n = libalgo_get_rbt_dof(); i < n && i < 8; ++i) out[i] = convert(values[i]);
}

void set_frame(void (*store_set)(const float*), const FRAME& f) {
    // The order is x, y, z, rx, ry, rz. The quaternion is not passed on, so a frame whose two
    // orientation forms disagree is taken by its Euler angles.
    const float p[6] = {f.pose.position[0], f.pose.position[1], f.pose.position[2],
                        f.pose.euler.rx,    f.pose.euler.ry,    f.pose.euler.rz};
    store_set(p);
}

void get_frame(void (*store_get)(float*), FRAME& f) {
    float p[6];
    store_get(p);
    f.pose.position[0] = p[0];
    f.pose.position[1] = p[1];
    f.pose.position[2] = p[2];
    // The quaternion and the frame name stay as the caller left them; a caller that needs the
    // quaternion must derive it from these angles.
    f.pose.euler = Euler{p[3], p[4], p[5]};
}

// Joints in degrees (the model's dof of them) into 8 radians, zero beyond.
void joints_to_radians(const KinModel& m, const float* deg, float q[8]) {
    // The test against m.dof comes before the read, so with 6 joints q[6] and q[7] become 0
    // without touching deg[6] or deg[7].
    for (int i = 0; i < 8; ++i) q[i] = i < m.dof ? to_radians(deg[i]) : 0.0f;
}

// The globals stay plain floats for code that uses them by name, while atomic_ref makes this one
// write indivisible. Relaxed order says nothing about when other data becomes visible.
void store_angle(float& global, float value) { std::atomic_ref<float>(global).store(value, std::memory_order_relaxed); }

}  // namespace

void store_frame_pose(Pose& global, const Pose& value) {
    std::lock_guard<std::mutex> lock(g_frame_mutex);
    global = value;
}

void store_frame_position(Pose& global, const Pose& value) {
    std::lock_guard<std::mutex> lock(g_frame_mutex);
    std::copy_n(value.position, 3, global.position);
    // The quaternion may disagree with the new angles from here on, until store_frame_pose
    // replaces the whole pose.
    global.euler = value.euler;
}

Pose load_frame_pose(const Pose& global) {
    std::lock_guard<std::mutex> lock(g_frame_mutex);
    // The returned copy is made before the lock is released, so the caller holds one whole pose
    // and needs no lock to use it.
    return global;
}

}  // namespace nq

// --- adapter ------------------------------------------------------------------

int invoke_libalgo_init(void) { return libalgo_init(); }
int invoke_libalgo_set_robot_type(int robot_type, int sensor_type) {
    return libalgo_set_robot_and_sensor_type(robot_type, sensor_type);
}

void invoke_libalgo_set_robot_install_angle(float x, float y, float z) {
    const float angle[3] = {nq::to_radians(x), nq::to_radians(y), nq::to_radians(z)};
    libalgo_set_robot_install_angle(angle);
}

void invoke_libalgo_get_robot_install_angle(float* x, float* y, float* z) {
    // One null pointer is enough to leave all three outputs unwritten.
    if (!x || !y || !z) return;
    float angle[3];
    libalgo_get_robot_install_angle(angle);
    *x = nq::to_degrees(angle[0]);
    *y = nq::to_degrees(angle[1]);
    *z = nq::to_degrees(angle[2]);
}

void invoke_libalgo_set_tool_cs_params(const FRAME* f) {
    if (!f) return;
    nq::set_frame(libalgo_set_tool_cs_params, *f);
    // The payload travels with the tool frame but in a second store call. The last member of
    // Payload_Params is sent empty, since FRAME has no field for it.
    const Payload_Params payload{f->payload, {f->x, f->y, f->z}, {}};
    libalgo_set_payload_params(&payload);
}

void invoke_libalgo_get_tool_cs_params(FRAME* f) {
    if (!f) return;
    nq::get_frame(libalgo_get_tool_cs_params, *f);
    Payload_Params payload;
    libalgo_get_payload_params(&payload);
    f->payload = payload.mass;
    f->x = payload.centre[0];
    f->y = payload.centre[1];
    f->z = payload.centre[2];
}

void invoke_libalgo_set_work_cs_params(const FRAME* f) {
    if (f) nq::set_frame(libalgo_set_work_cs_params, *f);
}

void invoke_libalgo_get_work_cs_params(FRAME* f) {
    if (f) nq::get_frame(libalgo_get_work_cs_params, *f);
}

void invoke_libalgo_set_jointlim_max(const float* deg) {
    nq::set_joint_values(libalgo_set_jointlim_max, deg, nq::to_radians);
}
void invoke_libalgo_get_jointlim_max(float* deg) {
    nq::get_joint_values(libalgo_get_jointlim_max, deg, nq::to_degrees);
}
void invoke_libalgo_set_jointlim_min(const float* deg) {
    nq::set_joint_values(libalgo_set_jointlim_min, deg, nq::to_radians);
}
void invoke_libalgo_get_jointlim_min(float* deg) {
    nq::get_joint_values(libalgo_get_jointlim_min, deg, nq::to_degrees);
}
void invoke_libalgo_set_joint_vel_maxlim(const float* rpm) {
    // Speeds and accelerations go in through rate_in and must come out through rate_out, or a
    // limit read back would differ from the one set.
    nq::set_joint_values(libalgo_set_joint_vel_maxlim, rpm, nq::rate_in);
}
void invoke_libalgo_get_joint_vel_maxlim(float* rpm) {
    nq::get_joint_values(libalgo_get_joint_vel_maxlim, rpm, nq::rate_out);
}
void invoke_libalgo_set_joint_acc_maxlim(const float* v) {
    nq::set_joint_values(libalgo_set_joint_acc_maxlim, v, nq::rate_in);
}
void invoke_libalgo_get_joint_acc_maxlim(float* v) {
    nq::get_joint_values(libalgo_get_joint_acc_maxlim, v, nq::rate_out);
}

void invoke_libalgo_set_control_loop_period(float s) { libalgo_set_control_loop_period(s); }

// The joint count and the model come from one snapshot.
Pose invoke_forward_kinematics(const float* deg) {
    if (!deg) return nq::refused_pose();
    const nq::KinModel m = nq::kin_snapshot();
    float q[8];
    nq::joints_to_radians(m, deg, q);
    return transformation_matrix_to_pose(nq::fk_work_tool(m, q));
}

Matrix invoke_forward_kinematics_e(const float* deg) {
    if (!deg) return nq::refused_matrix(4, 4);
    const nq::KinModel m = nq::kin_snapshot();
    float q[8];
    nq::joints_to_radians(m, deg, q);
    // This is the bare flange in base coordinates; the tool, work and install matrices that the
    // pose above includes do not enter.
    return nq::fk_flange(m, q);
}

// --- Algo_* -------------------------------------------------------------------

// Both steps of the reload in one store write, so no reader sees the
// intermediate default model.
int Algo_Init_Sys_Data(RobotType type, SensorType sensor) { return nq::store_init_and_load(type, sensor); }

void Algo_Set_Angle(float x, float y, float z) {
    // The globals hold radians, computed in double and rounded to float once: x = 90 gives about
    // 1.5708. Each store is indivisible only by itself, so a concurrent reader can meet a new
    // angleU beside an old angleV.
    nq::store_angle(angleU, static_cast<float>(static_cast<double>(x) * 3.141592653589793 / 180.0));
    nq::store_angle(angleV, static_cast<float>(static_cast<double>(y) * 3.141592653589793 / 180.0));
    nq::store_angle(angleH, static_cast<float>(static_cast<double>(z) * 3.141592653589793 / 180.0));
    invoke_libalgo_set_robot_install_angle(x, y, z);
}

void Algo_Get_Angle(float* x, float* y, float* z) { invoke_libalgo_get_robot_install_angle(x, y, z); }

Pose Algo_Forward_Kinematics(const float* joint) {
    // Null joints give an all-zero pose here, before the adapter could answer with NaN. A model
    // that is not loaded still gives NaN, which keeps the two cases apart.
    if (!joint) return Pose{};
    return invoke_forward_kinematics(joint);
}

// The matrix is rebuilt from the Euler angles of the work-to-tool pose, so unlike
// invoke_forward_kinematics_e it includes the tool, work and install matrices. Null joints give
// the zero pose and therefore the identity.
Matrix Forward_Kinematics_e(const float* joint) { return Algo_Pos2Matrix(Algo_Forward_Kinematics(joint)); }

void Algo_Set_WorkFrame(const FRAME* f) {
    if (!f) return;
    invoke_libalgo_set_work_cs_params(f);
    // The exported copy takes the whole pose, quaternion included, although the store was given
    // only the position and Euler angles.
    nq::store_frame_pose(g_work_pose, f->pose);
}

void Algo_Get_Curr_WorkFrame(FRAME* f) { invoke_libalgo_get_work_cs_params(f); }

void Algo_Set_ToolFrame(const FRAME* f) {
    if (!f) return;
    invoke_libalgo_set_tool_cs_params(f);
    nq::store_frame_pose(g_tool_pose, f->pose);
}

void Algo_Get_Curr_ToolFrame(FRAME* f) { invoke_libalgo_get_tool_cs_params(f); }

void Algo_Set_Joint_Max_Limit(const float* deg) { invoke_libalgo_set_jointlim_max(deg); }
void Algo_Get_Joint_Max_Limit(float* deg) { invoke_libalgo_get_jointlim_max(deg); }
void Algo_Set_Joint_Min_Limit(const float* deg) { invoke_libalgo_set_jointlim_min(deg); }
void Algo_Get_Joint_Min_Limit(float* deg) { invoke_libalgo_get_jointlim_min(deg); }
void Algo_Set_Joint_Max_Speed(const float* rpm) { invoke_libalgo_set_joint_vel_maxlim(rpm); }
void Algo_Get_Joint_Max_Speed(float* rpm) { invoke_libalgo_get_joint_vel_maxlim(rpm); }
void Algo_Set_Joint_Max_Acc(const float* v) { invoke_libalgo_set_joint_acc_maxlim(v); }
void Algo_Get_Joint_Max_Acc(float* v) { invoke_libalgo_get_joint_acc_maxlim(v); }
