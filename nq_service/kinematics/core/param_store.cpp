// The process-wide parameter store. One mutex serialises every access to the
// full record; each change republishes the kinematic model into a seqlock
// cell, from which computations take lock-free consistent snapshots.
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

#include "kinematics/core/param_store.h"
#include "kinematics/core/seqlock.h"
#include "kinematics/core/small_matrix.h"
#include "kinematics/core/store_state.h"

namespace nq {
namespace {

// The full record. Outside a StoreScope it is reached only through write and read, which hold
// g_mutex.
AlgoState g_state{};  // all zero until the first model load
std::mutex g_mutex;
// Written only by write, under g_mutex, so there is one writer at a time; readers take no lock.
SeqlockCell<KinModel> g_model;
// The store of this thread's innermost StoreScope; null: the process-wide one.
thread_local AlgoState* t_scoped = nullptr;

// Picks from the record what the computations need. A field added to KinModel has to be copied
// here as well, or each snapshot shows it as zero.
KinModel model_of(const AlgoState& s) {
    KinModel m{};
    m.robot_type = s.robot_type;
    m.sensor_type = s.sensor_type;
    m.dof = s.dof;
    m.loaded = s.loaded ? 1 : 0;
    // The sizes come from the destination, so an array in KinModel must not be longer than its
    // source in the store.
    std::memcpy(m.d, s.dh.d, sizeof m.d);
    std::memcpy(m.a, s.dh.a, sizeof m.a);
    std::memcpy(m.alpha, s.dh.alpha, sizeof m.alpha);
    std::memcpy(m.offset, s.dh.offset, sizeof m.offset);
    // Turns the per-joint structs into one array per quantity, for all eight slots whatever dof
    // is.
    for (int i = 0; i < 8; ++i) {
        m.upper_limit[i] = s.joint_config[i].upper_limit;
        m.lower_limit[i] = s.joint_config[i].lower_limit;
        m.max_speed[i] = s.joint_config[i].max_speed;
        m.max_acc[i] = s.joint_config[i].max_acc;
    }
    std::memcpy(m.install_angle, s.install_angle, sizeof m.install_angle);
    std::memcpy(m.tool_cs, s.tool_cs, sizeof m.tool_cs);
    std::memcpy(m.work_cs, s.work_cs, sizeof m.work_cs);
    std::memcpy(m.gravity, s.gravity, sizeof m.gravity);
    m.control_loop_period = s.control_loop_period;
    m.avoid_singularity = s.avoid_singularity;
    // The matrices travel with the angles and frames they were built from, so one snapshot holds
    // matching values of both.
    m.install_matrix = s.install_matrix;
    m.tool_matrix = s.tool_matrix;
    m.work_matrix = s.work_matrix;
    return m;
}

// Changes the record and publishes the new model before the lock is released,
// so snapshots follow the same order as the writes.
template <class F>
auto write(F&& change) {
    // A scoped store is changed without a lock and without publishing, so other threads' snapshots
    // do not see it. No other thread may use that store at the same time.
    if (AlgoState* own = t_scoped) return change(*own);
    // The mutex is not recursive: a change function must work on the record it is given and must
    // not call read, write or a libalgo function, which would lock again.
    std::lock_guard<std::mutex> lock(g_mutex);
    // A void result cannot be kept in a variable, so the two cases are split; both publish after
    // the change and before the lock is released.
    if constexpr (std::is_void_v<decltype(change(g_state))>) {
        change(g_state);
        g_model.store(model_of(g_state));
    } else {
        auto result = change(g_state);
        // Publishes after refused changes too, for instance when libalgo_set_system_all_dof
        // returns an error; the model is then stored again with the same values.
        g_model.store(model_of(g_state));
        return result;
    }
}

// Uses the mutex and not the snapshot cell, because the cell lacks much of the record, such as
// dynamics, feedback and payload. The look function sees the record as const.
template <class F>
auto read(F&& look) {
    if (const AlgoState* own = t_scoped) return look(*own);
    std::lock_guard<std::mutex> lock(g_mutex);
    return look(std::as_const(g_state));  // void or a copy made under the lock
}

// Both directions of a plain array copy; a null pointer is ignored.
template <std::size_t N>
void put(float (&field)[N], const float* src, std::size_t n = N) {
    // N is deduced from the field, so by default the whole array is copied and src must hold that
    // many floats. A smaller n leaves the tail alone: put(s.dh.d, p->d, 7) does not touch d[7].
    if (src) std::memcpy(field, src, n * sizeof(float));
}
template <std::size_t N>
void get(const float (&field)[N], float* dst, std::size_t n = N) {
    if (dst) std::memcpy(dst, field, n * sizeof(float));
}

// Copies one named value of every joint's Joint_Config.
void put_joints(float Joint_Config::*field, const float* v) {
    // Checked before write, so a null pointer costs neither the lock nor a new publication.
    // Otherwise v must hold eight values even on a six-joint arm.
    if (!v) return;
    write([&](AlgoState& s) {
        for (int i = 0; i < 8; ++i) s.joint_config[i].*field = v[i];
    });
}
// model_angles: add the DH offset, giving the limits in the angles of the DH model.
void get_joints(float Joint_Config::*field, float* out, bool model_angles = false) {
    if (!out) return;
    // All eight values are copied under one lock, so limits and offsets belong to the same state.
    read([&](const AlgoState& s) {
        for (int i = 0; i < 8; ++i)
            out[i] = model_angles ? s.joint_config[i].*field + s.dh.offset[i] : s.joint_config[i].*field;
    });
}

Matrix identity4() { return identity_of<Matrix>(4); }

// Clears the record to a neutral state but carries the saved defaults across, so after a refused
// load the defaults of the last good model are still there. Payload, feedback, frames and limits
// are all lost.
void reset(AlgoState& s, int robot_type, int sensor_type) {
    const Dynamics_Params dynamics_default = s.dynamics_default;
    const DH_Params dh_default = s.dh_default;
    s = AlgoState{};
    s.dynamics_default = dynamics_default;
    s.dh_default = dh_default;
    s.control_loop_period = 0.002f;
    // The same vector libalgo_set_robot_install_angle computes for zero angles.
    s.gravity[2] = -9.81f;
    // Identity matches the zero frames and zero install angle; the zero matrices left by the
    // clearing above would collapse every pose multiplied by them.
    s.tool_matrix = s.work_matrix = s.install_matrix = identity4();
    // Recorded before the load, so the type getters report the requested pair even when it is
    // refused.
    s.robot_type = robot_type;
    s.sensor_type = sensor_type;
}

// On a pair that is not in the tables the store stays reset, with dof 0 and loaded false; the
// earlier model does not come back.
Status reset_and_load(AlgoState& s, int robot_type, int sensor_type) {
    reset(s, robot_type, sensor_type);
    const Status result = libalgo_load_model_table(s, robot_type, sensor_type);
    s.loaded = result.ok();
    return result;
}

// The six floats are the position x, y, z followed by the Euler angles rx, ry, rz.
Matrix transform_of(const float p[6]) {
    Pose pose{{p[0], p[1], p[2]}, {0, 0, 0, 0}, {p[3], p[4], p[5]}};
    return pose_euler_to_transformation_matrix(pose);
}

// Inverse of T(p) formed directly: rotation R^T, translation -R^T * position.
Matrix inverse_transform_of(const float p[6]) {
    const Matrix r = euler_to_matrix({p[3], p[4], p[5]});
    Matrix w = zeroed<Matrix>(4, 4);
    for (int i = 0; i < 3; ++i) {
        // The swapped indices transpose R, which equals its inverse because a rotation matrix is
        // orthogonal.
        for (int j = 0; j < 3; ++j) w.data[i][j] = r.data[j][i];
        // Column i of R times the position is row i of R^T times it. A frame at (0.5, 0, 0)
        // without rotation gives -0.5 in the first row.
        w.data[i][3] = -(r.data[0][i] * p[0] + r.data[1][i] * p[1] + r.data[2][i] * p[2]);
    }
    w.data[3][3] = 1.0f;
    return w;
}

}  // namespace

// In a scope the model is built afresh from the scoped store, since changes there are not
// published; elsewhere the last published model is loaded without the mutex.
void kin_snapshot(KinModel& out) {
    if (const AlgoState* own = t_scoped) {
        out = model_of(*own);
        return;
    }
    g_model.load(out);
}

// Scopes nest: each remembers the store that was active and the destructor puts it back. They must
// therefore end in reverse order, on the thread that created them, and the store must outlive its
// scope.
StoreScope::StoreScope(AlgoState& store) : outer_(t_scoped) { t_scoped = &store; }
StoreScope::~StoreScope() { t_scoped = outer_; }

Status store_init_and_load(int robot_type, int sensor_type) {
    // Both loads run inside one write, so no snapshot shows the intermediate type 0 model.
    return write([&](AlgoState& s) {
        (void)reset_and_load(s, 0, 0);  // the defaults: robot type 0 is always in the tables
        // If this load is refused, dh_default and dynamics_default still hold type 0 with sensor 0
        // from the line above, because reset preserves them.
        return reset_and_load(s, robot_type, sensor_type);
    });
}

}  // namespace nq

