// The arm's chain from <prefix>base_link to <prefix>tool0 as Orocos KDL builds
// it from urdfdom's joints (a revolute joint turns about its axis at its
// origin, then the origin places the child), with the URDF's joint limits: the
// independent reference the plugin's tests and benchmark compare with.
#ifndef NQ_KINEMATICS_TESTS_URDF_CHAIN_H
#define NQ_KINEMATICS_TESTS_URDF_CHAIN_H

#include <urdf_parser/urdf_parser.h>

#include <algorithm>
#include <kdl/chain.hpp>
#include <kdl/frames.hpp>
#include <string>
#include <vector>

#include <nq_description.h>

namespace nq_kinematics_test {

// The description of a model and sensor with every name after prefix; "" when it has none.
inline std::string description(int type, int sensor, const std::string& prefix) {
    std::vector<char> text(1 << 20);
    int length = 0;
    if (Algo_Robot_Description(type, sensor, prefix.c_str(), nullptr, text.data(), static_cast<int>(text.size()),
                               &length) != 0)
        return "";
    return std::string(text.data(), static_cast<std::size_t>(length));
}

struct UrdfChain {
    KDL::Chain chain;
    std::vector<double> lower, upper;
};

inline KDL::Frame kdl_frame(const urdf::Pose& p) {
    return KDL::Frame(KDL::Rotation::Quaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                      KDL::Vector(p.position.x, p.position.y, p.position.z));
}

inline UrdfChain urdf_chain(const std::string& urdf_text, const std::string& prefix) {
    UrdfChain out;
    const urdf::ModelInterfaceSharedPtr model = urdf::parseURDF(urdf_text);
    if (!model) return out;
    std::vector<urdf::JointConstSharedPtr> joints;
    for (urdf::LinkConstSharedPtr link = model->getLink(prefix + "tool0");
         link && link->name != prefix + "base_link" && link->parent_joint; link = link->getParent())
        joints.push_back(link->parent_joint);
    std::reverse(joints.begin(), joints.end());
    for (const auto& j : joints) {
        const KDL::Frame origin = kdl_frame(j->parent_to_joint_origin_transform);
        if (j->type == urdf::Joint::FIXED) {
            out.chain.addSegment(KDL::Segment(j->child_link_name, KDL::Joint(KDL::Joint::None), origin));
            continue;
        }
        const KDL::Vector axis(j->axis.x, j->axis.y, j->axis.z);
        out.chain.addSegment(KDL::Segment(j->child_link_name,
                                          KDL::Joint(j->name, origin.p, origin.M * axis, KDL::Joint::RotAxis), origin));
        out.lower.push_back(j->limits->lower);
        out.upper.push_back(j->limits->upper);
    }
    return out;
}

}  // namespace nq_kinematics_test

#endif  // NQ_KINEMATICS_TESTS_URDF_CHAIN_H
