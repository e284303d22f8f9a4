// Limits, rigid products and the forward-kinematics check shared by the solvers.
#include "kinematics/ik/ik6_common.h"

#include "kinematics/core/forward_kinematics.h"
#include "nq_kinematics.h"

namespace nq {

namespace ik6 {

Limits widened_limits(const KinModel& m, double margin) {
    Limits l;
    for (int i = 0; i < 6; ++i) {
        l.hi[i] = static_cast<float>(static_cast<double>(m.modeling_upper(i)) + margin);
        l.lo[i] = static_cast<float>(static_cast<double>(m.modeling_lower(i)) - margin);
    }
    return l;
}

Matrix product(const Matrix& a, const Matrix& b) { return matrix_m(a, b); }
Matrix rigid_inverse(const Matrix& t) { return matrix_inv_coordinate_system(t); }

namespace {

// The turn about the flange's own z axis (what joint 6 turns) that the
// forward kinematics of DH angles th still lacks to reach flange.
float flange_turn_error(const KinModel& m, const Matrix& flange, const float th[6]) {
    float q[8] = {};
    for (int i = 0; i < 6; ++i) q[i] = th[i] - m.offset[i];
    const Matrix f = fk_flange(m, q);
    // Rz(delta) = F^T * target on the top-left 2x2 of the rotation.
    float rel[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            rel[i][j] =
                f.data[0][i] * flange.data[0][j] + f.data[1][i] * flange.data[1][j] + f.data[2][i] * flange.data[2][j];
    return std::atan2(rel[1][0] - rel[0][1], rel[0][0] + rel[1][1]);
}

float wrap_pi(float v) { return v > kPi ? v - kTwoPi : (v < -kPi ? v + kTwoPi : v); }

}  // namespace

void split_straight_wrist(const KinModel& m, const Matrix& flange, float r4, float r6, float th[6]) {
    constexpr float kProbe = 0.01f;
    th[3] = r4;
    th[5] = r6;
    const float delta = flange_turn_error(m, flange, th);
    // Turning joint 4 by the probe changes the missing turn by -probe when
    // the wrist sees theta4 + theta6, by +probe when it sees theta6 - theta4.
    th[3] = r4 + kProbe;
    const float coupling = wrap_pi(delta - flange_turn_error(m, flange, th)) / kProbe > 0 ? 1.0f : -1.0f;
    th[3] = r4 + coupling * delta * 0.5f;
    th[5] = r6 + delta * 0.5f;
}

}  // namespace ik6

Matrix ik_flange_target(const KinModel& m, const Matrix& tool_target) {
    return ik6::product(ik6::product(ik6::rigid_inverse(m.install_matrix), tool_target),
                        ik6::rigid_inverse(m.tool_matrix));
}

bool ik_reaches(const KinModel& m, const float* q, const Matrix& flange_target) {
    float joints[8] = {};
    for (int i = 0; i < m.dof && i < 8; ++i) joints[i] = q[i];
    const Matrix f = fk_flange(m, joints);
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(f.data[i][3] - flange_target.data[i][3]) <= kIkPositionTolerance)) return false;
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(f.data[i][j] - flange_target.data[i][j]) <= kIkRotationTolerance)) return false;
    }
    return true;
}

}  // namespace nq
