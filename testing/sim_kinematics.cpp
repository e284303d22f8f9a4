/*
 * Turns joint angles into tool poses and back by wrapping the library's solvers, which know only
 * the bare flange, in the tool and work frames. Poses become rotation-plus-translation transforms,
 * are chained by matrix products, and become poses again at the edges. The frames start as
 * identity, so set_frames has to run before forward or inverse can account for a tool or a work
 * frame. Frame arithmetic is in double; values are narrowed to float just for the solver calls.
 */
#include "sim_kinematics.h"

#include <cmath>

#include "nq_kinematics_model.h"
#include "nq_status.h"

namespace nq::sim {

namespace {

// Room for this many solutions in the buffer inverse() hands to the solver.
constexpr int kMaxSolutions = 16;

// Reads the Euler angles and ignores the quaternion of the library's pose.
Pose6 pose6_of(const Pose& p) {
    return {p.position[0], p.position[1], p.position[2], p.euler.rx, p.euler.ry, p.euler.rz};
}

}  // namespace

// Any count other than 7 selects the six-joint model.
ArmModel model_of_joints(int joints) { return {joints == 7 ? ROBOT_TYPE_NQ51 : ROBOT_TYPE_NQ41, SENSOR_TYPE_T}; }

Transform transform_of(const Pose6& p) {
    const double cx = std::cos(p[3]), sx = std::sin(p[3]);
    const double cy = std::cos(p[4]), sy = std::sin(p[4]);
    const double cz = std::cos(p[5]), sz = std::sin(p[5]);
    Transform t;
    // Rz * Ry * Rx
    t.r = {{{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
            {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
            {-sy, cy * sx, cy * cx}}};
    t.t = {p[0], p[1], p[2]};
    return t;
}

// Undoes transform_of, but ry comes back within -pi/2..pi/2 because hypot is never negative. An ry
// of 2 rad returns as about 1.14, with rx and rz each turned by half a turn: the same orientation
// in other numbers.
Pose6 pose_of(const Transform& t) {
    const auto& r = t.r;
    return {t.t[0],
            t.t[1],
            t.t[2],
            std::atan2(r[2][1], r[2][2]),
            std::atan2(-r[2][0], std::hypot(r[0][0], r[1][0])),
            std::atan2(r[1][0], r[0][0])};
}

// The product applies b first, then a, so chains read from the outer frame inwards.
Transform operator*(const Transform& a, const Transform& b) {
    Transform c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c.r[i][j] = 0;
            for (int k = 0; k < 3; ++k) c.r[i][j] += a.r[i][k] * b.r[k][j];
        }
        c.t[i] = a.t[i];
        for (int k = 0; k < 3; ++k) c.t[i] += a.r[i][k] * b.t[k];
    }
    return c;
}

// The transpose undoes the rotation only while r is orthonormal; the translation is then -(r
// transposed) * t.
Transform inverse(const Transform& t) {
    Transform inv;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv.r[i][j] = t.r[j][i];
    for (int i = 0; i < 3; ++i) {
        inv.t[i] = 0;
        for (int k = 0; k < 3; ++k) inv.t[i] -= inv.r[i][k] * t.t[k];
    }
    return inv;
}

// Each branch divides by four times the component it takes as the large one, so s stays well away
// from zero. A half turn about z has the diagonal -1, -1, 1: the trace is -1, the last branch gets
// s = 4, and the result is 0, 0, 0, 1.
std::array<double, 4> quaternion_of(const Transform& t) {
    const auto& r = t.r;
    const double trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        return {s / 4, (r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s};
    }
    if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = 2 * std::sqrt(1 + r[0][0] - r[1][1] - r[2][2]);
        return {(r[2][1] - r[1][2]) / s, s / 4, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s};
    }
    if (r[1][1] > r[2][2]) {
        const double s = 2 * std::sqrt(1 + r[1][1] - r[0][0] - r[2][2]);
        return {(r[0][2] - r[2][0]) / s, (r[0][1] + r[1][0]) / s, s / 4, (r[1][2] + r[2][1]) / s};
    }
    const double s = 2 * std::sqrt(1 + r[2][2] - r[0][0] - r[1][1]);
    return {(r[1][0] - r[0][1]) / s, (r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, s / 4};
}

SimKinematics::SimKinematics(ArmModel model, int joints, double joint_limit)
    : model_(model), joints_(joints), joint_limit_(joint_limit) {}

void SimKinematics::set_frames(const Pose6& tool, const Pose6& work) {
    tool_ = transform_of(tool);
    work_ = transform_of(work);
}

// The solver gives the flange in the base frame; inverse(work) * flange * tool makes it the tool
// in the work frame. On failure *pose is left as it was.
bool SimKinematics::forward(const Joints& q, Pose6* pose) const {
    float joint[8] = {};
    for (int i = 0; i < joints_; ++i) joint[i] = static_cast<float>(q[static_cast<std::size_t>(i)]);
    Pose flange{};
    if (Algo_Forward_Kinematics_Model(model_.robot_type, model_.sensor_type, joint, &flange) != NQ_OK) return false;
    *pose = pose_of(nq::sim::inverse(work_) * transform_of(pose6_of(flange)) * tool_);
    return true;
}

// Written as a negated <= so that a NaN angle fails; a plain > comparison would let it through.
bool SimKinematics::within_limits(const Joints& q) const {
    for (int i = 0; i < joints_; ++i)
        if (!(std::fabs(q[static_cast<std::size_t>(i)]) <= joint_limit_)) return false;
    return true;
}

bool SimKinematics::inverse(const Pose6& pose, const Joints& seed, Joints* out) const {
    for (double v : pose)
        if (!std::isfinite(v)) return false;
    // Solves forward()'s chain for the flange: work * pose * inverse(tool). The namespace is
    // spelled out because inside the class the bare name inverse finds the member.
    const Pose6 flange = pose_of(work_ * transform_of(pose) * nq::sim::inverse(tool_));
    Pose target{};
    for (int i = 0; i < 3; ++i) target.position[i] = static_cast<float>(flange[static_cast<std::size_t>(i)]);
    // The solver takes the orientation from the quaternion.
    const std::array<double, 4> q = quaternion_of(transform_of(flange));
    target.quaternion = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                         static_cast<float>(q[3])};
    target.euler = {static_cast<float>(flange[3]), static_cast<float>(flange[4]), static_cast<float>(flange[5])};
    float q_in[8] = {};
    for (int i = 0; i < joints_; ++i) q_in[i] = static_cast<float>(seed[static_cast<std::size_t>(i)]);
    float found[kMaxSolutions * 8] = {};
    int count = 0;
    if (Algo_Inverse_Kinematics_Model(model_.robot_type, model_.sensor_type, q_in, &target, found, kMaxSolutions,
                                      &count) != NQ_OK)
        return false;
    // Nearest the seed first: the first inside the controller's own limit.
    for (int k = 0; k < count; ++k) {
        // Solutions lie joints_ floats apart: with six joints, solution 2 starts at found[12], and
        // the seventh entry of q stays 0.
        Joints q{};
        for (int i = 0; i < joints_; ++i) q[static_cast<std::size_t>(i)] = found[k * joints_ + i];
        if (!within_limits(q)) continue;
        *out = q;
        return true;
    }
    // No solution was found or each one broke the limit; *out is untouched.
    return false;
}

}  // namespace nq::sim
