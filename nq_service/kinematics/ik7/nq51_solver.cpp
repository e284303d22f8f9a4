// NQ51: local mode (one resolved-rate step, then the closed form at the predicted
// arm angle) and search mode (arm angle sampled over a full turn, eight branches).
#include <cmath>

#include "kinematics/ik7/chain.h"
#include "kinematics/ik7/ik7_deps.h"
#include "kinematics/ik7/ik7_solvers.h"
#include "kinematics/ik7/model.h"
#include "kinematics/ik7/nq51_closed_form.h"
#include "kinematics/ik7/resolved_rate.h"
#include "kinematics/ik7/target.h"
#include "kinematics/ik7/verify.h"
#include "nq_ikine7.h"

namespace nq::ik7 {
namespace {

constexpr float kNullSpaceGain = -0.014285715f;  // -1/70
constexpr float kPsiStep = 0.06f;
constexpr float kNoCandidateCost = 1000.0f;

struct Nq51Problem {
    const Model& model;
    LinkTable links;
    float T[16];  // target flange pose
    Matrix flange;
    Nq51Frame frame;
    float r[kJoints];  // reference, modelling angles
};

float distance2(const float* q, const float* r) {
    float cost = 0.0f;
    for (int i = 0; i < kJoints; ++i) cost += (q[i] - r[i]) * (q[i] - r[i]);
    return cost;
}

void copy7(const float* from, float* to) {
    for (int i = 0; i < kJoints; ++i) to[i] = from[i];
}

// Nearest admissible configuration over the sampled arm angles and all eight
// branches; only configurations whose flange reaches the target are taken.
int search(const Nq51Problem& p, float* q_best) {
    const float gc2 = sign_or_plus(p.r[1]), gc4 = sign_or_plus(p.r[3]), gc6 = sign_or_plus(p.r[5]);
    const Nq51Branch branches[2] = {nq51_branch(p.frame, gc4, 1.0f), nq51_branch(p.frame, gc4, -1.0f)};
    float best = kNoCandidateCost;
    bool found = false;
    for (float psi = -kPi; psi <= kPi; psi += kPsiStep) {
        for (const Nq51Branch& b : branches) {
            float q[4][7];
            nq51_joints_at(b, psi, gc2, gc6, q);
            for (const float* cand : q) {
                if (!within_limits(p.model, cand)) continue;
                const float cost = distance2(cand, p.r);
                if (cost < best && reaches(p.model, cand, p.flange)) {
                    copy7(cand, q_best);
                    best = cost;
                    found = true;
                }
            }
        }
    }
    return found ? 0 : -1;
}

// Bring each joint inside its limits with at most one whole turn; 0 when the
// result is admissible and reaches the target, -2 when it reaches it outside the
// limits, -1 when it misses.
int settle(const Nq51Problem& p, float* q, bool shift_turns) {
    if (shift_turns)
        for (int i = 0; i < kJoints; ++i) {
            if (q[i] < p.model.qmin[i])
                q[i] += kTwoPi;
            else if (q[i] > p.model.qmax[i])
                q[i] -= kTwoPi;
        }
    if (!reaches(p.model, q, p.flange)) return -1;
    return within_limits(p.model, q) ? 0 : -2;
}

void normalised_cross(const float* a, const float* b, float* out) {
    array_cross(a, b, out);
    const float n = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    for (int i = 0; i < 3; ++i) out[i] /= n;
}

void elbow_direction(float q1, float q2, float* out) {
    const float e[3] = {std::cos(q1) * std::sin(q2), std::sin(q1) * std::sin(q2), std::cos(q2)};
    const float n = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    for (int i = 0; i < 3; ++i) out[i] = e[i] / n;
}

// Arm angle of the predicted configuration, measured from the reference plane
// (joint 3 at zero); NaN when the elbow lies on the shoulder-wrist line.
float predicted_arm_angle(const Nq51Problem& p, const Nq51Branch& b, const float* q_pred) {
    float e0[3], ep[3], n0[3], np[3], s[3];
    elbow_direction(p.frame.theta1, b.theta2, e0);
    elbow_direction(q_pred[0], q_pred[1], ep);
    normalised_cross(e0, p.frame.u, n0);
    normalised_cross(ep, p.frame.u, np);
    array_cross(n0, np, s);
    const float side = s[0] * p.frame.x_sw[0] + s[1] * p.frame.x_sw[1] + s[2] * p.frame.x_sw[2];
    const float sign = side > 0.0f ? 1.0f : side < 0.0f ? -1.0f : 0.0f;
    return sign * std::acos(clamp_cos(np[0] * n0[0] + np[1] * n0[1] + np[2] * n0[2]));
}

void adjust_joint7(float& q7, float ref7) {
    if (std::fabs(q7 - ref7) > 6.0f) q7 = q7 < 0.0f ? q7 + kTwoPi : q7 - kTwoPi;
    if (std::fabs(q7 - ref7) > 12.0f) q7 = q7 < 0.0f ? q7 + 12.565742f : q7 - 12.565742f;
}

// One resolved-rate step with a null-space pull towards mid-range; the closed form
// then fixes the answer on the predicted branch and arm angle.
int local(const Nq51Problem& p, const mat& target, float* q) {
    const Model& m = p.model;
    ReferencePose ref;
    reference_pose(p.links, p.r, ref);
    mat e_base;
    la::angle_axis_diff(ref.T_mat, target, e_base);
    // The error is in base axes; the Jacobian in flange axes.
    const float* R = ref.T;
    float e[6];
    for (int k = 0; k < 3; ++k) {
        e[k] = R[k] * e_base.data[0][0] + R[4 + k] * e_base.data[1][0] + R[8 + k] * e_base.data[2][0];
        e[3 + k] = R[k] * e_base.data[3][0] + R[4 + k] * e_base.data[4][0] + R[8 + k] * e_base.data[5][0];
    }
    RateStep step;
    resolved_rate_step(ref.J, e, false, &step);

    float g[kJoints], z[kJoints], q_pred[kJoints];
    limit_gradient(m, p.r, kNullSpaceGain, g);
    null_space_step(step, g, z);
    bool within_speed = true;
    for (int i = 0; i < kJoints; ++i)
        if (!(std::fabs(step.dq[i] + z[i]) / m.period <= m.vmax[i])) within_speed = false;
    for (int i = 0; i < kJoints; ++i) q_pred[i] = within_speed ? p.r[i] + step.dq[i] + z[i] : p.r[i] + step.dq[i];

    // Near the shoulder and wrist singularities the closed form is ill-conditioned:
    // the prediction itself is the answer, provided it lands on the target.
    if (std::fabs(p.r[1]) < 0.08726646f || std::fabs(p.r[2]) < 0.13962634f || std::fabs(p.r[5]) < 0.08726646f) {
        copy7(q_pred, q);
        return settle(p, q, false);
    }

    const float gc2 = sign_or_plus(q_pred[1]), gc4 = sign_or_plus(q_pred[3]), gc6 = sign_or_plus(q_pred[5]);
    const Nq51Branch b = nq51_branch(p.frame, gc4, 1.0f);
    const float psi = predicted_arm_angle(p, b, q_pred);
    if (std::isnan(psi)) return -1;
    float cands[4][7];
    nq51_joints_at(b, psi, gc2, gc6, cands);
    copy7(cands[0], q);
    adjust_joint7(q[6], p.r[6]);
    return settle(p, q, true);
}

}  // namespace
}  // namespace nq::ik7

