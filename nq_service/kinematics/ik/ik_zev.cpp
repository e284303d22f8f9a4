// Closed-form inverse kinematics of the ZEV family (robot types 5, 6, 8):
// joints 2 to 4 are parallel, d4 is a shoulder offset across the joint-1
// axis. Eight analytic solutions in double precision, each joint moved by
// whole turns to the value nearest the reference, the cheapest in-limit
// solution that reaches the target wins.
#include <cmath>

#include "kinematics/ik/ik6_common.h"

namespace nq {
namespace {

using namespace ik6;

constexpr double kWeights[6] = {2.4, 2.4, 2.4, 1.0, 1.0, 1.0};
constexpr double kOneDegree = 0.017453292519943;
constexpr double kHalfDegree = 0.008726646259972;
constexpr double kSingularWrist = 0.034906585039887;  // 2 degrees

double sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

struct ZevGeometry {
    double r[3][3];
    double wx, wy, wz;
    double d1, d5, a2, a3, a4, a5;
};

struct Solution {
    double th[6];
    bool formed = false;  // joint 3 is a number
};

// Joints 2, 3 and 4 for given joints 1, 5 and 6: both elbow roots,
// the positive one first.
void arm_pair(const ZevGeometry& g, double th1, double th5, double th6, Solution out[2]) {
    const auto& r = g.r;
    const double s1 = std::sin(th1), c1 = std::cos(th1), s5 = std::sin(th5), c5 = std::cos(th5);
    const double s6 = std::sin(th6), c6 = std::cos(th6);
    const double u = c6 * r[2][1] + s6 * r[2][0];
    const double v = c5 * (c6 * r[2][0] - s6 * r[2][1]) - s5 * r[2][2];
    const double th234 = std::fabs(u) >= 1e-6 ? std::atan2(-v, -u) : std::asin(-sgn(v));
    const double x = c1 * g.wx + s1 * g.wy - g.a2 + g.a5 * u + g.d5 * v;
    const double z = g.wz - g.d1 + g.d5 * u - g.a5 * v;
    double k = (x * x + z * z - g.a3 * g.a3 - g.a4 * g.a4) / (2 * g.a3 * g.a4);
    if (k > 1 && std::fabs(k - 1) < 0.01) k = 1;
    if (k < -1 && std::fabs(k + 1) < 0.01) k = -1;
    for (int e = 0; e < 2; ++e) {
        const double th3 = e == 0 ? std::acos(k) : -std::acos(k);
        const double s3 = std::sin(th3), c3 = std::cos(th3);
        const double n = x * s3 * g.a4 + z * (g.a3 + g.a4 * c3);
        const double m = (g.a3 + g.a4 * c3) * x - s3 * g.a4 * z;
        const double th2 = std::fabs(m) >= 1e-7 ? std::atan2(-n, m) : std::asin(-sgn(n));
        Solution& s = out[e];
        s.th[0] = th1, s.th[1] = th2, s.th[2] = th3, s.th[3] = th234 - th2 - th3, s.th[4] = th5, s.th[5] = th6;
        s.formed = !std::isnan(th3);
    }
}

}  // namespace

int ik_zev4(const KinModel& m, const float* q_ref, float* q_out, const Matrix& target) {
    double off[6], q[6], lo[6], hi[6];
    const float turns6 = full_turns(q_ref[5]);
    for (int i = 0; i < 6; ++i) {
        off[i] = m.offset[i];
        const double ref = i == 5 ? static_cast<double>(q_ref[5]) - static_cast<double>(turns6) : q_ref[i];
        q[i] = ref + off[i];
        lo[i] = m.modeling_lower(i);
        hi[i] = m.modeling_upper(i);
    }

    const Matrix f = ik_flange_target(m, target);
    ZevGeometry g{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g.r[i][j] = f.data[i][j];
    const double d4 = m.d[3], d6 = m.d[5];
    g.d1 = m.d[0], g.d5 = m.d[4], g.a2 = m.a[1], g.a3 = m.a[2], g.a4 = m.a[3], g.a5 = m.a[4];
    g.wx = f.data[0][3] - d6 * g.r[0][2];
    g.wy = f.data[1][3] - d6 * g.r[1][2];
    g.wz = f.data[2][3] - d6 * g.r[2][2];

    // The wrist point must lie outside the shoulder-offset cylinder.
    const double disc = g.wx * g.wx + g.wy * g.wy - d4 * d4;
    if (disc <= -1e-7) return -1;
    const double rho = disc >= 1e-7 ? std::sqrt(disc) : (std::fabs(disc) > 1e-12 ? std::sqrt(std::fabs(disc)) : 0.0);
    const double base = std::atan2(-g.wx, g.wy), spread = std::atan2(rho, d4);
    const double t1[2] = {base + spread, base - spread};

    // Order: joint 1 slowest, then joint 5, then joint 3. alt holds, for a
    // wrist treated as singular, the solution with joint 6 from the target.
    Solution sol[8], alt[8];
    const auto& r = g.r;
    for (int a = 0; a < 2; ++a) {
        const double s1 = std::sin(t1[a]), c1 = std::cos(t1[a]);
        double c5 = c1 * r[1][2] - s1 * r[0][2];
        if (std::fabs(c5) > 1 && std::fabs(c5) - 1 < 3e-7) c5 = sgn(c5);  // rounding past +-1
        const double y6 = c1 * r[1][1] - s1 * r[0][1], x6 = c1 * r[1][0] - s1 * r[0][0];
        for (int b = 0; b < 2; ++b) {
            const double th5 = b == 0 ? std::acos(c5) : -std::acos(c5);
            const double s5 = std::sin(th5);
            const double th6_target = std::atan2(-sgn(s5) * y6, sgn(s5) * x6);
            const bool singular = std::fabs(th5) < kSingularWrist;
            Solution* pair = &sol[4 * a + 2 * b];
            arm_pair(g, t1[a], th5, singular ? q[5] : th6_target, pair);
            if (!singular) continue;
            // Joint 6 at the reference moves joint 5's origin by d5 about the
            // wrist; at a stretched elbow that can leave the arm's reach, and
            // the wrist is only near-singular anyway: joint 6 from the target
            // then takes the place of the reference.
            if (!pair[0].formed && !pair[1].formed)
                arm_pair(g, t1[a], th5, th6_target, pair);
            else if (s5 != 0.0)
                arm_pair(g, t1[a], th5, th6_target, &alt[4 * a + 2 * b]);
        }
    }
    bool any_formed = false;
    for (const Solution& s : sol) any_formed = any_formed || s.formed;
    if (!any_formed) return -1;

    // Whole-turn equivalents nearest the reference within the limits (1
    // degree of slack); a joint with none leaves the solution out.
    auto score = [&](Solution& s, bool& inside_all) {
        double cost = 0;
        inside_all = s.formed;
        for (int j = 0; j < 6; ++j) {
            const double tol = kOneDegree;
            const double dist = find_nearest_joint(&q[j], &s.th[j], &tol, lo[j], hi[j]);
            inside_all = inside_all && dist < 1e6;
            cost += dist * kWeights[j];
        }
        return cost;
    };
    const Matrix& flange = f;
    auto finish = [&](const Solution& s) {
        float out[6];
        for (int j = 0; j < 6; ++j) {
            out[j] = static_cast<float>(s.th[j] - off[j]);
            const double low = static_cast<float>(m.modeling_lower(j) - m.offset[j]) - kHalfDegree;
            const double high = static_cast<float>(m.modeling_upper(j) - m.offset[j]) + kHalfDegree;
            // The reference's full turns come back to joint 6. When that, or
            // the turn scoring chose within its degree past a limit, lies
            // outside, the turn that fits is the same solution.
            if (j == 5) out[j] += turns6;
            if (out[j] > high && inside<double>(out[j] - kTwoPi, low, high))
                out[j] -= kTwoPi;
            else if (out[j] < low && inside<double>(out[j] + kTwoPi, low, high))
                out[j] += kTwoPi;
            if (!inside<double>(out[j], low, high)) return Fit::outside_limits;
        }
        if (!ik_reaches(m, out, flange)) return Fit::misses_target;
        for (int j = 0; j < 6; ++j) q_out[j] = out[j];
        return Fit::ok;
    };

    double cost[8];
    bool counted[8];
    for (int i = 0; i < 8; ++i) cost[i] = score(sol[i], counted[i]);
    return pick_nearest(cost, counted, 8, q_out, [&](int i) {
        const Fit fit = finish(sol[i]);
        if (fit != Fit::misses_target || !alt[i].formed) return fit;
        bool alt_inside = false;
        score(alt[i], alt_inside);
        return alt_inside && finish(alt[i]) == Fit::ok ? Fit::ok : fit;
    });
}

}  // namespace nq

int inverse_kinematics_zev4(const float* q_ref, float* q_out, Matrix target) {
    if (q_ref == nullptr || q_out == nullptr) return -1;
    return nq::ik_zev4(nq::kin_snapshot(), q_ref, q_out, target);
}
