// The library's own model of one arm (type and sensor), named as its
// description is: what the plugin asks of the library, in radians.
#ifndef NQ_KINEMATICS_ARM_MODEL_H
#define NQ_KINEMATICS_ARM_MODEL_H

#include <Eigen/Geometry>
#include <span>
#include <string>

#include "candidates.h"

namespace nq_kinematics {

class ArmModel {
public:
    // The pair whose description is called "<model>_<sensor>" (nq41_t, 57_pg, ...).
    bool select(const std::string& model, const std::string& sensor);

    // Tool0 in base_link at q (joint_count values); false when the library refuses.
    bool pose(std::span<const double> q, Eigen::Isometry3d& out) const;

    // The library's solutions for target inside its limits, nearest to the
    // reference first, into out (at most kMaxSolutions); how many, 0 when it
    // finds none.
    static constexpr std::size_t kMaxSolutions = 16;
    std::size_t solve(std::span<const double> reference, const Eigen::Isometry3d& target,
                      std::span<Joints, kMaxSolutions> out) const;

private:
    int type_ = -1;
    int sensor_ = -1;
};

}  // namespace nq_kinematics

#endif  // NQ_KINEMATICS_ARM_MODEL_H