using nq::AlgoState;
using nq::get;
using nq::put;
using nq::read;
using nq::write;

// --- model and lifecycle ---------------------------------------------------

int libalgo_set_robot_and_sensor_type(int robot_type, int sensor_type) {
    // Also drops all settings made since the last load, so frames, payload and install angle have
    // to be set after this call.
    return write([&](AlgoState& s) { return nq::reset_and_load(s, robot_type, sensor_type); });
}
int libalgo_init(void) { return libalgo_set_robot_and_sensor_type(0, 0); }
// Clearing does not leave an empty store: it loads type 0 with sensor 0, the same as libalgo_init.
int libalgo_clear(void) { return libalgo_init(); }
int libalgo_get_robot_type(void) {
    return read([](const AlgoState& s) { return s.robot_type; });
}
int libalgo_get_sensor_type(void) {
    return read([](const AlgoState& s) { return s.sensor_type; });
}
// 0 after a refused load; the loops below that are bounded by dof then do nothing.
int16_t libalgo_get_rbt_dof(void) {
    return read([](const AlgoState& s) { return s.dof; });
}

// --- install angles, frames and matrices ------------------------------------

void libalgo_set_robot_install_angle(const float angle[3]) {
    if (!angle) return;
    // Angle, matrix and gravity change in one write, so a snapshot cannot pair the new tilt with
    // the old gravity.
    write([&](AlgoState& s) {
        put(s.install_angle, angle);
        Matrix m = euler_to_matrix({angle[0], angle[1], angle[2]});
        // Widens the 3x3 rotation to a homogeneous transform so that it can be multiplied with the
        // 4x4 frame matrices.
        m.rows = m.cols = 4;
        m.data[3][3] = 1.0f;
        s.install_matrix = m;
        // World gravity seen from the tilted base: R^T * (0, 0, -9.81).
        const float sx = std::sin(angle[0]), cx = std::cos(angle[0]);
        const float sy = std::sin(angle[1]), cy = std::cos(angle[1]);
        // A turn of 90 degrees about x gives (0, -9.81, 0). angle[2] does not appear, since a turn
        // about the vertical does not change how gravity is seen.
        s.gravity[0] = 9.81f * sy;
        s.gravity[1] = -9.81f * cy * sx;
        s.gravity[2] = -9.81f * cx * cy;
    });
}
void libalgo_get_robot_install_angle(float out[3]) {
    read([&](const AlgoState& s) { get(s.install_angle, out); });
}
void libalgo_get_robot_install_angle_matrix(Matrix* out) {
    if (out) *out = read([](const AlgoState& s) { return s.install_matrix; });
}
void libalgo_get_robot_gravity_acc(float out[3]) {
    read([&](const AlgoState& s) { get(s.gravity, out); });
}
void libalgo_set_tool_cs_params(const float p[6]) {
    if (!p) return;
    write([&](AlgoState& s) {
        put(s.tool_cs, p);
        // The tool frame is kept as its forward transform, while the work frame below is kept as
        // its inverse.
        s.tool_matrix = nq::transform_of(p);
    });
}
void libalgo_get_tool_cs_params(float out[6]) {
    read([&](const AlgoState& s) { get(s.tool_cs, out); });
}
void libalgo_get_tool_cs_matrix(Matrix* out) {
    if (out) *out = read([](const AlgoState& s) { return s.tool_matrix; });
}
void libalgo_set_work_cs_params(const float p[6]) {
    if (!p) return;
    write([&](AlgoState& s) {
        put(s.work_cs, p);
        // Stored inverted because computations take base poses into the work frame;
        // algo_cartesian_tool multiplies by it directly.
        s.work_matrix = nq::inverse_transform_of(p);
    });
}
void libalgo_get_work_cs_params(float out[6]) {
    read([&](const AlgoState& s) { get(s.work_cs, out); });
}
void libalgo_get_work_cs_to_base_matrix(Matrix* out) {
    // Returns the stored inverse, the matrix that takes base coordinates into the work frame. It
    // is not the transform of the frame given to libalgo_set_work_cs_params.
    if (out) *out = read([](const AlgoState& s) { return s.work_matrix; });
}
void libalgo_set_payload_params(const Payload_Params* p) {
    if (p) write([&](AlgoState& s) { s.payload_params = *p; });
}
void libalgo_get_payload_params(Payload_Params* out) {
    if (out) *out = read([](const AlgoState& s) { return s.payload_params; });
}

