// The check every answer passes before it is returned: the library's own forward
// kinematics of the arm, on the snapshot the solver read, lands on the target.
#pragma once

#include "kinematics/core/forward_kinematics.h"
#include "kinematics/ik7/model.h"

namespace nq::ik7 {

inline constexpr float kReachPosition = 1e-4f;  // m
inline constexpr float kReachRotation = 1e-3f;  // rad

// q in modelling angles; target a 16-float transform.
bool reaches(const Model& m, FkForm form, const float* q, const float* target);

}  // namespace nq::ik7
