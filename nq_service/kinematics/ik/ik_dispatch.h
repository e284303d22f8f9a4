// Internal entry points of the inverse kinematics, on one model snapshot.
#ifndef NQ_KINEMATICS_IK_IK_DISPATCH_H
#define NQ_KINEMATICS_IK_IK_DISPATCH_H

#include "common/status.h"
#include "kinematics/ik/ik_solvers.h"

namespace nq {

// inverse_kinematics() on a given snapshot (radians): the solver's verdict
// handed on, or NQ_ERR_UNSUPPORTED for a robot type without a solver.
Status ik_dispatch(const KinModel& m, const float* q_ref, const Pose& pose, float* q_out, uint8_t form);

// Degree conversions of the adapters: products in double, rounded to float.
inline float deg_to_rad(float deg) { return static_cast<float>(static_cast<double>(deg) * 0.017453292519943295); }
inline float rad_to_deg(float rad) { return static_cast<float>(static_cast<double>(rad) * 57.29577951308232); }

// nq_algo_judgment_overpos / joint_overspeed_judgment on a snapshot.
Status ik_overpos(const KinModel& m, const float* q_deg);
int ik_overspeed(const KinModel& m, const float* q1, const float* q2, float factor);

// Seven-joint settings to strategy 1, range 0.013.
void ik_reset_7dof_settings();

}  // namespace nq

#endif  // NQ_KINEMATICS_IK_IK_DISPATCH_H
