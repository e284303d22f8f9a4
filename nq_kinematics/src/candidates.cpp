#include "candidates.h"

#include <algorithm>
#include <cmath>

namespace nq_kinematics {
namespace {
constexpr double kTwoPi = 6.283185307179586;
}

std::vector<double> nearest_turns(const std::vector<double>& q, const std::vector<double>& seed,
                                  const JointLimits& limits) {
    std::vector<double> out = q;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const auto inside = [&](double v) { return v >= limits.lower[i] && v <= limits.upper[i]; };
        for (int k = -2; k <= 2; ++k) {
            const double v = q[i] + k * kTwoPi;
            if (inside(v) && (!inside(out[i]) || std::fabs(v - seed[i]) < std::fabs(out[i] - seed[i]))) out[i] = v;
        }
    }
    return out;
}

bool admissible(const std::vector<double>& q, const std::vector<double>& seed, const JointLimits& limits,
                const std::vector<double>& consistency) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (!(q[i] >= limits.lower[i] && q[i] <= limits.upper[i])) return false;
        if (!consistency.empty() && !(std::fabs(q[i] - seed[i]) <= consistency[i])) return false;
    }
    return true;
}

double distance2(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

void add_unique(std::vector<std::vector<double>>& list, const std::vector<double>& q) {
    for (const auto& c : list)
        if (distance2(c, q) < 1e-6) return;
    list.push_back(q);
}

void sort_by_distance(std::vector<std::vector<double>>& list, const std::vector<double>& seed) {
    std::stable_sort(list.begin(), list.end(), [&](const std::vector<double>& a, const std::vector<double>& b) {
        return distance2(a, seed) < distance2(b, seed);
    });
}

}  // namespace nq_kinematics
