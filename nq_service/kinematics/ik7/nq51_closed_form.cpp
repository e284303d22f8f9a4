/*
 * Turns a target flange pose into joint angles by solving the shoulder-elbow-wrist triangle once
 * and then swinging it about the shoulder-wrist line. nq51_frame must come first, since its
 * triangle and target rotation feed nq51_branch, which fixes joint 4 and precomputes six matrices.
 * nq51_joints_at then costs only a sine, a cosine and a few matrix entries per psi, so one branch
 * can serve a whole sweep. Nothing here checks limits or reach; the solvers do that on the rows
 * they get back.
 */
#include "kinematics/ik7/nq51_closed_form.h"

#include <cmath>

namespace nq::ik7 {

namespace {

// The product is built in a local, so out may be A or B; nq51_branch relies on this when it
// updates R03 in place.
void mul3(const Mat3& A, const Mat3& B, Mat3& out) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
}

// Writes straight into out, which must therefore not be A.
void transpose3(const Mat3& A, Mat3& out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = A[j][i];
}

void rot_z(float t, Mat3& out) {
    const float c = std::cos(t), s = std::sin(t);
    const Mat3 r = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
}

constexpr Mat3 kRxMinus90 = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
constexpr Mat3 kRxPlus90 = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};

// R34^T * S^T * R
void wrist_coefficients(const Mat3& R34t, const Mat3& S, const Mat3& R, Mat3& out) {
    Mat3 St, t;
    transpose3(S, St);
    mul3(R34t, St, t);
    mul3(t, R, out);
}

}  // namespace

// Keeps acos in its domain. NaN fails both comparisons and comes back as 1.
float clamp_cos(float x) {
    if (std::fabs(x) < 1.0f) return x;
    return x < 0.0f ? -1.0f : 1.0f;
}

