/*
 * Walks the robot model from the tip up to the base, stores one step per link, and uses those
 * steps to compute poses, measure the miss to a target and drive joint values onto it. build has
 * to succeed before the other methods are called, because they read the steps and joint names it
 * stores. Both error and refine take their miss from twist_to, expressed in base-frame axes, which
 * is also the frame of the Jacobian that refine solves with.
 */
#include "arm_chain.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

namespace nq_kinematics {

bool ArmChain::build(const moveit::core::RobotModel& model, const std::string& base, const std::string& tip,
                     std::string* error) {
    const moveit::core::LinkModel* base_link = model.getLinkModel(base);
    const moveit::core::LinkModel* link = model.getLinkModel(tip);
    if (!base_link || !link) {
        *error = "no link '" + (base_link ? tip : base) + "' in the robot model";
        return false;
    }
    std::vector<const moveit::core::LinkModel*> path;
    // The base link itself stays out of the path, so the joint above it plays no part. Running out
    // of parents leaves link null, which means base is not an ancestor of tip.
    for (; link && link != base_link; link = link->getParentLinkModel()) path.push_back(link);
    if (!link) {
        *error = "tip frame '" + tip + "' is not below base frame '" + base + "'";
        return false;
    }
    std::reverse(path.begin(), path.end());
    steps_.clear();
    joint_names_.clear();
    link_names_.clear();
    for (const moveit::core::LinkModel* l : path) {
        const moveit::core::JointModel* j = l->getParentJointModel();
        Step s{l->getJointOriginTransform(), Eigen::Vector3d::UnitZ(), -1};
        // A mimic joint has no value of its own in q, so a revolute one falls through to the error
        // below.
        if (j->getType() == moveit::core::JointModel::REVOLUTE && !j->getMimic()) {
            s.axis = static_cast<const moveit::core::RevoluteJointModel*>(j)->getAxis();
            s.joint = static_cast<int>(joint_names_.size());
            joint_names_.push_back(j->getName());
        } else if (j->getType() != moveit::core::JointModel::FIXED) {
            *error = "joint '" + j->getName() + "' between the base and tip frames is neither revolute nor fixed";
            return false;
        }
        steps_.push_back(s);
        link_names_.push_back(l->getName());
    }
    return true;
}

bool ArmChain::pose(std::span<const double> q, const std::string& link, Eigen::Isometry3d& out) const {
    if (q.size() != joint_names_.size()) return false;
    Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        // The fixed origin comes first, then the joint's turn about its axis in the turned frame;
        // swapping them would swing the link's own offset around the joint.
        t = t * steps_[i].origin;
        if (steps_[i].joint >= 0) t.rotate(Eigen::AngleAxisd(q[steps_[i].joint], steps_[i].axis));
        if (!link.empty() && link_names_[i] == link) {
            out = t;
            return true;
        }
    }
    out = t;
    return link.empty() || (!link_names_.empty() && link_names_.back() == link);
}

namespace {

// Position then rotation (angle times axis) that takes the tip at t to target.
Eigen::Matrix<double, 6, 1> twist_to(const Eigen::Isometry3d& t, const Eigen::Isometry3d& target) {
    Eigen::Matrix<double, 6, 1> e;
    e.head<3>() = target.translation() - t.translation();
    // Multiplying by the transpose on this side gives the turn in base axes, as the Jacobian
    // columns need. The angle lies between 0 and pi, so the shorter way round is taken.
    const Eigen::AngleAxisd r(target.linear() * t.linear().transpose());
    e.tail<3>() = r.angle() * r.axis();
    return e;
}

}  // namespace

void ArmChain::error(std::span<const double> q, const Eigen::Isometry3d& target, double& position,
                     double& angle) const {
    Eigen::Isometry3d t;
    pose(q, std::string(), t);
    const Eigen::Matrix<double, 6, 1> e = twist_to(t, target);
    position = e.head<3>().norm();
    angle = e.tail<3>().norm();
}

