#include "kinematics/ik7/mor5_closed_form.h"

#include <cmath>

#include "kinematics/ik7/ik7_deps.h"

namespace nq::ik7 {

namespace {

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float norm3(const float* a) { return std::sqrt(dot3(a, a)); }
float sgn(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// A cosine pushed past +-1 becomes +-1 when the excess is rounding (or relaxed);
// a real excess means the sample has no triangle.
bool clamp_cosine(float& x, bool relaxed) {
    const float ax = std::fabs(x);
    if (ax > 1.0f) {
        if (std::fabs(static_cast<double>(ax) - 1.0) < 0.001 || relaxed) {
            x = sgn(x);
            return true;
        }
        return false;
    }
    if (ax >= 0.99999f) x = sgn(x);
    return !std::isnan(x);
}

// Joint-6 pair of a forearm triangle; false when its sine is out of reach.
bool joint6_pair(float s, float theta_w, float& k1, float& k2) {
    if (!(std::fabs(static_cast<double>(s)) < 1.001)) {
        k1 = k2 = 0.0f;
        return false;
    }
    if (std::fabs(s) >= 0.99999f) s = sgn(s);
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
    const float q4A = arm.phi1 + arm.phi2 - gamma;
    const float q4B = arm.phi1 + arm.phi2 + gamma - kTwoPi;
    const bool sigma_plus = gamma <= arm.phi1 + arm.phi2;
    if (s.search && !(q4B >= s.q4_min && q4B <= s.q4_max) && !(q4A >= s.q4_min && q4A <= s.q4_max))
        return SampleResult::kSkipped;

    float c_delta = (D * D + arm.L2 * arm.L2 - arm.L1 * arm.L1) / (2.0f * D * arm.L2);
    if (!clamp_cosine(c_delta, s.relaxed)) return SampleResult::kFailed;
    const float delta = std::acos(c_delta);

    const float hp2 = kHalfPi - arm.phi2;
    const float beta1 = hp2 + delta;
    const float beta2 = sigma_plus ? delta - hp2 : hp2 - delta;
    const float alpha1 = (kPi - delta - gamma) + (kHalfPi - arm.phi1);
    const float alpha2 = sigma_plus ? (kHalfPi + arm.phi1) - delta - gamma : gamma + delta - arm.phi1 - kHalfPi;
    const float len1 = D * std::sin(alpha1) / std::sin(kPi - alpha1 - beta1);
    const float len2 = D * std::sin(alpha2) / std::sin(kPi - alpha2 - beta2);

    float z6[3];
    array_cross(x6, mz7, z6);
    const float pa = dot3(x6, w), pb = dot3(mz7, w);
    const float theta_w = std::atan2(pb, pa);
    const float r_w = std::sqrt(pa * pa + pb * pb);
    float kappa[4];
    const bool pair_a = joint6_pair(std::cos(beta1) * D / r_w, theta_w, kappa[0], kappa[1]);
    const bool pair_b = joint6_pair(std::cos(beta2) * D / r_w, theta_w, kappa[2], kappa[3]);
    if (!pair_a && !pair_b && !s.relaxed) return SampleResult::kFailed;

    bool any_valid = false;
    for (int k = 0; k < 4; ++k) {
        const bool elbow_a = k >= 2;  // candidates 5-8: elbow value q4A
        const float ck = std::cos(kappa[k]), sk = std::sin(kappa[k]);
        float u[3], e[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = sk * x6[i] - ck * z7[i];
            e[i] = w[i] - (elbow_a ? len2 : len1) * u[i];
        }
        const float ne = norm3(e);
        const float ratio = std::fabs(e[2]) / ne;
        bool valid = elbow_a ? pair_b : pair_a;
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

        float e_hat[3], n[3], m[3], g[3];
        for (int i = 0; i < 3; ++i) e_hat[i] = e[i] / ne;
        const float mw[3] = {-w[0], -w[1], -w[2]};
        array_cross(mw, e, n);
        if (elbow_a && q4A > 0.08352775f)
            for (float& v : n) v = -v;
        const float nn = norm3(n);
        for (float& v : n) v /= nn;
        for (int flip = 0; flip < 2; ++flip) {
            if (flip == 1)
                for (float& v : n) v = -v;
            array_cross(n, e_hat, m);
            for (int i = 0; i < 3; ++i) g[i] = arm.d3 * e_hat[i] + arm.a3 * m[i] - w[i] + arm.d5 * u[i];
            const float q5 = -std::atan2(-dot3(z6, g), (ck * x6[0] + sk * z7[0]) * g[0] +
                                                           (ck * x6[1] + sk * z7[1]) * g[1] +
                                                           (ck * x6[2] + sk * z7[2]) * g[2]);
            for (int side = 0; side < 2; ++side) {
                Mor5Candidate& c = out[8 * flip + 2 * k + side];
                float j1 = q1[side];
                const float j2 = q2[side];
                // Straight shoulder: joints 1 and 3 turn about the same axis, so the
                // turn is shared evenly around their reference values.
                if (std::fabs(static_cast<double>(j2)) < 0.0001)
                    j1 = s.r1 + (std::atan2(m[1], m[0]) - s.r1 - s.r3) * 0.5f;
                const float c1 = std::cos(j1), s1 = std::sin(j1), c2 = std::cos(j2), s2 = std::sin(j2);
                c.q[0] = j1;
                c.q[1] = j2;
                c.q[2] = std::atan2(c1 * m[1] - s1 * m[0], c1 * c2 * m[0] + s1 * c2 * m[1] - s2 * m[2]);
                c.q[3] = elbow_a ? q4A : q4B;
                c.q[4] = q5;
                c.q[5] = kappa[k];
                c.q[6] = t;
                c.valid = valid;
            }
        }
    }
    if (!any_valid && !s.relaxed) return SampleResult::kFailed;
    return SampleResult::kFormed;
}

}  // namespace nq::ik7
