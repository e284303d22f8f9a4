// 57 family: joint 7 resolves the redundancy. Search mode samples it over a turn
// around the reference; local mode predicts it with one resolved-rate step and
// adds a bounded null-space pull away from the joint limits.
#include <cmath>
#include <initializer_list>

#include "kinematics/ik7/chain.h"
#include "kinematics/ik7/ik7_deps.h"
#include "kinematics/ik7/ik7_solvers.h"
#include "kinematics/ik7/model.h"
#include "kinematics/ik7/mor5_closed_form.h"
#include "kinematics/ik7/resolved_rate.h"
#include "kinematics/ik7/target.h"
#include "kinematics/ik7/verify.h"
#include "nq_ikine7.h"

namespace nq::ik7 {
namespace {

constexpr float kJoint7Step = 0.06f;
constexpr float kNoCandidateCost = 10000.0f;
constexpr float kNullSpaceGain = -0.2857143f;  // -2/7
constexpr float kDegree = 0.017453292f;

struct Mor5Problem {
    const Model& model;
    LinkTable links;
    Mor5Arm arm;
    float T[16];
    Matrix flange;
    float r[kJoints];  // reference, modelling angles, joint 7 without whole turns
    float turns;       // whole turns taken off joint 7, in radians
};

void copy7(const float* from, float* to) {
    for (int i = 0; i < kJoints; ++i) to[i] = from[i];
}

// The whole-turn twin of q nearest to the reference among those inside the
// limits; when none is inside, the turn towards the limits, then towards the
// reference.
float nearest_turn(float q, float ref, float lo, float hi) {
    float best = q, best_d = INFINITY;
    for (float v : {q - kTwoPi, q, q + kTwoPi})
        if (v >= lo && v <= hi && std::fabs(v - ref) < best_d) {
            best = v;
            best_d = std::fabs(v - ref);
        }
    if (best_d < INFINITY) return best;
    if (q < lo)
        q += kTwoPi;
    else if (q > hi)
        q -= kTwoPi;
    if (q - ref > kPi) return q - kTwoPi;
    if (q - ref < -kPi) return q + kTwoPi;
    return q;
}

// Keeps the nearest candidate (joints 1-3 weighted twice) that lies inside the
// limits and reaches the target.
struct Choice {
    float best = kNoCandidateCost;
    float q[kJoints];
    bool taken = false;
    bool reached_outside = false;  // some candidate reached the target outside the limits

    void consider(const Mor5Problem& p, Mor5Candidate* cands) {
        const Model& m = p.model;
        for (int c = 0; c < kMor5Candidates; ++c) {
            if (!cands[c].valid) continue;
            float* q = cands[c].q;
            float cost = 0.0f;
            for (int i = 0; i < kJoints; ++i) {
                q[i] = nearest_turn(q[i], p.r[i], m.qmin[i], m.qmax[i]);
                const float d = q[i] - p.r[i];
                cost += (i < 3 ? 2.0f : 1.0f) * d * d;
            }
            if (!(cost < best)) continue;
            if (!within_limits(m, q)) {
                reached_outside = reached_outside || reaches(p.model, q, p.flange);
                continue;
            }
            if (!reaches(p.model, q, p.flange)) continue;
            copy7(q, this->q);
            best = cost;
            taken = true;
        }
    }
};

Mor5Sample sample_settings(const Mor5Problem& p, bool relaxed, bool search) {
    return Mor5Sample{relaxed, search, p.model.qmin[3], p.model.qmax[3], p.r[0], p.r[2]};
}

// Joint 7 over [ref - pi, ref + pi] within its limits every 0.06 rad, with the
// reference value itself always among the samples. Limits wider than that window
// leave in-limit joint-7 values that no sample of it reaches (their whole-turn
// twins lie outside the limits); those are sampled when the window finds nothing.
int search(const Mor5Problem& p, float* q) {
    const Model& m = p.model;
    const float q7r = p.r[6];
    const float lo = std::fmax(m.qmin[6], q7r - kPi), hi = std::fmin(m.qmax[6], q7r + kPi);
    const Mor5Sample settings = sample_settings(p, false, true);
    Choice choice;
    Mor5Candidate cands[kMor5Candidates];
    auto sample = [&](float t) {
        if (mor5_candidates_at(p.arm, p.T, t, settings, cands) == SampleResult::kFormed) choice.consider(p, cands);
    };
    for (float t = lo; t <= hi;) {
        sample(t);
        const float next = t + kJoint7Step;
        t = t < q7r && next > q7r ? q7r : next;
    }
    if (!choice.taken)
        for (float t = m.qmin[6]; t <= m.qmax[6]; t += kJoint7Step)
            if (t < lo || t > hi) sample(t);
    if (!choice.taken) return choice.reached_outside ? -2 : -1;
    copy7(choice.q, q);
    q[6] += p.turns;
    return within_limits(m, q) ? 0 : -2;
}

bool exceeds_speed(const Model& m, const float* q, const float* r, bool at_limit) {
    for (int i = 0; i < kJoints; ++i) {
        const float v = std::fabs(q[i] - r[i]) / m.period;
        if (at_limit ? v >= m.vmax[i] : v > m.vmax[i]) return true;
    }
    return false;
}

bool acceptable(const Mor5Problem& p, const float* q) {
    return within_limits(p.model, q) && reaches(p.model, q, p.flange);
}

enum class LocalResult { kSolved, kRefused, kNone };

// Local mode with strategy 1 refuses to move deeper into a singularity once the
// reference is close to one (|det(J J^T)| below 1e-5), comparing whole millionths.
struct SingularityGuard {
    bool active = false;
    double reference = 0.0;

