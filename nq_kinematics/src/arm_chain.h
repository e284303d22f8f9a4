// The group's chain as the URDF gives it, in double precision: forward
// kinematics of the tip, and the refinement of a solution the library found in
// single precision until the tip meets its pose as closely as doubles allow.
#ifndef NQ_KINEMATICS_ARM_CHAIN_H
#define NQ_KINEMATICS_ARM_CHAIN_H

#include <Eigen/Geometry>
#include <span>
#include <string>
#include <vector>

#include "moveit_core.h"

#include "candidates.h"

namespace nq_kinematics {

class ArmChain {
public:
    // The links from below base to tip; false (why in *error) unless tip lies
    // below base with revolute joints only between them.
    bool build(const moveit::core::RobotModel& model, const std::string& base, const std::string& tip,
               std::string* error);

    std::size_t joint_count() const { return joint_names_.size(); }
    const std::vector<std::string>& joint_names() const { return joint_names_; }
    const std::vector<std::string>& link_names() const { return link_names_; }

    // The pose of link (a name of link_names(), or the tip when empty) in base.
    bool pose(std::span<const double> q, const std::string& link, Eigen::Isometry3d& out) const;

    // Newton steps toward target from q; true when the tip is within
    // position_tol (m) and angle_tol (rad) of it. With limits, the steps stay
    // inside them: a joint on a limit that a step would push past it is held
    // there while the others (a seventh joint's redundancy) make up for it.
    // Persisting, when those steps fall short, twelve more from the best of
    // them, damped less while they improve: near a singularity the damping
    // alone holds back a miss that lies along a direction the joints barely
    // move the tip.
    bool refine(std::span<double> q, const Eigen::Isometry3d& target, double position_tol, double angle_tol,
                const JointLimits* limits = nullptr, bool persist = false) const;

    // Whether joints 4 and 6 each turned half a turn with joint 5 mirrored
    // leave the tool where it was (a six-joint arm whose wrist axes meet).
    bool has_wrist_twins() const;
    static void to_wrist_twin(std::span<double> q);

    // Position (m) and angle (rad) between the tip at q and target.
    void error(std::span<const double> q, const Eigen::Isometry3d& target, double& position, double& angle) const;

private:
    struct Step {
        Eigen::Isometry3d origin;  // from the previous link
        Eigen::Vector3d axis;      // of its revolute joint
        int joint;                 // index into q; -1 for a fixed joint
    };
    std::vector<Step> steps_;
    std::vector<std::string> joint_names_;
    std::vector<std::string> link_names_;  // the link each step ends in
};

}  // namespace nq_kinematics

#endif  // NQ_KINEMATICS_ARM_CHAIN_H
