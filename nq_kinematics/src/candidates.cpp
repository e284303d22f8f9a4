#include "candidates.h"

#include <algorithm>
#include <cmath>

namespace nq_kinematics {
namespace {
constexpr double kTwoPi = 6.283185307179586;
// The library answers in single precision: a joint whose solution lies on its
// limit may come back this far past it, and belongs on it, not a turn away.
constexpr double kOnLimit = 1e-5;
}  // namespace

Joints Joints::of(std::span<const double> q) {
    Joints j;
    j.count = std::min(q.size(), kMaxJoints);
    std::copy_n(q.begin(), j.count, j.value.begin());
    return j;
}

void turn_nearest(std::span<double> q, std::span<const double> seed, const JointLimits& limits) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        const auto inside = [&](double v) { return v >= limits.lower[i] && v <= limits.upper[i]; };
        // Within half a turn of the seed: no other turn is nearer.
        const double turns = (seed[i] - q[i]) / kTwoPi;
        const double near = q[i] + static_cast<double>(static_cast<long>(turns + (turns < 0 ? -0.5 : 0.5))) * kTwoPi;
        if (inside(near)) {
            q[i] = near;
            continue;
        }
        if (near > limits.upper[i] && near - limits.upper[i] <= kOnLimit) {
            q[i] = limits.upper[i];
            continue;
        }
        if (near < limits.lower[i] && limits.lower[i] - near <= kOnLimit) {
            q[i] = limits.lower[i];
            continue;
        }
        double best = q[i];
        for (int k = -2; k <= 2; ++k) {
            const double v = near + k * kTwoPi;
            if (inside(v) && (!inside(best) || std::fabs(v - seed[i]) < std::fabs(best - seed[i]))) best = v;
        }
        q[i] = best;
    }
}

bool admissible(std::span<const double> q, std::span<const double> seed, const JointLimits& limits,
                const std::vector<double>& consistency) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (!(q[i] >= limits.lower[i] && q[i] <= limits.upper[i])) return false;
        if (!consistency.empty() && !(std::fabs(q[i] - seed[i]) <= consistency[i])) return false;
    }
    return true;
}

double distance2(std::span<const double> a, std::span<const double> b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

}  // namespace nq_kinematics
