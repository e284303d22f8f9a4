// Closed-form inverse kinematics of the second 28 form (robot type 4, a
// lateral shoulder offset d2): joint 1 from the offset circle, cosine law on
// joint 2, acos wrist; at a straight wrist joints 4 and 6 share the wrist
// angle evenly around their references. Single precision.
#include <cmath>

#include "kinematics/ik/ik6_common.h"

namespace nq {
namespace {

using namespace ik6;

constexpr float kSnap = 1e-6f;

struct Solution {
    float th[6];
    bool valid = false;
};

struct Arm {
    float s1, c1, s23, c23;
};

// The two wrist solutions (+theta5, -theta5) for cos(theta5) = a. A
// straight wrist (a = +-1) gets joints 4 and 6 later, from the references.
void wrist_pair(const Arm& arm, const Matrix& f, float a, bool straight, Solution out[2]) {
    const auto& r = f.data;
    const float th5 = std::acos(a);
    if (!straight) {
        const float m = arm.c1 * r[0][2] + arm.s1 * r[1][2];
        const float jy = arm.c1 * r[1][2] - arm.s1 * r[0][2];
        const float jx = arm.c23 * m - arm.s23 * r[2][2];
        const float zx = arm.c1 * arm.s23, zy = arm.s1 * arm.s23, zz = arm.c23;
        const float fx = -(zx * r[0][0] + zy * r[1][0] + zz * r[2][0]);
        const float fy = -(zx * r[0][1] + zy * r[1][1] + zz * r[2][1]);
        out[0].th[3] = std::atan2(jy, jx);
        out[0].th[5] = std::atan2(-fy, fx);
        out[1].th[3] = std::atan2(-jy, -jx);
        out[1].th[5] = std::atan2(fy, -fx);
    }
    out[0].th[4] = th5;
    out[1].th[4] = -th5;
    out[0].valid = out[1].valid = true;
}

}  // namespace

int ik_nqk28_3(const KinModel& m, const float* q_ref, float* q_out, const Matrix& target) {
    const float d1 = m.d[0], d2 = m.d[1], d4 = m.d[3], d6 = m.d[5], a2 = m.a[1], a3 = m.a[2], a4 = m.a[3];
    const Limits lim = widened_limits(m, 0.0087);
    const float tw = full_turns(q_ref[5]);
    float r[6];
    for (int i = 0; i < 5; ++i) r[i] = q_ref[i] + m.offset[i];
    r[5] = (q_ref[5] - tw) + m.offset[5];

    const Matrix f = ik_flange_target(m, target);
    const auto& R = f.data;
    const float wx = R[0][3] - d6 * R[0][2], wy = R[1][3] - d6 * R[1][2], wz = R[2][3] - d6 * R[2][2];
    const float rho2 = wx * wx + wy * wy - d2 * d2;
    if (rho2 < 0.0f) return -1;
    const float gamma = std::atan2(-wx, wy), beta = std::atan2(std::sqrt(rho2), d2);
    const float t1[2] = {gamma + beta, gamma - beta};

    // Solutions 0-3 belong to the first joint-1 value, 4-7 to the second;
    // alt holds the regular-formula pair where the wrist was snapped straight.
    Solution sol[8], alt[8];
    const float d4a4 = a4 * a4 + d4 * d4;
    for (int a = 0; a < 2; ++a) {
        const float s1 = std::sin(t1[a]), c1 = std::cos(t1[a]);
        const float zp = wz - d1, t = c1 * wx + s1 * wy - a2;
        const float x2 = t * t + zp * zp;
        const float k = (a3 * a3 + x2 - d4a4) / (2 * a3);
        if (x2 - k * k < 0.0f) continue;
        const float g = std::atan2(-zp, t), lambda = std::atan2(std::sqrt(x2 - k * k), k);
        for (int e = 0; e < 2; ++e) {
            const float th2 = e == 0 ? g + lambda : g - lambda;
            const float ee = t - a3 * std::cos(th2), hh = a3 * std::sin(th2) + zp;
            const float S = d4 * ee - a4 * hh, C = d4 * hh + a4 * ee;
            // cos and sin of theta2 + theta3 = atan2(S, C) as computed: near
            // a stretched elbow S^2 + C^2 drifts from (a4^2 + d4^2)^2, and
            // dividing by the latter would push a straight wrist's cosine
            // far past 1.
            const float sc = std::hypot(S, C);
            const Arm arm{s1, c1, S / sc, C / sc};
            const float cos5 = arm.c23 * R[2][2] + arm.s23 * (c1 * R[0][2] + s1 * R[1][2]);
            // Rounding can push a straight wrist's cosine past 1 on either side.
            const bool straight = std::fabs(std::fabs(cos5) - 1.0f) < kSnap;
            if (!straight && !(std::fabs(cos5) < 1.0f)) continue;
            Solution* pair = &sol[4 * a + 2 * e];
            wrist_pair(arm, f, straight ? std::copysign(1.0f, cos5) : cos5, straight, pair);
            if (straight && std::fabs(cos5) < 1.0f) wrist_pair(arm, f, cos5, false, &alt[4 * a + 2 * e]);
            for (int i = 0; i < 2; ++i) {
                pair[i].th[0] = alt[4 * a + 2 * e + i].th[0] = t1[a];
                pair[i].th[1] = alt[4 * a + 2 * e + i].th[1] = th2;
                pair[i].th[2] = alt[4 * a + 2 * e + i].th[2] = std::atan2(S, C) - th2;
                if (straight) split_straight_wrist(m, f, r[3], r[5], pair[i].th);
            }
        }
    }

    // Each joint into the limits, then toward the reference; cost as squares.
    auto settle = [&](Solution& s) {
        float sum = 0.0f;
        for (int i = 0; i < 6; ++i) {
            s.th[i] = move_toward(wrap_into(s.th[i], lim.lo[i], lim.hi[i]), r[i]);
            const float d = s.th[i] - r[i];
            sum += i < 3 ? d * (2.4f * d) : d * d;
        }
        return sum;
    };
    const Matrix& flange = f;
    auto finish = [&](const Solution& s) {
        float out[6];
        for (int i = 0; i < 6; ++i) {
            const float v = i == 5 ? s.th[i] + tw : s.th[i];
            out[i] = wrap_into(v, lim.lo[i], lim.hi[i]) - m.offset[i];
            if (!inside(out[i], lim.lo[i] - m.offset[i], lim.hi[i] - m.offset[i])) return Fit::outside_limits;
        }
        if (!ik_reaches(m, out, flange)) return Fit::misses_target;
        for (int i = 0; i < 6; ++i) q_out[i] = out[i];
        return Fit::ok;
    };

    double cost[8];
    bool counted[8];
    for (int i = 0; i < 8; ++i) {
        counted[i] = sol[i].valid;
        if (sol[i].valid) cost[i] = settle(sol[i]);
        if (alt[i].valid) settle(alt[i]);
    }
    // A wrist snapped straight may hide a small joint 5 that the regular
    // formulas still resolve exactly: they go first, the snapped form second.
    return pick_nearest(cost, counted, 8, q_out, [&](int i) {
        if (alt[i].valid && finish(alt[i]) == Fit::ok) return Fit::ok;
        return finish(sol[i]);
    });
}

}  // namespace nq

int inverse_kinematics_nqk28_3(const float* q_ref, float* q_out, Matrix target) {
    if (q_ref == nullptr || q_out == nullptr) return -1;
    return nq::ik_nqk28_3(nq::kin_snapshot(), q_ref, q_out, target);
}
