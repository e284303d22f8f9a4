// The seven-joint solvers in the dispatcher's form: one model snapshot, the
// reference as the dispatcher's own copy (8 floats, radians; the NQ51 uses it as
// scratch), the flange target in the arm's own base. 0 with q_out written, or
// -1 / -2 with q_out untouched.
#ifndef NQ_KINEMATICS_IK7_IK7_SOLVERS_H
#define NQ_KINEMATICS_IK7_IK7_SOLVERS_H

#include "kinematics/ik7/ik7_deps.h"

namespace nq {

int ik_nq51(const KinModel& m, float* q_ref, float* q_out, const mat& flange_target);
int ik_mor5(const KinModel& m, float* q_ref, float* q_out, const mat& flange_target);

}  // namespace nq

#endif  // NQ_KINEMATICS_IK7_IK7_SOLVERS_H