// --- DH parameters ----------------------------------------------------------

void libalgo_get_dh_value(DH_Params* out) {
    if (out) *out = read([](const AlgoState& s) { return s.dh; });
}
void libalgo_set_dh_params(const DH_Params* p) {
    if (!p) return;
    // Replaces the first seven entries of the four arrays; compensation and the saved defaults
    // stay, so libalgo_set_dh_params_default can undo this.
    write([&](AlgoState& s) {
        put(s.dh.d, p->d, 7);
        put(s.dh.a, p->a, 7);
        put(s.dh.alpha, p->alpha, 7);
        put(s.dh.offset, p->offset, 7);
    });
}
void libalgo_set_dh_compensation_value(const DH_Params* p) {
    if (!p) return;
    write([&](AlgoState& s) {
        // Compensation is kept apart from the working DH values and is not part of KinModel, so
        // this does not alter what a snapshot contains.
        for (int k = 0; k < 4; ++k) put(s.dh.compensation[k], p->compensation[k], 7);
    });
}
void libalgo_get_dh_compensation_value(DH_Params* out) {
    if (!out) return;
    // Fills only the compensation part of out; its other fields keep what the caller had there.
    read([&](const AlgoState& s) {
        for (int k = 0; k < 4; ++k) get(s.dh.compensation[k], out->compensation[k], 7);
    });
}
void libalgo_set_dh_params_default(void) {
    // Copies the whole struct, so compensation values set since the load are replaced as well.
    write([](AlgoState& s) { s.dh = s.dh_default; });
}
void libalgo_get_dh_params_default(DH_Params* out) {
    if (out) *out = read([](const AlgoState& s) { return s.dh_default; });
}
int libalgo_check_dh_params_is_default(void) {
    return read([](const AlgoState& s) {
        // Compensation is not compared, so a compensated arm can still count as default. With dof
        // 0 nothing is compared and the answer is 1.
        const float* cur[] = {s.dh.d, s.dh.a, s.dh.alpha, s.dh.offset};
        const float* def[] = {s.dh_default.d, s.dh_default.a, s.dh_default.alpha, s.dh_default.offset};
        for (int i = 0; i < s.dof && i < 8; ++i)
            for (int k = 0; k < 4; ++k) {
                const float diff = cur[k][i] - def[k][i];
                // In effect a test for equality: floats near 0.24 lie about 1.5e-8 apart, so even
                // the smallest change to such a length exceeds the tolerance.
                if (!(std::fabs(static_cast<double>(diff)) < 1e-10)) return 0;  // NaN is unequal
            }
        return 1;
    });
}

