// The fixed seven-link models of the solvers: flange pose and flange-axes
// Jacobian.
#ifndef NQ_KINEMATICS_IK7_CHAIN_H
#define NQ_KINEMATICS_IK7_CHAIN_H

#include "kinematics/ik7/model.h"

namespace nq::ik7 {

// Link i: RotX(alpha_i) TransX(a_i) RotZ(q_i) TransZ(d_i); alpha is 0 or +-90 deg,
// so only its sine is kept (cosine = 1 - |sine|).
struct LinkTable {
    float sin_alpha[kJoints];
    float a[kJoints];
    float d[kJoints];
};

LinkTable nq51_links(float d1, float d3, float d5, float d7);
LinkTable mor5_links(float d1, float d3, float d5, float d7, float a3, float a4, float a6);
LinkTable nq51_links(const Model& m);
LinkTable mor5_links(const Model& m);

// 4x4 transforms are 16 floats, row-major.
void flange_pose(const LinkTable& links, const float* q, float* T);
void flange_pose_jacobian(const LinkTable& links, const float* q, float* T, float J[6][kJoints]);

struct Residual {
    float position;  // m
    float rotation;  // rad (small-angle measure)
};
Residual pose_residual(const float* T, const float* target);

}  // namespace nq::ik7

#endif  // NQ_KINEMATICS_IK7_CHAIN_H
