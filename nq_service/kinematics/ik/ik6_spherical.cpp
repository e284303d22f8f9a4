// Reference, wrist frame, cost and output shared by the NQ41 and first 28 solvers.
#include "kinematics/ik/ik6_spherical.h"

namespace nq::ik6 {
namespace {

constexpr float kStraightWrist = 0.087f;

// Joint 6 near the reference, offsets removed, full turns restored; then the
// limit test and the forward-kinematics check.
Fit finish(const WristProblem& p, const float th_in[6], float* q_out) {
    float out[6];
    const float th6 = move_toward(th_in[5], p.q[5]);
    for (int i = 0; i < 5; ++i) out[i] = th_in[i] - p.m.offset[i];
    out[5] = th6 + p.turns6 - p.m.offset[5];
    // Joint 6 turns more than once: a turn back inside its limits is the
    // same solution, nearer than any other that fits.
    const float lo6 = p.lim.lo[5] - p.m.offset[5], hi6 = p.lim.hi[5] - p.m.offset[5];
    if (out[5] > hi6)
        out[5] -= kTwoPi;
    else if (out[5] < lo6)
        out[5] += kTwoPi;
    for (int i = 0; i < 6; ++i)
        if (!inside(out[i], p.lim.lo[i] - p.m.offset[i], p.lim.hi[i] - p.m.offset[i])) return Fit::outside_limits;
    if (!ik_reaches(p.m, out, p.flange)) return Fit::misses_target;
    for (int i = 0; i < 6; ++i) q_out[i] = out[i];
    return Fit::ok;
}

}  // namespace

WristProblem make_wrist_problem(const KinModel& m, const float* q_ref, const Matrix& target, Resplit resplit) {
    WristProblem p{m, widened_limits(m, 0.0087), {}, 0.0f, {}, ik_flange_target(m, target), resplit};
    for (int i = 0; i < 5; ++i) p.q[i] = q_ref[i] + m.offset[i];
    p.turns6 = full_turns(q_ref[5]);
    p.q[5] = (q_ref[5] + m.offset[5]) - p.turns6;

    // Shoulder frame: install rotation lifted d1 along its z; then the
    // flange moved back d6 along its own z onto the wrist centre.
    Matrix shoulder = m.install_matrix;
    for (int i = 0; i < 3; ++i) shoulder.data[i][3] = m.d[0] * m.install_matrix.data[i][2];
    Matrix wrist_shift = unit_matrix(4);
    wrist_shift.data[2][3] = -m.d[5];
    p.w = product(product(rigid_inverse(shoulder), product(target, rigid_inverse(m.tool_matrix))), wrist_shift);
    return p;
}

void shoulder_angles(const WristProblem& p, float t1[2]) {
    const float x = p.w.data[0][3], y = p.w.data[1][3];
    if (std::fabs(x) < 0.00005f && std::fabs(y) < 0.00005f) {
        t1[0] = t1[1] = p.q[0];
        return;
    }
    const float base = std::atan2(x, y);
    t1[0] = wrap_into(kHalfPi - base, p.lim.lo[0], p.lim.hi[0]);
    t1[1] = wrap_into(-kHalfPi - base, p.lim.lo[0], p.lim.hi[0]);
}

bool count_candidate(const WristProblem& p, const float th[6], double& cost) {
    for (int i = 3; i < 5; ++i)
        if (!inside(th[i], p.lim.lo[i], p.lim.hi[i])) return false;
    // Joint 6 may fit a turn away (its output is turned back in then).
    const float lo6 = p.lim.lo[5], hi6 = p.lim.hi[5];
    if (!inside(th[5], lo6, hi6) && !inside(th[5] - kTwoPi, lo6, hi6) && !inside(th[5] + kTwoPi, lo6, hi6))
        return false;
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float err = th[i] - p.q[i];
        sum += i < 3 ? 2.0f * (1.2f * err * err) : err * err;
    }
    cost = sum;
    return sum < 1000.0f;
}

float near_turn(float phi, float target) {
    const float d = phi - target;
    if (-kPi < d + kTwoPi && d + kTwoPi < kPi) return phi + kTwoPi;
    if (-kPi < d - kTwoPi && d - kTwoPi < kPi) return phi - kTwoPi;
    return phi;
}

namespace {

Fit try_wrist_candidate(const WristProblem& p, const float th[6], float* q_out) {
    float fixed[6];
    for (int i = 0; i < 6; ++i) fixed[i] = th[i];
    if (std::fabs(th[4]) < kStraightWrist && p.m.avoid_singularity == 1) {
        p.resplit(p, fixed);
        if (finish(p, fixed, q_out) == Fit::ok) return Fit::ok;
        for (int i = 0; i < 6; ++i) fixed[i] = th[i];
    }
    const Fit plain = finish(p, th, q_out);
    if (plain != Fit::misses_target || !(std::fabs(std::sin(th[4])) < kStraightWrist)) return plain;
    split_straight_wrist(p.m, p.flange, p.q[3], p.q[5], fixed);
    return finish(p, fixed, q_out) == Fit::ok ? Fit::ok : plain;
}

}  // namespace

int pick_wrist_answer(const WristProblem& p, const float (*cand)[6], const double* cost, const bool* counted,
                      float* q_out) {
    return pick_nearest(cost, counted, 8, q_out, [&](int i) { return try_wrist_candidate(p, cand[i], q_out); });
}

}  // namespace nq::ik6