// --- joint limits and per-joint settings --------------------------------------

void libalgo_set_jointlim_max(const float v[8]) { nq::put_joints(&Joint_Config::upper_limit, v); }
void libalgo_get_jointlim_max(float out[8]) { nq::get_joints(&Joint_Config::upper_limit, out); }
void libalgo_set_jointlim_min(const float v[8]) { nq::put_joints(&Joint_Config::lower_limit, v); }
void libalgo_get_jointlim_min(float out[8]) { nq::get_joints(&Joint_Config::lower_limit, out); }
void libalgo_set_joint_vel_maxlim(const float v[8]) { nq::put_joints(&Joint_Config::max_speed, v); }
void libalgo_get_joint_vel_maxlim(float out[8]) { nq::get_joints(&Joint_Config::max_speed, out); }
void libalgo_set_joint_acc_maxlim(const float v[8]) { nq::put_joints(&Joint_Config::max_acc, v); }
void libalgo_get_joint_acc_maxlim(float out[8]) { nq::get_joints(&Joint_Config::max_acc, out); }

// For joint 2 of type 0 the limit of 130 degrees and the offset of 90 give 220 degrees, returned
// as about 3.84 rad.
void libalgo_get_modeling_jointlim_max(float out[8]) { nq::get_joints(&Joint_Config::upper_limit, out, true); }
void libalgo_get_modeling_jointlim_min(float out[8]) { nq::get_joints(&Joint_Config::lower_limit, out, true); }

