// The exported entry in degrees, its record form and the degree adapters.
#include <atomic>
#include <cmath>

#include "kinematics/ik/ik_dispatch.h"

// In milliseconds. The minimum starts high so that the first call timed under 10000 ms replaces
// it.
double invoke_inverse_time_total_min = 10000.0;
double invoke_inverse_time_total_max = 0.0;

namespace nq {
namespace {

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Only the orientation field the flag selects is read, so only it must be finite.
bool pose_is_finite(const Pose& p, uint8_t flag) {
    if (!finite3(p.position)) return false;
    if (flag == 1) return std::isfinite(p.euler.rx) && std::isfinite(p.euler.ry) && std::isfinite(p.euler.rz);
    const Quat& q = p.quaternion;
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// Clamped to 0..8 because the joint arrays in this file hold eight values.
int joint_count(const KinModel& m) { return m.dof < 0 ? 0 : (m.dof > 8 ? 8 : m.dof); }

// Degrees in, radians to the dispatcher, degrees out on success only.
Status solve_in_degrees(const KinModel& m, const float* q_in, const Pose& pose, float* q_out, uint8_t form) {
    const int dof = joint_count(m);
    float ref[8] = {}, result[8] = {};
    for (int i = 0; i < dof; ++i) ref[i] = deg_to_rad(q_in[i]);
    // Solved into a local array, so a failed solve leaves the caller's q_out as it was.
    const Status status = ik_dispatch(m, ref, pose, result, form);
    if (status.ok())
        for (int i = 0; i < dof; ++i) q_out[i] = rad_to_deg(result[i]);
    return status;
}

void record_time(double ms) {
    std::atomic_ref<double> min(invoke_inverse_time_total_min), max(invoke_inverse_time_total_max);
    if (min.load(std::memory_order_relaxed) > ms) min.store(ms, std::memory_order_relaxed);
    if (ms > max.load(std::memory_order_relaxed)) max.store(ms, std::memory_order_relaxed);
}

}  // namespace
}  // namespace nq

using namespace nq;

int Algo_Inverse_Kinematics(const float* q_in, const Pose* pose, float* q_out, uint8_t flag) {
    if (q_in == nullptr || pose == nullptr || q_out == nullptr) return NQ_ERR_ARGUMENT;
    // One snapshot serves the checks and the solve, so both see the same model.
    const KinModel m = kin_snapshot();
    if (!pose_is_finite(*pose, flag)) return NQ_ERR_ARGUMENT;
    for (int i = 0; i < joint_count(m); ++i)
        if (!std::isfinite(q_in[i])) return NQ_ERR_ARGUMENT;
    if (flag == 0) {
        const Quat& q = pose->quaternion;
        // Squared length, so 0.99 to 1.01 allows a length of about 0.995 to 1.005. A NaN would
        // pass both comparisons, which is why pose_is_finite has to run first.
        const double s = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
        if (s > 1.01 || s < 0.99) return NQ_ERR_ARGUMENT;
    }
    if (!ik_overpos(m, q_in).ok()) return NQ_ERR_ARGUMENT;
    // Has to come before the solve, so that the seven-joint search runs with the reset settings.
    if (std::atomic_ref<uint8_t>(defaut_traversal_mode).load(std::memory_order_relaxed) != 0) ik_reset_7dof_settings();
    // ik_tool_target converts Euler angles only for form 1, so 0 sent on as 2 still means the
    // quaternion. Every failure of the dispatcher, an unsupported robot type included, becomes
    // NQ_ERR_NO_SOLUTION here.
    return solve_in_degrees(m, q_in, *pose, q_out, flag == 0 ? 2 : flag).ok() ? NQ_OK : NQ_ERR_NO_SOLUTION;
}

// The record is the caller's own (writable) request; the answer goes to its q_out.
int Algo_Inverse_Kinematics_Wrap(const IK_Params* params) {
    if (params == nullptr) return NQ_ERR_ARGUMENT;
    IK_Params* record = const_cast<IK_Params*>(params);
    return Algo_Inverse_Kinematics(record->q_in, record->q_pose, record->q_out, record->flag);
}

// Checks only for null pointers and hands back the dispatcher's own status; limits, finiteness and
// quaternion length are not tested here.
int invoke_inverse_kinematics(const float* q_in, const Pose* pose, float* q_out, uint8_t flag) {
    if (q_in == nullptr || pose == nullptr || q_out == nullptr) return NQ_ERR_LOCAL_CHECK;
    return solve_in_degrees(kin_snapshot(), q_in, *pose, q_out, flag == 0 ? 2 : flag);
}

// Returns the solver's status when it fails, otherwise 0 or the 1-based number of the first joint
// whose step from q_in to q_out is too fast.
int invoke_inverse_kinematics_with_judgment_overspeed(const float* q_in, const Pose* pose, float* q_out, uint8_t flag) {
    if (q_in == nullptr || pose == nullptr || q_out == nullptr) return NQ_ERR_LOCAL_CHECK;
    const KinModel m = kin_snapshot();
    if (m.robot_type == 1) ikine_set_solution_range_nq51(0.013f);
    timeval t0{}, t1{};
    get_time_of_day(&t0);
    const Status status = solve_in_degrees(m, q_in, *pose, q_out, flag);
    get_time_of_day(&t1);
    // The microsecond difference may be negative; the seconds make up for it: 1.9 s to 2.1 s gives
    // -0.8 + 1 = 0.2 s, recorded as 200 ms. Failed solves are timed too.
    record_time(((t1.tv_usec - t0.tv_usec) / 1000000.0 + static_cast<double>(t1.tv_sec - t0.tv_sec)) * 1000.0);
    if (!status.ok()) return status;
    float q1[8] = {}, q2[8] = {};
    for (int i = 0; i < joint_count(m); ++i) {
        q1[i] = deg_to_rad(q_in[i]);
        q2[i] = deg_to_rad(q_out[i]);
    }
    return ik_overspeed(m, q1, q2, 1.0f);
}