int nq::ik_nq51(const KinModel& k, float* q_ref, float* q_out, const mat& target) {
    using namespace nq::ik7;
    const Model m = make_model(k);
    const bool search_mode = ikine_get_solution_range_nq51() > 1.0f;  // NaN: local
    for (int i = 0; i < kJoints; ++i) q_ref[i] += m.offset[i];

    Nq51Problem p{m, nq51_links(m), {}, {}, {}, {}};
    transform_from_mat(target, p.T);
    p.flange = matrix_from_transform(p.T);
    p.frame = nq51_frame(m.d[0], m.d[2], m.d[4], m.d[6], p.T);
    for (int i = 0; i < kJoints; ++i) p.r[i] = q_ref[i];

    float q[kJoints];
    int status = search_mode ? -1 : local(p, target, q);
    if (status != 0) {
        // Local mode that found nothing reaching the target inside the limits hands
        // over to the search; a local answer outside the limits keeps its -2 when
        // the search finds nothing either.
        const int searched = search(p, q);
        status = searched == 0 || status != -2 ? searched : status;
    }
    if (status == 0) to_joint_angles(m, q, q_out);
    return status;
}

int inverse_kinematics_nq_51(float* q_ref, float* q_out, mat target) {
    if (q_ref == nullptr || q_out == nullptr) return -1;
    return nq::ik_nq51(nq::kin_snapshot(), q_ref, q_out, target);
}