void libalgo_set_joint_config(int16_t joint, const Joint_Config* c) {
    // The index counts from zero. An index out of range is ignored without a report, and the
    // getter then leaves out unchanged.
    if (!c || joint < 0 || joint > 7) return;
    write([&](AlgoState& s) { s.joint_config[joint] = *c; });
}
void libalgo_get_joint_config(int16_t joint, Joint_Config* out) {
    if (!out || joint < 0 || joint > 7) return;
    *out = read([&](const AlgoState& s) { return s.joint_config[joint]; });
}
void libalgo_set_joint_direction(const float* v) {
    if (!v) return;
    write([&](AlgoState& s) {
        for (int i = 0; i < s.dof && i < 8; ++i) {
            // Only the sign is kept: 0.5 is stored as 1 and -3 as -1. Zero and NaN match neither
            // branch and leave the joint's direction as it was.
            if (v[i] > 0.0f)
                s.joint_direction[i] = 1.0f;
            else if (v[i] < 0.0f)
                s.joint_direction[i] = -1.0f;
        }
    });
}
void libalgo_get_joint_direction(float out[7]) {
    read([&](const AlgoState& s) { get(s.joint_direction, out, 7); });
}
void libalgo_set_trajectory_planning_joint_cmd(const float v[8]) {
    if (v) write([&](AlgoState& s) { put(s.planning_joint_cmd, v); });
}
void libalgo_get_trajectory_planning_joint_cmd(float out[8]) {
    read([&](const AlgoState& s) { get(s.planning_joint_cmd, out); });
}
void libalgo_get_trajectory_planning_joint_cur(float out[8]) {
    // These values come from libalgo_update_feedback_data and are joint angles without the DH
    // offset.
    read([&](const AlgoState& s) { get(s.planning_joint_cur, out); });
}

// --- dynamics, feedback and settings ------------------------------------------