bool ArmChain::refine(std::span<double> q, const Eigen::Isometry3d& target, double position_tol, double angle_tol,
                      const JointLimits* limits, bool persist) const {
    const int n = static_cast<int>(joint_names_.size());
    if (joint_names_.size() > kMaxJoints) return false;
    Eigen::Matrix<double, 6, Eigen::Dynamic, 0, 6, kMaxJoints> jac(6, n);
    Joints best = Joints::of(q);
    double best_error = std::numeric_limits<double>::infinity();
    double damping = 1e-6;
    for (int iteration = 0; iteration < 24; ++iteration) {
        if (iteration == 12) {
            // A miss of 1.0 is exactly on tolerance. Only a persisting call that still misses goes
            // on, restarting from its best iterate with lighter damping.
            if (best_error <= 1.0 || !persist) break;
            std::copy_n(best.value.begin(), q.size(), q.begin());
            damping = 1e-10;
        }
        // The tip and every joint's axis and place in the base frame.
        Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
        Eigen::Vector3d axes[kMaxJoints], places[kMaxJoints];
        for (const Step& s : steps_) {
            t = t * s.origin;
            if (s.joint < 0) continue;
            axes[s.joint] = t.linear() * s.axis;
            places[s.joint] = t.translation();
            t.rotate(Eigen::AngleAxisd(q[s.joint], s.axis));
        }
        const Eigen::Matrix<double, 6, 1> e = twist_to(t, target);
        // Near a singularity a step can make things worse: the best iterate counts.
        const double err = std::max(e.head<3>().norm() / position_tol, e.tail<3>().norm() / angle_tol);
        const bool better = err < best_error;
        if (better) {
            best_error = err;
            best = Joints::of(q);
        }
        if (err <= 1e-3) break;  // as close as doubles get
        // Iteration 12 only measures the restored best again, which cannot count as better, so
        // judging starts at 13. From 1e-10, an improvement gives 1e-12 and a setback 1e-8.
        if (iteration > 12) damping = better ? std::max(damping * 1e-2, 1e-14) : std::min(damping * 1e2, 1e-6);
        for (int j = 0; j < n; ++j) {
            // Tip motion per radian is the axis crossed with the lever arm: a tip 0.5 m along x
            // from a z axis moves 0.5 m along y.
            jac.block<3, 1>(0, j) = axes[j].cross(t.translation() - places[j]);
            jac.block<3, 1>(3, j) = axes[j];
        }
        // The damped least-norm step: also right for a seventh joint, and
        // bounded where a straight wrist, elbow or shoulder makes the Jacobian
        // singular (damped enough that two joints lined up there do not swing
        // against each other). A joint held on its limit drops out, and the
        // step is taken again.
        Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMaxJoints, 1> step(n);
        bool held[kMaxJoints] = {};
        // Every repeat needs a newly held joint, so n + 1 passes are enough. A zeroed column makes
        // that joint's step zero; the next iteration rebuilds the Jacobian and frees it again.
        for (int pass = 0; pass <= n; ++pass) {
            const Eigen::Matrix<double, 6, 6> jjt =
                jac * jac.transpose() + damping * Eigen::Matrix<double, 6, 6>::Identity();
            step = jac.transpose() * jjt.ldlt().solve(e);
            if (!limits) break;
            bool more = false;
            for (int j = 0; j < n; ++j)
                if (!held[j] &&
                    ((q[j] <= limits->lower[j] && step[j] < 0) || (q[j] >= limits->upper[j] && step[j] > 0))) {
                    held[j] = more = true;
                    jac.col(j).setZero();
                }
            if (!more) break;
        }
        for (int j = 0; j < n; ++j) {
            q[j] += step[j];
            // Clamping puts an overshooting joint exactly on its limit, where the next iteration's
            // hold test can recognise it.
            if (limits) q[j] = std::clamp(q[j], limits->lower[j], limits->upper[j]);
        }
    }
    // The last step may be unmeasured or worse, so q gets the best iterate back, even when the
    // result is false.
    std::copy_n(best.value.begin(), q.size(), q.begin());
    return best_error <= 1.0;
}

// Needs at least six values. The results may leave the joint limits, as 2.0 becomes about 5.14, so
// callers bring them back by whole turns.
void ArmChain::to_wrist_twin(std::span<double> q) {
    q[3] += M_PI;
    q[4] = -q[4];
    q[5] += M_PI;
}

bool ArmChain::has_wrist_twins() const {
    if (joint_names_.size() != 6) return false;
    for (int k = 0; k < 8; ++k) {
        std::vector<double> q(6);
        // Spreads eight joint sets over -pi to pi: k = 0, i = 0 gives 0.31 pi - pi, about -2.17. A
        // single set where the two tips differ rules twins out.
        for (int i = 0; i < 6; ++i) q[i] = std::fmod(0.31 + 0.53 * k + 0.17 * i, 2.0) * M_PI - M_PI;
        Eigen::Isometry3d a, b;
        pose(q, std::string(), a);
        to_wrist_twin(q);
        pose(q, std::string(), b);
        if (!a.isApprox(b, 1e-6)) return false;
    }
    return true;
}

}  // namespace nq_kinematics
