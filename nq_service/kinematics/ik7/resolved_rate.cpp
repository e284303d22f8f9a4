#include "kinematics/ik7/resolved_rate.h"

#include <cmath>

namespace nq::ik7 {

namespace {

mat jacobian_mat(const float J[6][kJoints]) {
    mat m = mat_init(6, kJoints);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < kJoints; ++c) m.data[r][c] = J[r][c];
    return m;
}

}  // namespace

void resolved_rate_step(const float J[6][kJoints], const float* e, bool with_manipulability, RateStep* out) {
    out->J = jacobian_mat(J);
    const mat Jt = mat_T(out->J);
    const mat JJt = mat_mult(out->J, Jt);
    out->manipulability = with_manipulability ? std::fabs(static_cast<double>(mat_det(JJt))) : 0.0;
    out->J_pinv = mat_init(kJoints, 6);
    for (int i = 0; i < kJoints; ++i) out->dq[i] = 0.0f;
    mat inv;
    if (mat_inv(&inv, JJt) != 1) return;
    out->J_pinv = mat_mult(Jt, inv);
    mat ev = vec_init(6);
    for (int i = 0; i < 6; ++i) ev.data[i][0] = e[i];
    const mat dq = mat_mult(out->J_pinv, ev);
    for (int i = 0; i < kJoints; ++i) out->dq[i] = dq.data[i][0];
}

void null_space_step(const RateStep& step, const float* g, float* z) {
    const mat N = mat_sub(mat_eye(kJoints, kJoints), mat_mult(step.J_pinv, step.J));
    mat gv = vec_zeros(kJoints);
    for (int i = 0; i < kJoints; ++i) gv.data[i][0] = g[i];
    const mat zv = mat_mult(N, gv);
    for (int i = 0; i < kJoints; ++i) z[i] = zv.data[i][0];
}

double manipulability(const float J[6][kJoints]) {
    const mat Jm = jacobian_mat(J);
    return std::fabs(static_cast<double>(mat_det(mat_mult(Jm, mat_T(Jm)))));
}

}  // namespace nq::ik7
