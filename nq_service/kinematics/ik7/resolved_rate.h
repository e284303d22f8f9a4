// One resolved-rate step through the pseudo-inverse J+ = J^T (J J^T)^-1, and the
// projection of a joint-space gradient onto the null space of J.
#pragma once

#include "kinematics/ik7/ik7_deps.h"
#include "kinematics/ik7/model.h"

namespace nq::ik7 {

struct RateStep {
    mat J;             // 6x7
    mat J_pinv;        // 7x6; zero when J J^T has no inverse
    float dq[kJoints]; // J+ e
    double manipulability;  // |det(J J^T)|, when asked for
};

void resolved_rate_step(const float J[6][kJoints], const float* e, bool with_manipulability, RateStep* out);

// z = (I - J+ J) g
void null_space_step(const RateStep& step, const float* g, float* z);

double manipulability(const float J[6][kJoints]);

}  // namespace nq::ik7
