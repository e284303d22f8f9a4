#include "kinematics/ik7/chain.h"

#include <cmath>

#include "kinematics/ik7/ik7_deps.h"

namespace nq::ik7 {

LinkTable nq51_links(float d1, float d3, float d5, float d7) {
    return LinkTable{{0, -1, 1, -1, 1, -1, 1}, {0, 0, 0, 0, 0, 0, 0}, {d1, 0, d3, 0, d5, 0, d7}};
}

LinkTable mor5_links(float d1, float d3, float d5, float d7, float a3, float a4, float a6) {
    return LinkTable{{0, -1, 1, 1, -1, 1, 1}, {0, 0, 0, a3, a4, 0, a6}, {d1, 0, d3, 0, d5, 0, d7}};
}

LinkTable nq51_links(const Model& m) { return nq51_links(m.d[0], m.d[2], m.d[4], m.d[6]); }

// The 57 family keeps its elbow and wrist offsets in DH a entries 4, 5 and 7.
LinkTable mor5_links(const Model& m) { return mor5_links(m.d[0], m.d[2], m.d[4], m.d[6], m.a[3], m.a[4], m.a[6]); }

namespace {

void link_transform(const LinkTable& L, int i, float q, float* A) {
    const float s = std::sin(q), c = std::cos(q);
    const float sa = L.sin_alpha[i], ca = sa == 0.0f ? 1.0f : 0.0f;
    const float rows[16] = {c,      -s,     0.0f, L.a[i],        //
                            ca * s, ca * c, -sa,  -sa * L.d[i],  //
                            sa * s, sa * c, ca,   ca * L.d[i],   //
                            0.0f,   0.0f,   0.0f, 1.0f};
    for (int k = 0; k < 16; ++k) A[k] = rows[k];
}

}  // namespace

void flange_pose(const LinkTable& links, const float* q, float* T) {
    float A[16];
    link_transform(links, kJoints - 1, q[kJoints - 1], T);
    for (int i = kJoints - 2; i >= 0; --i) {
        link_transform(links, i, q[i], A);
        marr_m(A, T, T);
    }
}

void flange_pose_jacobian(const LinkTable& links, const float* q, float* T, float J[6][kJoints]) {
    // U holds the product of the links after joint j (U7 = identity); column j of
    // the flange-axes Jacobian reads the rotation and offset of U_j.
    float U[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float A[16];
    for (int j = kJoints - 1; j >= 0; --j) {
        for (int k = 0; k < 3; ++k) {
            J[k][j] = -U[7] * U[k] + U[3] * U[4 + k];
            J[3 + k][j] = U[8 + k];
        }
        link_transform(links, j, q[j], A);
        marr_m(A, U, U);
    }
    for (int k = 0; k < 16; ++k) T[k] = U[k];
}

Residual pose_residual(const float* T, const float* target) {
    float dp = 0.0f, dr = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float e = T[4 * i + 3] - target[4 * i + 3];
        dp += e * e;
        for (int j = 0; j < 3; ++j) {
            const float r = T[4 * i + j] - target[4 * i + j];
            dr += r * r;
        }
    }
    // |R - Rt|_F = 2 sqrt(2) sin(angle / 2): close to the angle when small, and
    // still growing up to a half turn.
    return Residual{std::sqrt(dp), std::sqrt(dr) * 0.70710677f};
}

}  // namespace nq::ik7
