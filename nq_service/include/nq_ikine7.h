// Inverse kinematics of the seven-joint arms (NQ51 and the 57 family).
// Called by the inverse-kinematics dispatcher with joint angles in
// radians and the flange target in the arm's own base frame.
#ifndef NQ_IKINE7_H
#define NQ_IKINE7_H

#include "nq_export.h"
#include "nq_types.h"

#include "nq_linalg.h"

// Results: 0 solution written to q_out (7 values); -1 no configuration reaches the
// target; -2 the configuration that reaches it lies outside the joint limits.
// q_out is written only on success.

// q_ref (7 values) gets the joint offsets added in place; pass a copy.
NQ_API int inverse_kinematics_nq_51(float* q_ref, float* q_out, mat target);

NQ_API int inverse_kinematics_mor5(const float* q_ref, float* q_out, mat target);

// Flange pose T (4x4) and flange-axes Jacobian J (6x7, rows vx vy vz wx wy wz) of
// the 57-family link model at the modelling angles q.
NQ_API void jacobian_mor5(const float* q, mat* J, mat* T, float d1, float d3, float d5, float d7, float a3, float a4,
                          float a6);

#endif  // NQ_IKINE7_H