void libalgo_get_dynamics_params(Dynamics_Params* out) {
    if (out) *out = read([](const AlgoState& s) { return s.dynamics; });
}
void libalgo_set_dynamics_identification_params(const float p[49]) {
    if (!p) return;
    write([&](AlgoState& s) {
        // The 49 floats are split by position: 0 to 34, 35 to 41 and 42 to 48.
        put(s.dynamics.ident_params, p, 35);
        put(s.dynamics.ident_params_b, p + 35, 7);
        put(s.dynamics.ident_params_c, p + 42, 7);
    });
}
void libalgo_set_drag_regulation_factor(const float p[14]) {
    if (!p) return;
    write([&](AlgoState& s) {
        // Seven factors for each of the two groups; the correction below applies to the first
        // group only, so 0.0005 becomes 1 there while the second group is stored as given.
        put(s.dynamics.drag_regulation_factor, p, 7);
        put(s.dynamics.drag_regulation_factor_2, p + 7, 7);
        // A factor of (almost) zero would switch a joint's drag off: use 1.
        for (int i = 0; i < s.dof && i < 8; ++i)
            if (std::fabs(static_cast<double>(s.dynamics.drag_regulation_factor[i])) < 0.001)
                s.dynamics.drag_regulation_factor[i] = 1.0f;
    });
}
void libalgo_set_link_dynamics_params(const Link_Dynamics* p) {
    if (!p) return;
    write([&](AlgoState& s) {
        // p must hold dof entries. The saved defaults are not touched, so the loaded values can be
        // restored.
        for (int i = 0; i < s.dof && i < 8; ++i) s.dynamics.link[i] = p[i];
    });
}
void libalgo_get_link_dynamics_params(Link_Dynamics* out) {
    if (!out) return;
    read([&](const AlgoState& s) {
        for (int i = 0; i < s.dof && i < 8; ++i) out[i] = s.dynamics.link[i];
    });
}
void libalgo_set_link_dynamics_params_default(void) {
    write([](AlgoState& s) {
        // Restores the links only; identification parameters and drag factors keep their present
        // values.
        for (int i = 0; i < s.dof && i < 8; ++i) s.dynamics.link[i] = s.dynamics_default.link[i];
    });
}
void libalgo_get_link_dynamics_params_default(Link_Dynamics* out) {
    if (!out) return;
    read([&](const AlgoState& s) {
        for (int i = 0; i < s.dof && i < 8; ++i) out[i] = s.dynamics_default.link[i];
    });
}
// Stored in model angles (joint angle plus DH offset).
void libalgo_update_feedback_data(const Feedback_Data* fb) {
    if (!fb) return;
    write([&](AlgoState& s) {
        // The full copy comes first, then the angles of the arm's own joints are overwritten;
        // entries beyond dof stay as received.
        s.feedback = *fb;
        for (int i = 0; i < s.dof && i < 8; ++i) {
            // Taken from the input and not from s.feedback, so no offset is included. With an
            // offset of 90 degrees an angle of 0.1 is kept here as 0.1, while the feedback entry
            // becomes about 1.671.
            s.planning_joint_cur[i] = fb->joint_2[i];
            s.feedback.joint_2[i] = fb->joint_2[i] + s.dh.offset[i];
            s.feedback.joint_1[i] = fb->joint_1[i] + s.dh.offset[i];
        }
    });
}
void libalgo_get_robot_feedback_data(Feedback_Data* out) {
    // The joint angles come back with the DH offset added, so they differ from those passed to
    // libalgo_update_feedback_data wherever an offset is not zero.
    if (out) *out = read([](const AlgoState& s) { return s.feedback; });
}
void libalgo_set_user_collision_threshold(const float v[21]) {
    if (v) write([&](AlgoState& s) { put(s.collision_threshold, v); });
}
void libalgo_get_user_collision_threshold(float out[21]) {
    read([&](const AlgoState& s) { get(s.collision_threshold, out); });
}
void libalgo_set_control_loop_period(float period) {
    write([&](AlgoState& s) { s.control_loop_period = period; });
}
float libalgo_get_control_loop_period(void) {
    return read([](const AlgoState& s) { return s.control_loop_period; });
}
void libalgo_set_tcp_config(const float p[4]) {
    if (p) write([&](AlgoState& s) { put(s.tcp_config, p); });
}
void libalgo_get_tcp_config(float out[4]) {
    read([&](const AlgoState& s) { get(s.tcp_config, out); });
}
int libalgo_set_safety_level(uint16_t level) {
    // Levels 0 to 8 are accepted; the type is unsigned, so only the upper end needs a test.
    if (level > 8) return NQ_ERR_LOCAL_CHECK;
    write([&](AlgoState& s) { s.safety_level = level; });
    return NQ_OK;
}
uint16_t libalgo_get_safety_level(void) {
    return read([](const AlgoState& s) { return s.safety_level; });
}
int libalgo_set_system_all_dof(int n) {
    return write([&](AlgoState& s) {
        // Tested inside the write, so dof cannot change between the comparison and the assignment.
        // A refused value leaves the old count in place.
        if (n < s.dof) return NQ_ERR_LOCAL_CHECK;
        s.system_all_dof = n;
        return NQ_OK;
    });
}
int libalgo_get_system_all_dof(void) {
    return read([](const AlgoState& s) { return s.system_all_dof; });
}
void libalgo_set_is_avoid_Singularity(int on) {
    write([&](AlgoState& s) { s.avoid_singularity = on; });
}
int libalgo_get_is_avoid_Singularity(void) {
    return read([](const AlgoState& s) { return s.avoid_singularity; });
}
void libalgo_set_dynamics_model_type(int t) {
    // Only types 1 and 2 can be stored: 2 stays 2 and any other value becomes 1, with no error
    // reported.
    write([&](AlgoState& s) { s.dynamics_model_type = t == 2 ? 2 : 1; });
}
int libalgo_get_dynamics_model_type(void) {
    return read([](const AlgoState& s) { return s.dynamics_model_type; });
}
