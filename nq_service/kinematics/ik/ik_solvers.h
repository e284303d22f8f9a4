// The solver table behind inverse_kinematics() and the internal forms of the
// solvers. Every solver works on one model snapshot taken by the dispatcher,
// so a writer on another thread cannot change the model halfway through.
//
// Solvers return kIkSolved (q_out holds the answer, radians), kIkNoSolution or
// kIkOutsideLimits (solutions exist only outside the joint limits), and write
// q_out only on kIkSolved. A solver must not return kIkSolved unless
// ik_reaches() holds for its answer.
#ifndef NQ_KINEMATICS_IK_IK_SOLVERS_H
#define NQ_KINEMATICS_IK_IK_SOLVERS_H

#include "kinematics/core/param_store.h"
#include "nq_ikine.h"
#include "nq_linalg.h"

namespace nq {

// A solver's verdict; the exported entry turns it into a library status.
inline constexpr int kIkSolved = 0;
inline constexpr int kIkNoSolution = -1;
inline constexpr int kIkOutsideLimits = -2;

// Six joints: the tool pose in robot base coordinates; the solver removes the
// install rotation and the tool frame itself. q_ref: 8 floats, radians.
using Ik6Solver = int (*)(const KinModel& m, const float* q_ref, float* q_out, const Matrix& tool_target);

// Seven joints: the flange pose in the arm's own base frame (install rotation
// and tool frame already removed) as a 4x4 mat. q_ref is the dispatcher's own
// copy (8 floats, radians) and may be used as scratch.
using Ik7Solver = int (*)(const KinModel& m, float* q_ref, float* q_out, const mat& flange_target);

struct IkSolverEntry {
    Ik6Solver six;    // set for six-joint models
    Ik7Solver seven;  // set for seven-joint models
    int snap_joint;   // reference joint (0-based) whose full turn is snapped; -1 none
};

// The entry of a robot type; nullptr, or an entry with neither solver set,
// when the type has no solver (the dispatcher then returns -4).
const IkSolverEntry* ik_solver_entry(int robot_type);

int ik_nq4(const KinModel& m, const float* q_ref, float* q_out, const Matrix& tool_target);
int ik_zev4(const KinModel& m, const float* q_ref, float* q_out, const Matrix& tool_target);
int ik_nqk28_2(const KinModel& m, const float* q_ref, float* q_out, const Matrix& tool_target);
int ik_nqk28_3(const KinModel& m, const float* q_ref, float* q_out, const Matrix& tool_target);

// The target of inverse_kinematics(): the pose given in work coordinates,
// expressed in robot base coordinates (form 1: orientation from the Euler angles).
Matrix ik_tool_target(const KinModel& m, const Pose& pose, uint8_t form);

// The flange in the arm's own base: inverse(I) * tool_target * inverse(Tt).
Matrix ik_flange_target(const KinModel& m, const Matrix& tool_target);

// Whether the forward kinematics of q (joint angles, radians, dof of them)
// puts the flange on flange_target: position within kIkPositionTolerance
// metres and every rotation entry within kIkRotationTolerance.
constexpr float kIkPositionTolerance = 1e-4f;
constexpr float kIkRotationTolerance = 5e-4f;
bool ik_reaches(const KinModel& m, const float* q, const Matrix& flange_target);

}  // namespace nq

#endif  // NQ_KINEMATICS_IK_IK_SOLVERS_H
