// Closed-form inverse kinematics of the NQ41 (robot type 0): two shoulder
// values, two elbows, two wrist flips; the nearest in-limit answer that
// reaches the target. Single precision throughout.
#include <cmath>

#include "kinematics/ik/ik6_spherical.h"

namespace nq {
namespace {

using namespace ik6;

// theta4 + theta6 = phi at a straight wrist; theta4 - theta6 keeps the
// reference's difference (the split nearest the reference).
void resplit_nq41(const WristProblem& p, float th[6]) {
    // With references 0.2 and 0.4 for joints 4 and 6 and phi = 1.0, the split is 0.4 and 0.6: the
    // sum is phi and each joint moved by 0.2.
    const float s1 = std::sin(th[0]), c1 = std::cos(th[0]);
    const auto& r = p.w.data;
    const float phi = near_turn(std::atan2(s1 * r[0][0] - c1 * r[1][0], s1 * r[0][1] - c1 * r[1][1]), p.q[3] + p.q[5]);
    th[3] = (p.q[3] + phi - p.q[5]) * 0.5f;
    th[5] = (phi - p.q[3] + p.q[5]) * 0.5f;
}

}  // namespace

int ik_nq4(const KinModel& m, const float* q_ref, float* q_out, const Matrix& target) {
    const WristProblem p = make_wrist_problem(m, q_ref, target, resplit_nq41);
    const float d4 = m.d[3], a3 = m.a[2];
    const auto& r = p.w.data;
    const float px = r[0][3], py = r[1][3], pz = r[2][3];
    const Limits& lim = p.lim;

    float t1[2];
    shoulder_angles(p, t1);

    // Elbow per shoulder value, both roots.
    float reach[2], t3[2][2];
    // False where the wrist centre is out of reach for that shoulder value.
    bool elbow[2];
    for (int a = 0; a < 2; ++a) {
        // Signed: positive for the shoulder value facing the wrist centre, negative for the one
        // turned half a turn away.
        reach[a] = px * std::cos(t1[a]) + py * std::sin(t1[a]);
        // Law of cosines solved for sin(theta3): reach^2 + pz^2 = a3^2 + d4^2 +
        // 2*a3*d4*sin(theta3). With a3 = d4 = reach = pz = 1, k = 0 and the roots are 0 and pi.
        float k = (reach[a] * reach[a] + pz * pz - d4 * d4 - a3 * a3) / (2 * d4 * a3);
        float h;
        // An excess below 0.0002 counts as the fully stretched arm, where both roots coincide.
        if (k > 1.0f && k < 1.0002f) {
            k = 1.0f;
            h = 0.0f;
        } else {
            h = std::sqrt(1.0f - k * k);
        }
        // With k^2 above 1, h and both roots are NaN. A NaN k gets past this test, but inside()
        // then turns its theta3 away.
        elbow[a] = !(1.0f - k * k < 0.0f);
        t3[a][0] = wrap_into(std::atan2(k, h), lim.lo[2], lim.hi[2]);
        t3[a][1] = wrap_into(std::atan2(k, -h), lim.lo[2], lim.hi[2]);
    }

    float cand[8][6];
    double cost[8];
    bool counted[8] = {};
    // Advances in the loop header, so a continue leaves its two slots uncounted and later
    // candidates keep their places: root 1 with shoulder 0 starts at slot 4.
    int n = 0;
    for (int root = 0; root < 2; ++root)
        for (int a = 0; a < 2; ++a, n += 2) {
            const float th1 = t1[a], th3 = t3[a][root];
            if (!elbow[a] || !inside(th1, lim.lo[0], lim.hi[0]) || !inside(th3, lim.lo[2], lim.hi[2])) continue;
            const float s3 = std::sin(th3), c3 = std::cos(th3);
            const float nrm = std::sqrt((a3 * s3 + d4) * (a3 * s3 + d4) + (a3 * c3) * (a3 * c3));
            // theta2 + theta3: the direction to the wrist centre plus the angle set by the bent
            // elbow. It may lie a turn off, so only its sine and cosine are used, and theta2 is
            // wrapped after the subtraction.
            const float th23 = std::atan2(pz / nrm, reach[a] / nrm) + std::atan2(d4 + a3 * s3, a3 * c3);
            const float th2 = wrap_into(th23 - th3, lim.lo[1], lim.hi[1]);
            if (!inside(th2, lim.lo[1], lim.hi[1])) continue;
            const float s1 = std::sin(th1), c1 = std::cos(th1), s23 = std::sin(th23), c23 = std::cos(th23);
            const float e = c1 * c23 * r[0][2] + s1 * c23 * r[1][2] + s23 * r[2][2];
            const float f = s1 * r[0][2] - c1 * r[1][2];
            const float pp = -c1 * s23 * r[0][0] - s1 * s23 * r[1][0] + c23 * r[2][0];
            const float qq = c1 * s23 * r[0][1] + s1 * s23 * r[1][1] - c23 * r[2][1];
            const float s = c1 * s23 * r[0][2] + s1 * s23 * r[1][2] - c23 * r[2][2];
            // Negating both atan2 arguments gives the half-turn flip. Theta5, computed below from
            // the flipped theta4 with the same s, changes sign to match.
            const float th4[2] = {std::atan2(f, e), std::atan2(-f, -e)};
            const float th6[2] = {std::atan2(qq, pp), std::atan2(-qq, -pp)};
            for (int flip = 0; flip < 2; ++flip) {
                const float s4 = std::sin(th4[flip]), c4 = std::cos(th4[flip]);
                float* c = cand[n + flip];
                c[0] = th1, c[1] = th2, c[2] = th3, c[3] = th4[flip];
                c[4] = std::atan2(
                    (c1 * c23 * c4 + s1 * s4) * r[0][2] + (s1 * c23 * c4 - c1 * s4) * r[1][2] + s23 * c4 * r[2][2], s);
                // Brought near the reference first, so the cost doesn't charge joint 6 for a
                // needless turn.
                c[5] = move_toward(th6[flip], p.q[5]);
                // Skipped slots leave cost unset; pick_nearest tests counted before it reads cost.
                counted[n + flip] = count_candidate(p, c, cost[n + flip]);
            }
        }
    return pick_wrist_answer(p, cand, cost, counted, q_out);
}

}  // namespace nq

int inverse_kinematics_nq4(const float* q_ref, float* q_out, Matrix target) {
    // The same -1 that ik_nq4 returns when no candidate counts or those inside the limits miss the
    // target.
    if (q_ref == nullptr || q_out == nullptr) return -1;
    return nq::ik_nq4(nq::kin_snapshot(), q_ref, q_out, target);
}
