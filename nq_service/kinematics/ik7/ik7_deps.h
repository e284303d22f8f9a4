// What the seven-joint solvers use of the linear-algebra library, the parameter
// store and the inverse-kinematics settings.
#pragma once

#include "kinematics/core/param_store.h"
#include "nq_ikine.h"
#include "kinematics/linalg/mat_ops.h"
#include "nq_kinematics.h"
#include "nq_linalg.h"
