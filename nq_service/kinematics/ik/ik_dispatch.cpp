// The radian dispatcher: target transform, reference copy with the full-turn
// snap, and the hand-over to the solver of the loaded robot type.
#include "kinematics/ik/ik_dispatch.h"

#include <cmath>

#include "kinematics/linalg/mat_ops.h"
#include "nq_kinematics.h"

namespace nq {
namespace {

// A reference of one full turn plus less than 2 degrees is taken as the full
// turn (one step below single-precision 2*pi).
float snap_full_turn(float v) {
    if (v > 6.283185f && v < 6.318092f) return 6.283185f;
    if (v > -6.318092f && v < -6.283185f) return -6.283185f;
    return v;
}

}  // namespace

Matrix ik_tool_target(const KinModel& m, const Pose& pose, uint8_t form) {
    Pose p = pose;
    if (form == 1) p.quaternion = euler_to_quat(p.euler);
    return matrix_m(matrix_inv_coordinate_system(m.work_matrix), pose_quat_to_transformation_matrix(p));
}

Status ik_dispatch(const KinModel& m, const float* q_ref, const Pose& pose, float* q_out, uint8_t form) {
    const IkSolverEntry* solver = m.usable() ? ik_solver_entry(m.robot_type) : nullptr;
    if (solver == nullptr) return NQ_ERR_UNSUPPORTED;
    const int dof = m.dof < 8 ? m.dof : 8;
    float ref[8] = {};
    for (int i = 0; i < dof; ++i) ref[i] = q_ref[i];
    if (solver->snap_joint >= 0) ref[solver->snap_joint] = snap_full_turn(ref[solver->snap_joint]);

    const Matrix target = ik_tool_target(m, pose, form);
    if (solver->six) return Status::reported(solver->six(m, ref, q_out, target));

    // Seven joints: the solver gets the flange in the arm's own base, and its
    // answer is checked here so no solver can report a pose it misses.
    const Matrix flange = ik_flange_target(m, target);
    mat flange_mat;
    la::from_matrix(flange, flange_mat);
    float result[8] = {};
    int verdict = solver->seven(m, ref, result, flange_mat);
    if (verdict == kIkSolved && !ik_reaches(m, result, flange)) verdict = kIkNoSolution;
    if (verdict == kIkSolved)
        for (int i = 0; i < dof; ++i) q_out[i] = result[i];
    return Status::reported(verdict);
}

}  // namespace nq

using namespace nq;

int inverse_kinematics(const float* q_ref, const Pose* pose, float* q_out, uint8_t form) {
    if (q_ref == nullptr || pose == nullptr || q_out == nullptr) return NQ_ERR_LOCAL_CHECK;
    return ik_dispatch(kin_snapshot(), q_ref, *pose, q_out, form);
}

Matrix calc_Tbase2tool_from_Pose(const Pose* pose, uint8_t form) {
    if (pose == nullptr) return unit_matrix(4);
    return ik_tool_target(kin_snapshot(), *pose, form);
}
