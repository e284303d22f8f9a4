/*
 * Converts q to joint angles, runs the forward kinematics in the requested form and accepts only
 * if both position and rotation residuals lie within their limits, bounds included.
 */
#include "kinematics/ik7/verify.h"

#include "kinematics/ik7/chain.h"

namespace nq::ik7 {

bool reaches(const Model& m, FkForm form, const float* q, const float* target) {
    float joints[8] = {};
    to_joint_angles(m, q, joints);
    const Matrix F = fk_flange(form, m.kin, joints);
    float T[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) T[4 * i + j] = F.data[i][j];
    const Residual r = pose_residual(T, target);
    return r.position <= kReachPosition && r.rotation <= kReachRotation;
}

}  // namespace nq::ik7
