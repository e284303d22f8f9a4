// Shared frame of the two solvers whose target is reduced to a wrist centre
// seen from the shoulder (NQ41 and the first 28 form): the reference in DH
// angles, the wrist frame, the cost, the straight-wrist re-split and the
// final output of a candidate.
#ifndef NQ_KINEMATICS_IK_IK6_SPHERICAL_H
#define NQ_KINEMATICS_IK_IK6_SPHERICAL_H

#include "kinematics/ik/ik6_common.h"

namespace nq::ik6 {

struct WristProblem;

// Recomputes joints 4 and 6 of a candidate at a straight wrist.
using Resplit = void (*)(const WristProblem& p, float th[6]);

struct WristProblem {
    const KinModel& m;
    Limits lim;     // widened by 0.0087 rad
    float q[6];     // reference in DH angles, joint 6 without its full turns
    float turns6;   // the reference's full turns of joint 6
    Matrix w;       // wrist centre frame: inverse(L) * target * inverse(Tt) * shift(-d6)
    Matrix flange;  // flange target for the final check
    Resplit resplit;
};

WristProblem make_wrist_problem(const KinModel& m, const float* q_ref, const Matrix& target, Resplit resplit);

// The two joint-1 values (wrist centre on the axis: the reference twice).
void shoulder_angles(const WristProblem& p, float t1[2]);

// A candidate counts when joints 4 to 6 lie in the limits and its cost (the
// weighted squared distance to the reference, joints 1 to 3 weighing 2.4)
// is below 1000.
bool count_candidate(const WristProblem& p, const float th[6], double& cost);

// Moves phi (the wrist angle of a straight wrist) by a turn toward target.
float near_turn(float phi, float target);

// The nearest counted candidate that is inside the limits and reaches the
// target. Each is tried as: the re-split when the avoid-singularity flag asks
// for it (kept only if it reaches), else the plain solution, else, at a
// straight wrist (theta5 near 0 or pi) whose joints 4 and 6 are rounding
// noise, the even split of the wrist angle around the references.
int pick_wrist_answer(const WristProblem& p, const float (*cand)[6], const double* cost, const bool* counted,
                      float* q_out);

}  // namespace nq::ik6

#endif  // NQ_KINEMATICS_IK_IK6_SPHERICAL_H