    bool refuses(const Mor5Problem& p, const float* q) const {
        if (!active) return false;
        float T[16], J[6][kJoints];
        flange_pose_jacobian(p.links, q, T, J);
        return std::trunc(manipulability(J) * 1e6) < std::trunc(reference * 1e6);
    }
};

// guard comes back armed when guarding is asked for and the reference is close to
// a singularity.
LocalResult local(const Mor5Problem& p, const mat& target, bool guarded, SingularityGuard& guard, float* q) {
    const Model& m = p.model;
    ReferencePose ref;
    reference_pose(p.links, p.r, ref);
    mat e_m;
    la::tdiff(ref.T_mat, target, e_m);
    float e[6];
    for (int i = 0; i < 6; ++i) e[i] = e_m.data[i][0];
    RateStep step;
    resolved_rate_step(ref.J, e, true, &step);
    guard.reference = step.manipulability;
    guard.active = guarded && std::trunc(step.manipulability * 100000.0) == 0.0;

    // The prediction stays within one period's motion of every joint.
    bool within_period = true;
    for (int i = 0; i < kJoints; ++i)
        if (!(std::fabs(static_cast<double>(step.dq[i])) < static_cast<double>(m.vmax[i] * m.period) - 0.0001))
            within_period = false;
    float q_pred[kJoints];
    for (int i = 0; i < kJoints; ++i) q_pred[i] = p.r[i] + step.dq[i];

    // Closed form at the predicted joint 7 (one sample, when inside its limits).
    Choice choice;
    const float t = q_pred[6];
    if (t >= m.qmin[6] && t <= m.qmax[6]) {
        Mor5Candidate cands[kMor5Candidates];
        if (mor5_candidates_at(p.arm, p.T, t, sample_settings(p, within_period, false), cands) == SampleResult::kFormed)
            choice.consider(p, cands);
    }

    float g[kJoints], z[kJoints];
    limit_gradient(m, p.r, kNullSpaceGain, g);
    null_space_step(step, g, z);
    float zmax = 0.0f;
    for (float v : z) zmax = std::fmax(zmax, std::fabs(v));
    const float smax = 300.0f * m.period * m.period * kDegree;
    if (zmax / smax > 1.0f)
        for (float& v : z) v *= smax / zmax;

    // Near the singular configurations, or when the closed form would move a joint
    // too fast, the prediction takes over, provided it lands on the target.
    const bool pred_ok = within_period && acceptable(p, q_pred);
    if (choice.taken) {
        copy7(choice.q, q);
        const bool singular =
            std::fabs(static_cast<double>(q[1])) <= 0.0349 ||
            (std::fabs(static_cast<double>(q[4])) >= 1.5359 && std::fabs(static_cast<double>(q[4])) <= 1.6057);
        if (pred_ok && (singular || exceeds_speed(m, q, p.r, true))) copy7(q_pred, q);
    } else if (pred_ok) {
        copy7(q_pred, q);
    } else {
        return LocalResult::kNone;
    }

    float q_new[kJoints];
    for (int i = 0; i < kJoints; ++i) q_new[i] = q[i] + z[i];
    const bool too_fast = exceeds_speed(m, q_new, p.r, false);
    q[6] += p.turns;
    q_new[6] += p.turns;

    if (guard.refuses(p, q)) return LocalResult::kRefused;
    if (!too_fast && acceptable(p, q_new)) copy7(q_new, q);
    return acceptable(p, q) ? LocalResult::kSolved : LocalResult::kNone;
}

}  // namespace
}  // namespace nq::ik7

using namespace nq::ik7;

void jacobian_mor5(const float* q, mat* J, mat* T, float d1, float d3, float d5, float d7, float a3, float a4,
                   float a6) {
    if (q == nullptr || J == nullptr || T == nullptr) return;
    const LinkTable links = mor5_links(d1, d3, d5, d7, a3, a4, a6);
    float Tf[16], Jf[6][kJoints];
    flange_pose_jacobian(links, q, Tf, Jf);
    mat_from_transform(Tf, *T);
    *J = mat_init(6, kJoints);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < kJoints; ++c) J->data[r][c] = Jf[r][c];
}

int nq::ik_mor5(const KinModel& k, float* q_ref, float* q_out, const mat& target) {
    using namespace nq::ik7;
    const Model m = make_model(k);
    const int strategy = ikine_get_7dof_solver_search_strategy();

    Mor5Problem p{m, mor5_links(m), mor5_arm(m), {}, {}, {}, 0.0f};
    transform_from_mat(target, p.T);
    p.flange = matrix_from_transform(p.T);
    const float turns = std::trunc(q_ref[6] / kTwoPi);
    p.turns = turns * kTwoPi;
    for (int i = 0; i < kJoints; ++i) p.r[i] = (i == 6 ? q_ref[i] - p.turns : q_ref[i]) + m.offset[i];

    float q[kJoints];
    int status = -1;
    SingularityGuard guard;
    if (strategy != 0) {
        const LocalResult local_result = local(p, target, strategy == 1, guard, q);
        if (local_result == LocalResult::kRefused) return -1;
        if (local_result == LocalResult::kSolved) status = 0;
    }
    // Search mode, and local mode without an answer that reaches the target (the
    // answer found then is held to the same singularity guard).
    if (status != 0) {
        status = search(p, q);
        if (status == 0 && guard.refuses(p, q)) return -1;
    }
    if (status == 0) to_joint_angles(m, q, q_out);
    return status;
}

int inverse_kinematics_mor5(const float* q_ref, float* q_out, mat target) {
    if (q_ref == nullptr || q_out == nullptr) return -1;
    float ref[8] = {};
    for (int i = 0; i < kJoints; ++i) ref[i] = q_ref[i];
    return nq::ik_mor5(nq::kin_snapshot(), ref, q_out, target);
}
