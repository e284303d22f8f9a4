// One resolved-rate step through the pseudo-inverse J+ = J^T (J J^T)^-1, and the
// projection of a joint-space gradient onto the null space of J.
#ifndef NQ_KINEMATICS_IK7_RESOLVED_RATE_H
#define NQ_KINEMATICS_IK7_RESOLVED_RATE_H

#include "kinematics/ik7/chain.h"
#include "kinematics/ik7/ik7_deps.h"
#include "kinematics/ik7/model.h"

namespace nq::ik7 {

struct RateStep {
    mat J;                  // 6x7
    mat J_pinv;             // 7x6; zero when J J^T has no inverse
    float dq[kJoints];      // J+ e
    double manipulability;  // |det(J J^T)|, when asked for
};

void resolved_rate_step(const float J[6][kJoints], const float* e, bool with_manipulability, RateStep* out);

// z = (I - J+ J) g
void null_space_step(const RateStep& step, const float* g, float* z);

double manipulability(const float J[6][kJoints]);

// Flange pose (also as a 4x4 mat for the pose-difference routines) and
// flange-axes Jacobian at the reference.
struct ReferencePose {
    float T[16];
    float J[6][kJoints];
    mat T_mat;
};
void reference_pose(const LinkTable& links, const float* r, ReferencePose& out);

// Gradient pulling each joint towards the middle of its range, scaled by gain
// over the squared range.
void limit_gradient(const Model& m, const float* r, float gain, float* g);

}  // namespace nq::ik7

#endif  // NQ_KINEMATICS_IK7_RESOLVED_RATE_H
