// The moveit_core headers this package uses. MoveIt's Jazzy line names them .hpp and
// warns at every .h; Humble's has the .h ones only.
#ifndef NQ_KINEMATICS_MOVEIT_CORE_H
#define NQ_KINEMATICS_MOVEIT_CORE_H

#include "nq_kinematics/nq_kinematics_plugin.h"

#if __has_include(<moveit/robot_model/robot_model.hpp>)
#include <moveit/robot_model/robot_model.hpp>
#include <moveit/robot_state/cartesian_interpolator.hpp>
#include <moveit/robot_state/robot_state.hpp>
#define NQ_MOVEIT_CARTESIAN_PRECISION 1
#else
#include <moveit/robot_model/robot_model.h>
#include <moveit/robot_state/cartesian_interpolator.h>
#include <moveit/robot_state/robot_state.h>
#endif

namespace nq_kinematics {

// What computeCartesianPath checks between steps, no jump check: the Jazzy line takes a
// precision (its JumpThreshold overloads are deprecated), Humble's a disabled threshold.
inline auto unchecked_cartesian_steps() {
#ifdef NQ_MOVEIT_CARTESIAN_PRECISION
    return moveit::core::CartesianPrecision{};
#else
    return moveit::core::JumpThreshold();
#endif
}

}  // namespace nq_kinematics

#endif  // NQ_KINEMATICS_MOVEIT_CORE_H
