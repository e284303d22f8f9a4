// What the seven-joint solvers use of the linear-algebra library, the parameter
// store, forward kinematics and the inverse-kinematics entry.
#ifndef NQ_KINEMATICS_IK7_IK7_DEPS_H
#define NQ_KINEMATICS_IK7_IK7_DEPS_H

#include "kinematics/core/param_store.h"
#include "kinematics/ik/ik_solvers.h"
#include "kinematics/linalg/mat_ops.h"
#include "nq_ikine.h"
#include "nq_kinematics.h"
#include "nq_linalg.h"

#endif  // NQ_KINEMATICS_IK7_IK7_DEPS_H
