// Postures by rule, from the limits and the library's own kinematics: no
// joint angle is typed for a model.
#include "postures.h"

#include <algorithm>
#include <cmath>

#include "nq_ikine.h"
#include "nq_kinematics.h"

namespace nq_moveit {
namespace {

// Where to look for `ready`, as fractions of the flange's distance from the base at
// home: (out from the base's axis, up from the base), nearest the usual picture first.
constexpr double kReadyPlaces[][2] = {{0.5, 0.5}, {0.5, 0.3}, {0.6, 0.4}, {0.4, 0.6}, {0.6, 0.2}, {0.7, 0.3}};

bool inside(const Arm& arm, const std::vector<double>& q) {
    for (size_t i = 0; i < q.size(); ++i) {
        const ArmJoint& j = arm.joints[i];
        if (!(q[i] >= j.lower && q[i] <= j.upper)) return false;
    }
    return true;
}

std::vector<double> ready(const Arm& arm, const std::vector<double>& home) {
    float q_home[8] = {};
    for (size_t i = 0; i < home.size(); ++i) q_home[i] = static_cast<float>(home[i]);
    const Matrix flange = forward_kinematics_e(q_home);
    const double x = flange.data[0][3], y = flange.data[1][3], z = flange.data[2][3];
    const double reach = std::sqrt(x * x + y * y + z * z), out = std::hypot(x, y);
    // Out along the flange's side of the base at home, or along x when it stands above the base.
    const double ux = out > 0.01 * reach ? x / out : 1.0, uy = out > 0.01 * reach ? y / out : 0.0;
    for (const auto& [away, up] : kReadyPlaces) {
        Pose target{};
        target.position[0] = static_cast<float>(away * reach * ux);
        target.position[1] = static_cast<float>(away * reach * uy);
        target.position[2] = static_cast<float>(up * reach);
        target.euler = {static_cast<float>(M_PI), 0.0f, static_cast<float>(std::atan2(uy, ux))};  // z down
        float q[8] = {};
        if (inverse_kinematics(q_home, &target, q, 1) != 0) continue;
        // To a tenth of a milliradian: the solver's rounding dust is no part of the posture.
        std::vector<double> found;
        for (size_t i = 0; i < home.size(); ++i) found.push_back(std::round(q[i] * 1e4) / 1e4 + 0.0);  // + 0.0: no "-0"
        if (inside(arm, found)) return found;
    }
    return {};
}

// A few postures spread over the limits, none on them, none all zero.
constexpr int kProbePostures = 8;

}  // namespace

bool has_inverse_kinematics(const Arm& arm) {
    const size_t n = std::min(arm.chain.size(), arm.joints.size());
    for (int k = 0; k < kProbePostures; ++k) {
        float q[8] = {}, found[8] = {};
        for (size_t i = 0; i < n; ++i) {
            const ArmJoint& j = arm.joints[i];
            const double lo = std::max(j.lower, -M_PI), hi = std::min(j.upper, M_PI);
            q[i] = static_cast<float>(lo + (hi - lo) * std::fmod(0.29 + 0.41 * k + 0.07 * static_cast<double>(i), 1.0));
        }
        const Pose pose = transformation_matrix_to_pose(forward_kinematics_e(q));
        if (inverse_kinematics(q, &pose, found, 1) == 0) return true;
    }
    return false;
}

std::vector<Posture> named_postures(const Arm& arm) {
    std::vector<double> home;
    for (size_t i = 0; i < arm.chain.size() && i < arm.joints.size(); ++i)
        home.push_back(std::clamp(0.0, arm.joints[i].lower, arm.joints[i].upper));
    std::vector<Posture> postures{{"home", home}};
    std::vector<double> r = ready(arm, home);
    if (!r.empty()) postures.push_back({"ready", std::move(r)});
    return postures;
}

}  // namespace nq_moveit
