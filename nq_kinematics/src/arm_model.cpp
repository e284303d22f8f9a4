/*
 * Converts between the plugin's radians in double precision and the arm library's degrees in
 * single precision. select finds the type and sensor numbers by name and keeps them; pose and
 * solve pass them with each library call, so select has to succeed first. A nonzero library status
 * becomes false from pose and zero solutions from solve.
 */
#include "arm_model.h"

#include <nq_description.h>
#include <nq_kinematics_model.h>

#include <algorithm>

namespace nq_kinematics {
namespace {

constexpr double kDegree = 57.29577951308232;

Pose library_pose(const Eigen::Isometry3d& t) {
    const Eigen::Quaterniond q(t.linear());
    Pose p{};
    for (int i = 0; i < 3; ++i) p.position[i] = static_cast<float>(t.translation()[i]);
    // The library's order is w first, while Eigen stores w last, so each part is named.
    p.quaternion = {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                    static_cast<float>(q.z())};
    return p;
}

}  // namespace

bool ArmModel::select(const std::string& model, const std::string& sensor) {
    // Types and sensors are small numbers; every pair with a description has a name.
    for (int t = 0; t < 32; ++t)
        for (int s = 0; s < 8; ++s) {
            const char* name = Algo_Robot_Description_Name(t, s);
            // A null name marks a pair without a description. The match is exact, and a failed
            // search leaves the stored pair as it was.
            if (name && model + "_" + sensor == name) {
                type_ = t;
                sensor_ = s;
                return true;
            }
        }
    return false;
}

bool ArmModel::pose(std::span<const double> q, Eigen::Isometry3d& out) const {
    if (q.size() > kMaxJoints) return false;
    float deg[kMaxJoints] = {};
    for (std::size_t i = 0; i < q.size(); ++i) deg[i] = static_cast<float>(q[i] * kDegree);
    Pose p{};
    if (Algo_Forward_Kinematics_Model(type_, sensor_, deg, &p) != 0) return false;
    // Single-precision rounding leaves the quaternion slightly off unit length, which would make
    // the rotation scale.
    out = Eigen::Translation3d(p.position[0], p.position[1], p.position[2]) *
          Eigen::Quaterniond(p.quaternion.w, p.quaternion.x, p.quaternion.y, p.quaternion.z).normalized();
    return out.matrix().allFinite();
}

std::size_t ArmModel::solve(std::span<const double> reference, const Eigen::Isometry3d& target,
                            std::span<Joints, kMaxSolutions> out) const {
    const std::size_t n = reference.size();
    if (n > kMaxJoints) return 0;
    float ref[kMaxJoints] = {};
    for (std::size_t i = 0; i < n; ++i) ref[i] = static_cast<float>(reference[i] * kDegree);
    const Pose p = library_pose(target);
    float found[kMaxSolutions * kMaxJoints];
    int count = 0;
    if (Algo_Inverse_Kinematics_Model(type_, sensor_, ref, &p, found, kMaxSolutions, &count) != 0) return 0;
    // The negative check comes before the cast, which would turn -1 into a huge count; 20 would be
    // cut to 16.
    const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), kMaxSolutions);
    for (std::size_t k = 0; k < m; ++k) {
        out[k].count = n;
        // Solutions are packed n values apart, not kMaxJoints: with six joints, solution 2 starts
        // at index 12.
        for (std::size_t i = 0; i < n; ++i) out[k].value[i] = found[k * n + i] / kDegree;
    }
    return m;
}

}  // namespace nq_kinematics
