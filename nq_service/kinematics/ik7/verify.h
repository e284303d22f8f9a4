// The check every answer passes before it is returned: the library's forward
// kinematics, on the snapshot the solver works with, lands on the target.
#ifndef NQ_KINEMATICS_IK7_VERIFY_H
#define NQ_KINEMATICS_IK7_VERIFY_H

#include "kinematics/ik7/ik7_deps.h"
#include "kinematics/ik7/model.h"

namespace nq::ik7 {

// q in modelling angles.
inline bool reaches(const Model& m, const float* q, const Matrix& flange_target) {
    float joints[8] = {};
    to_joint_angles(m, q, joints);
    return ik_reaches(*m.kin, joints, flange_target);
}

}  // namespace nq::ik7

#endif  // NQ_KINEMATICS_IK7_VERIFY_H
