// What the seven-joint solvers use of the linear-algebra library, the parameter
// store and the inverse-kinematics settings.
#pragma once

#include "kinematics/ik7/interim_deps.h"
