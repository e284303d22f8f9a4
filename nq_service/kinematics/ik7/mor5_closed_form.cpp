#include "kinematics/ik7/mor5_closed_form.h"

#include <cmath>

#include "kinematics/ik7/ik7_deps.h"

namespace nq::ik7 {

namespace {

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float norm3(const float* a) { return std::sqrt(dot3(a, a)); }
float sgn(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// A cosine pushed past +-1 becomes +-1 when the excess is rounding (or relaxed);
// a real excess means the sample has no triangle. Values just inside +-1 are kept:
// snapping them would move the angle by milliradians.
bool clamp_cosine(float& x, bool relaxed) {
    const float ax = std::fabs(x);
    if (ax > 1.0f) {
        if (std::fabs(static_cast<double>(ax) - 1.0) < 0.001 || relaxed) {
            x = sgn(x);
            return true;
        }
        return false;
    }
    return !std::isnan(x);
}

// Joint-6 pair of a forearm triangle; false when its sine is out of reach.
bool joint6_pair(float s, float theta_w, float& k1, float& k2) {
    if (!(std::fabs(static_cast<double>(s)) < 1.001)) {
        k1 = k2 = 0.0f;
        return false;
    }
    if (std::fabs(s) > 1.0f) s = sgn(s);
    const float th = std::asin(s);
    k1 = kPi - theta_w - th;
    k2 = th - theta_w;
    return true;
}

}  // namespace

Mor5Arm mor5_arm(const Model& m) {
    Mor5Arm a{};
    a.d1 = m.d[0];
    a.d3 = m.d[2];
    a.d5 = m.d[4];
    a.d7 = m.d[6];
    a.a3 = m.a[3];
    a.a4 = m.a[4];
    a.a6 = m.a[6];
    a.L1 = std::sqrt(a.d3 * a.d3 + a.a3 * a.a3);
    a.L2 = std::sqrt(a.d5 * a.d5 + a.a4 * a.a4);
    a.phi1 = std::atan(a.d3 / a.a3);
    a.phi2 = std::atan(a.d5 / std::fabs(a.a4));
    return a;
}

SampleResult mor5_candidates_at(const Mor5Arm& arm, const float* T, float t, const Mor5Sample& s,
                                Mor5Candidate out[kMor5Candidates]) {
    const float ct = std::cos(t), st = std::sin(t);
    const float z7[3] = {T[2], T[6], T[10]};
    const float mz7[3] = {-z7[0], -z7[1], -z7[2]};
    float x6[3], w[3];
    for (int i = 0; i < 3; ++i) {
        x6[i] = T[4 * i] * ct + T[4 * i + 1] * -st;
        w[i] = T[4 * i + 3] - arm.d7 * z7[i] - arm.a6 * x6[i];
    }
    w[2] -= arm.d1;
    const float D = norm3(w);

    float c_gamma = (arm.L1 * arm.L1 + arm.L2 * arm.L2 - D * D) / (2.0f * arm.L1 * arm.L2);
    if (!clamp_cosine(c_gamma, s.relaxed)) return SampleResult::kFailed;
    const float gamma = std::acos(c_gamma);
    const float q4_a = arm.phi1 + arm.phi2 - gamma;
    const float q4_b = arm.phi1 + arm.phi2 + gamma - kTwoPi;
    if (s.search && !(q4_b >= s.q4_min && q4_b <= s.q4_max) && !(q4_a >= s.q4_min && q4_a <= s.q4_max))
        return SampleResult::kSkipped;

    // In the arm plane, with e the upper-arm axis (joint 3) and m = x3, the elbow
    // at joint 4 = q puts the wrist at w = P e + Q m and the forearm axis at
    // u = cos q e - sin q m. Joint 6 fixes u, so e and m follow from u and w.
    float z6[3];
    array_cross(x6, mz7, z6);
    const float pa = dot3(x6, w), pb = dot3(mz7, w);
    const float theta_w = std::atan2(pb, pa);
    const float r_w = std::sqrt(pa * pa + pb * pb);
    const float q4_of_pair[2] = {q4_b, q4_a};
    float kappa[4], P[2], Q[2], det[2];
    bool pair_ok[2];
    for (int b = 0; b < 2; ++b) {
        const float s4 = std::sin(q4_of_pair[b]), c4 = std::cos(q4_of_pair[b]);
        P[b] = arm.d3 + arm.a4 * s4 + arm.d5 * c4;
        Q[b] = arm.a3 + arm.a4 * c4 - arm.d5 * s4;
        det[b] = c4 * Q[b] + s4 * P[b];
        pair_ok[b] = joint6_pair((c4 * P[b] - s4 * Q[b]) / r_w, theta_w, kappa[2 * b], kappa[2 * b + 1]);
    }
    if (!pair_ok[0] && !pair_ok[1] && !s.relaxed) return SampleResult::kFailed;

    bool any_valid = false;
    for (int k = 0; k < 4; ++k) {
        const int b = k / 2;  // candidates 1-4: elbow q4_b, 5-8: q4_a
        const float q4 = q4_of_pair[b], s4 = std::sin(q4), c4 = std::cos(q4);
        const float ck = std::cos(kappa[k]), sk = std::sin(kappa[k]);
        float u[3], e[3], m[3], g[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = sk * x6[i] - ck * z7[i];
            e[i] = (Q[b] * u[i] + s4 * w[i]) / det[b];
            m[i] = (-P[b] * u[i] + c4 * w[i]) / det[b];
        }
        const float ne = norm3(e);
        const float ratio = std::fabs(e[2]) / ne;
        bool valid = pair_ok[b];
        float q1[2], q2[2];
        if (ratio < 1.0f) {
            q1[0] = std::atan2(e[1], e[0]);
            q1[1] = q1[0] < 0.0f ? q1[0] + kPi : q1[0] - kPi;
            q2[0] = std::acos(e[2] / ne);
        } else if (static_cast<double>(ratio) <= 1.001) {
            q1[0] = q1[1] = s.r1;
            q2[0] = std::acos(e[2] < 0.0f ? -1.0f : 1.0f);
        } else {
            q1[0] = q1[1] = q2[0] = 0.0f;
            valid = false;
        }
        q2[1] = -q2[0];
        any_valid = any_valid || valid;

        for (int i = 0; i < 3; ++i) g[i] = arm.d3 * e[i] / ne + arm.a3 * m[i] - w[i] + arm.d5 * u[i];
        const float q5 = -std::atan2(-dot3(z6, g), (ck * x6[0] + sk * z7[0]) * g[0] + (ck * x6[1] + sk * z7[1]) * g[1] +
                                                       (ck * x6[2] + sk * z7[2]) * g[2]);
        for (int side = 0; side < 2; ++side) {
            Mor5Candidate& c = out[2 * k + side];
            float j1 = q1[side];
            const float j2 = q2[side];
            // Straight shoulder: joints 1 and 3 turn about the same axis, so the
            // turn is shared evenly around their reference values.
            if (std::fabs(static_cast<double>(j2)) < 0.0001) j1 = s.r1 + (std::atan2(m[1], m[0]) - s.r1 - s.r3) * 0.5f;
            const float c1 = std::cos(j1), s1 = std::sin(j1), c2 = std::cos(j2), s2 = std::sin(j2);
            c.q[0] = j1;
            c.q[1] = j2;
            c.q[2] = std::atan2(c1 * m[1] - s1 * m[0], c1 * c2 * m[0] + s1 * c2 * m[1] - s2 * m[2]);
            c.q[3] = q4;
            c.q[4] = q5;
            c.q[5] = kappa[k];
            c.q[6] = t;
            c.valid = valid;
        }
    }
    if (!any_valid && !s.relaxed) return SampleResult::kFailed;
    return SampleResult::kFormed;
}

}  // namespace nq::ik7
