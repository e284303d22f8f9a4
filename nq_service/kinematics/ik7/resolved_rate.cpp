/*
 * Solves a 6x7 Jacobian for joint increments by inverting the 6x6 product J J^T.
 * resolved_rate_step has to run before null_space_step, which takes J and J_pinv from the RateStep
 * it fills. reference_pose yields a Jacobian in the layout the step accepts, and limit_gradient
 * yields a joint vector of the length null_space_step projects. Nothing is kept between calls.
 */
#include "kinematics/ik7/resolved_rate.h"

#include <cmath>

#include "kinematics/ik7/target.h"

namespace nq::ik7 {

namespace {

void jacobian_mat(const float J[6][kJoints], mat& m) {
    la::init(m, 6, kJoints);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < kJoints; ++c) m.data[r][c] = J[r][c];
}

}  // namespace

void resolved_rate_step(const float J[6][kJoints], const float* e, bool with_manipulability, RateStep* out) {
    jacobian_mat(J, out->J);
    mat Jt, JJt, inv;
    la::transpose(out->J, Jt);
    la::mul(out->J, Jt, JJt);
    out->manipulability = with_manipulability ? std::fabs(static_cast<double>(la::det(JJt))) : 0.0;
    la::init(out->J_pinv, kJoints, 6);
    for (int i = 0; i < kJoints; ++i) out->dq[i] = 0.0f;
    // J_pinv and dq are already zero here, so a singular J J^T gives a step without motion, while
    // J and manipulability stay filled.
    if (la::inverse(JJt, inv) != 1) return;
    la::mul(Jt, inv, out->J_pinv);
    mat ev, dq;
    la::vec(ev, 6);
    for (int i = 0; i < 6; ++i) ev.data[i][0] = e[i];
    la::mul(out->J_pinv, ev, dq);
    for (int i = 0; i < kJoints; ++i) out->dq[i] = dq.data[i][0];
}

void null_space_step(const RateStep& step, const float* g, float* z) {
    mat P, I, N, gv, zv;
    la::mul(step.J_pinv, step.J, P);
    la::eye(I, kJoints, kJoints);
    // After a singular step J_pinv is zero, so N is the identity and z equals g.
    la::sub(I, P, N);
    la::vec(gv, kJoints);
    for (int i = 0; i < kJoints; ++i) gv.data[i][0] = g[i];
    la::mul(N, gv, zv);
    for (int i = 0; i < kJoints; ++i) z[i] = zv.data[i][0];
}

double manipulability(const float J[6][kJoints]) {
    mat Jm, Jt, JJt;
    jacobian_mat(J, Jm);
    la::transpose(Jm, Jt);
    la::mul(Jm, Jt, JJt);
    return std::fabs(static_cast<double>(la::det(JJt)));
}

void reference_pose(const LinkTable& links, const float* r, ReferencePose& out) {
    flange_pose_jacobian(links, r, out.T, out.J);
    mat_from_transform(out.T, out.T_mat);
}

void limit_gradient(const Model& m, const float* r, float gain, float* g) {
    for (int i = 0; i < kJoints; ++i) {
        const float span = m.qmax[i] - m.qmin[i];
        // With limits -1 and 3, r = 2 and gain = 4, the middle is 1 and the span 4, giving 1 * 4 /
        // 16 = 0.25.
        g[i] = (r[i] - (m.qmax[i] + m.qmin[i]) * 0.5f) * gain / span / span;
    }
}

}  // namespace nq::ik7
