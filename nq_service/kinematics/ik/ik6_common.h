// Code shared by the closed-form six-joint solvers: angle constants, the
// one-step wraps, widened limits, reference handling and the choice of the
// nearest candidate that is inside the limits and reaches the target.
#ifndef NQ_KINEMATICS_IK_IK6_COMMON_H
#define NQ_KINEMATICS_IK_IK6_COMMON_H

#include <cmath>

#include "kinematics/ik/ik_solvers.h"

namespace nq::ik6 {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr int kMaxCandidates = 16;

// Inclusive range test that a NaN never passes.
template <class T>
inline bool inside(T v, T lo, T hi) {
    return v >= lo && v <= hi;
}

// One step of 2*pi toward [lo, hi]: below lo add, otherwise above hi subtract.
inline float wrap_into(float v, float lo, float hi) {
    if (v < lo) return v + kTwoPi;
    if (v > hi) return v - kTwoPi;
    return v;
}

// One step of 2*pi toward the reference r.
inline float move_toward(float v, float r) {
    if (r - v > kPi) return v + kTwoPi;
    if (r - v < -kPi) return v - kTwoPi;
    return v;
}

// Whole turns of a joint value, truncated toward zero (single precision).
inline float full_turns(float v) { return std::trunc(v / kTwoPi) * kTwoPi; }

// Modelling limits widened by margin on each side (sum in double, as float).
struct Limits {
    float lo[6];
    float hi[6];
};
Limits widened_limits(const KinModel& m, double margin);

// The four rigid products the solvers start from.
Matrix product(const Matrix& a, const Matrix& b);
Matrix rigid_inverse(const Matrix& t);

// Joints 4 and 6 of a straight wrist (theta5 at 0 or pi), where only their
// sum or difference is fixed by the target: set from the forward kinematics
// so the flange reaches the target, each moved from its reference (r4, r6,
// DH angles) by the same amount. th holds DH angles; works for any twist
// convention since it measures rather than assumes the coupling.
void split_straight_wrist(const KinModel& m, const Matrix& flange, float r4, float r6, float th[6]);

// While one is set on a thread, pick_nearest keeps every answer there (radians,
// nearest first) instead of stopping at the first.
struct IkCollector {
    float (*q)[8];
    int capacity;
    int count;
};
inline thread_local IkCollector* t_ik_collector = nullptr;

// Outcome of trying one candidate as the answer.
enum class Fit { outside_limits, misses_target, ok };

// Tries the counted candidates from the lowest cost up (equal costs keep
// their order); try_one(i) writes q_out (six joints) and returns ok for the answer.
// Result: 0; -2 when every counted candidate fell outside the limits; -1
// when none was counted or the ones inside miss the target.
template <class TryOne>
int pick_nearest(const double* cost, const bool* counted, int n, float* q_out, TryOne try_one) {
    int order[kMaxCandidates];
    int count = 0;
    for (int i = 0; i < n && i < kMaxCandidates; ++i) {
        if (!counted[i] || std::isnan(cost[i])) continue;
        int at = count++;
        while (at > 0 && cost[order[at - 1]] > cost[i]) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    if (count == 0) return -1;
    IkCollector* all = t_ik_collector;
    bool any_inside = false;
    for (int k = 0; k < count; ++k) {
        const Fit fit = try_one(order[k]);
        if (fit == Fit::ok && !all) return 0;
        if (fit == Fit::ok && all->count < all->capacity) {
            for (int i = 0; i < 6; ++i) all->q[all->count][i] = q_out[i];
            ++all->count;
        }
        any_inside = any_inside || fit == Fit::misses_target;
    }
    if (all && all->count > 0) {
        for (int i = 0; i < 6; ++i) q_out[i] = all->q[0][i];
        return 0;
    }
    return any_inside ? -1 : -2;
}

}  // namespace nq::ik6

#endif  // NQ_KINEMATICS_IK_IK6_COMMON_H