Nq51Frame nq51_frame(float d1, float d3, float d5, float d7, const float* T) {
    Nq51Frame f{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f.R[i][j] = T[4 * i + j];
    f.x_sw[0] = T[3] - d7 * f.R[0][2];
    f.x_sw[1] = T[7] - d7 * f.R[1][2];
    f.x_sw[2] = T[11] - d1 - d7 * f.R[2][2];
    const float L2 = f.x_sw[0] * f.x_sw[0] + f.x_sw[1] * f.x_sw[1] + f.x_sw[2] * f.x_sw[2];
    f.L = std::sqrt(L2);
    for (int i = 0; i < 3; ++i) f.u[i] = f.x_sw[i] / f.L;
    // Law of cosines with a straight arm at 1: d3 = d5 = 1 and L2 = 2 give 0, so the elbow is at
    // 90 degrees and beta at 45.
    f.c4 = (L2 - d3 * d3 - d5 * d5) / (2.0f * d3 * d5);
    const float horizontal = std::sqrt(f.x_sw[0] * f.x_sw[0] + f.x_sw[1] * f.x_sw[1]);
    f.theta1 = horizontal > 0.0f ? std::atan2(f.x_sw[1], f.x_sw[0]) : 0.0f;
    f.shoulder_c = (L2 + d3 * d3 - d5 * d5) / (2.0f * d3 * f.L);
    // The shoulder angle of the triangle, taken from the elbow angle rather than
    // from its own cosine: near the stretched elbow both cosines round to 1 on
    // their own and the wrist would miss the target sideways.
    const float elbow = std::acos(clamp_cos(f.c4));
    f.beta = std::atan2(d5 * std::sin(elbow), d3 + d5 * std::cos(elbow));
    f.tilt = std::atan2(horizontal, f.x_sw[2]);
    return f;
}

Nq51Branch nq51_branch(const Nq51Frame& f, float gc4, float elbow_sign) {
    Nq51Branch b{};
    b.q4 = elbow_sign * gc4 * std::acos(clamp_cos(f.c4));
    // The shoulder leans back by beta against the elbow's bend: tilt 60 and beta 45 degrees give
    // 15 for a positive q4, 105 for a negative one.
    b.theta2 = f.tilt - elbow_sign * gc4 * f.beta;

    Mat3 R03, t;
    rot_z(f.theta1, R03);
    mul3(R03, kRxMinus90, R03);
    rot_z(b.theta2, t);
    mul3(R03, t, R03);
    mul3(R03, kRxPlus90, R03);

    const float* u = f.u;
    // Rodrigues' formula split by psi: the cross-product matrix goes with sin, its negated square
    // with cos, and u u^T stays constant. At psi = 0 the last two add up to the identity, leaving
    // R03.
    const Mat3 ux = {{0, -u[2], u[1]}, {u[2], 0, -u[0]}, {-u[1], u[0], 0}};
    Mat3 ux2, uu;
    mul3(ux, ux, ux2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ux2[i][j] = -ux2[i][j];
            uu[i][j] = u[i] * u[j];
        }
    mul3(ux, R03, b.As);
    mul3(ux2, R03, b.Bs);
    mul3(uu, R03, b.Cs);

    Mat3 R34, R34t;
    rot_z(b.q4, t);
    mul3(kRxMinus90, t, R34);
    transpose3(R34, R34t);
    wrist_coefficients(R34t, b.As, f.R, b.Aw);
    wrist_coefficients(R34t, b.Bs, f.R, b.Bw);
    wrist_coefficients(R34t, b.Cs, f.R, b.Cw);
    return b;
}

void nq51_joints_at(const Nq51Branch& b, float psi, float g2, float g6, float q[4][7]) {
    const float s = std::sin(psi), c = std::cos(psi);
    auto mix = [&](const Mat3& A, const Mat3& B, const Mat3& C, int i, int j) {
        return A[i][j] * s + B[i][j] * c + C[i][j];
    };
    // Only the entries the joint formulas read (1-based M13 M23 M31 M32 M33, W13 W21 W22 W23 W33).
    const float M13 = mix(b.As, b.Bs, b.Cs, 0, 2), M23 = mix(b.As, b.Bs, b.Cs, 1, 2);
    const float M31 = mix(b.As, b.Bs, b.Cs, 2, 0), M32 = mix(b.As, b.Bs, b.Cs, 2, 1);
    const float M33 = mix(b.As, b.Bs, b.Cs, 2, 2);
    const float W13 = mix(b.Aw, b.Bw, b.Cw, 0, 2), W21 = mix(b.Aw, b.Bw, b.Cw, 1, 0);
    const float W22 = mix(b.Aw, b.Bw, b.Cw, 1, 1), W23 = mix(b.Aw, b.Bw, b.Cw, 1, 2);
    const float W33 = mix(b.Aw, b.Bw, b.Cw, 2, 2);

    const float acos2 = std::acos(clamp_cos(M33));
    const float acos6 = std::acos(clamp_cos(-W23));
    for (int shoulder = 0; shoulder < 2; ++shoulder) {
        // Negating joint 2 turns joints 1 and 3 by half a turn for the same rotation: (30, 60, 10)
        // degrees equals (-150, -60, -170). The sign must be +1 or -1, as it also scales q2.
        const float sg2 = shoulder == 0 ? g2 : -g2;
        const float q1 = std::atan2(sg2 * M23, sg2 * M13);
        const float q2 = sg2 * acos2;
        const float q3 = std::atan2(sg2 * M32, -sg2 * M31);
        for (int wrist = 0; wrist < 2; ++wrist) {
            const float sg6 = wrist == 0 ? g6 : -g6;
            // Row 0 keeps both requested signs, and local mode reads only that row.
            float* r = q[2 * shoulder + wrist];
            r[0] = q1;
            r[1] = q2;
            r[2] = q3;
            r[3] = b.q4;
            r[4] = std::atan2(sg6 * W33, sg6 * W13);
            r[5] = sg6 * acos6;
            r[6] = std::atan2(-sg6 * W22, sg6 * W21);
        }
    }
}

}  // namespace nq::ik7
