// Closed-form inverse kinematics of the 28 model (robot type 3): wrist
// centre from the shoulder, cosine law on joint 3, two wrist families; the
// nearest in-limit answer that reaches the target. Single precision.
#include <cmath>

#include "kinematics/ik/ik6_spherical.h"

namespace nq {
namespace {

using namespace ik6;

// At a straight wrist this model's joints satisfy theta6 - theta4 = omega;
// the sum is kept at the references' sum, the split nearest the reference.
void resplit_nqk28_2(const WristProblem& p, float th[6]) {
    const float s1 = std::sin(th[0]), c1 = std::cos(th[0]);
    const auto& w = p.w.data;
    const float omega =
        near_turn(std::atan2(s1 * w[0][0] - c1 * w[1][0], s1 * w[0][1] - c1 * w[1][1]), p.q[5] - p.q[3]);
    const float sum = p.q[3] + p.q[5];
    // Half sum and half difference meet both conditions at once: references 0.2 and 0.6 with omega
    // 0.5 give 0.15 and 0.65, which still add to 0.8 and differ by 0.5.
    th[3] = (sum - omega) * 0.5f;
    th[5] = (sum + omega) * 0.5f;
}

}  // namespace

int ik_nqk28_2(const KinModel& m, const float* q_ref, float* q_out, const Matrix& target) {
    const WristProblem p = make_wrist_problem(m, q_ref, target, resplit_nqk28_2);
    const float d4 = m.d[3], a2 = m.a[1], a3 = m.a[2], a4 = m.a[3];
    const auto& w = p.w.data;
    const float x = w[0][3], y = w[1][3], z = w[2][3];
    const Limits& lim = p.lim;

    float t1[2];
    shoulder_angles(p, t1);

    // Joint 3 solves a4 * cos(th3) + d4 * sin(th3) = k; phi folds the two lengths into one angle,
    // and the sign of root selects the elbow branch.
    const float phi = std::atan2(a4, -d4);
    float rho[2], t3[2][2];
    for (int a = 0; a < 2; ++a) {
        rho[a] = std::cos(t1[a]) * x + std::sin(t1[a]) * y - a2;
        float k = (rho[a] * rho[a] + z * z - a3 * a3 - a4 * a4 - d4 * d4) / (2 * a3);
        if (k > 1.0f && k < 1.0002f) k = 1.0f;
        const float root = std::sqrt(a4 * a4 + d4 * d4 - k * k);  // NaN out of reach: fails every range test
        t3[a][0] = wrap_into(phi - std::atan2(k, root), lim.lo[2], lim.hi[2]);
        t3[a][1] = wrap_into(phi - std::atan2(k, -root), lim.lo[2], lim.hi[2]);
    }

    float cand[8][6];
    double cost[8];
    // Slots skipped below never get a cost, so their flags must start out false.
    bool counted[8] = {};
    int n = 0;
    // The step of n sits in the loop header, so a continue still uses up its two slots: root 1
    // with a 0 always fills 4 and 5.
    for (int root = 0; root < 2; ++root)
        for (int a = 0; a < 2; ++a, n += 2) {
            const float th1 = t1[a], th3 = t3[a][root];
            if (!inside(th1, lim.lo[0], lim.hi[0]) || !inside(th3, lim.lo[2], lim.hi[2])) continue;
            // psi is theta2 + theta3: the direction to the wrist centre minus the wrist's angle
            // within the bent arm. Joint 2 follows by subtraction and adds no further branch.
            const float psi = std::atan2(rho[a], z) - std::atan2(a3 * std::cos(th3) + a4, a3 * std::sin(th3) + d4);
            const float th2 = wrap_into(psi - th3, lim.lo[1], lim.hi[1]);
            if (!inside(th2, lim.lo[1], lim.hi[1])) continue;
            const float s1 = std::sin(th1), c1 = std::cos(th1), sp = std::sin(psi), cp = std::cos(psi);
            // u, v and -c5 are the third column of w along three perpendicular axes fixed by
            // joints 1 to 3, so u and v both vanish at a straight wrist.
            const float u = s1 * w[0][2] - c1 * w[1][2];
            const float v = sp * w[2][2] - cp * (c1 * w[0][2] + s1 * w[1][2]);
            const float zx = c1 * sp, zy = s1 * sp, zz = cp;
            const float c5 = -(zx * w[0][2] + zy * w[1][2] + zz * w[2][2]);
            const float ex = -(zx * w[0][0] + zy * w[1][0] + zz * w[2][0]);
            const float ey = zx * w[0][1] + zy * w[1][1] + zz * w[2][1];
            const float th4[2] = {std::atan2(u, v), std::atan2(-u, -v)};
            const float th6[2] = {std::atan2(ey, ex), std::atan2(-ey, -ex)};
            for (int flip = 0; flip < 2; ++flip) {
                float* c = cand[n + flip];
                c[0] = th1, c[1] = th2, c[2] = th3, c[3] = th4[flip];
                // The first argument is the sine of joint 5, positive for flip 0 and negative for
                // flip 1: u = 0.3, v = 0.4 gives +0.5 and -0.5. The same flip must index th4 and
                // th6, or the three angles describe different wrists.
                c[4] = move_toward(std::atan2(std::cos(th4[flip]) * v + std::sin(th4[flip]) * u, c5), p.q[4]);
                c[5] = move_toward(th6[flip], p.q[5]);
                counted[n + flip] = count_candidate(p, c, cost[n + flip]);
            }
        }
    return pick_wrist_answer(p, cand, cost, counted, q_out);
}

}  // namespace nq

int inverse_kinematics_nqk28_2(const float* q_ref, float* q_out, Matrix target) {
    // This -1 equals kIkNoSolution, so callers cannot tell a null array from an unreachable pose.
    if (q_ref == nullptr || q_out == nullptr) return -1;
    return nq::ik_nqk28_2(nq::kin_snapshot(), q_ref, q_out, target);
}
