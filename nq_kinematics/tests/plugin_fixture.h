// The plugin as MoveIt gets it: loaded by pluginlib under moveit_core, its
// parameters on a node, initialized with a robot model built from the arm's
// description and a group "arm", the chain <prefix>base_link -> <prefix>tool0.
#ifndef NQ_KINEMATICS_TESTS_PLUGIN_FIXTURE_H
#define NQ_KINEMATICS_TESTS_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include <moveit/kinematics_base/kinematics_base.h>
#include <moveit/robot_model/robot_model.h>
#include <cstdlib>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/jntarray.hpp>
#include <memory>
#include <pluginlib/class_loader.hpp>
#include <random>
#include <rclcpp/rclcpp.hpp>
#include <string>
#include <vector>

#include "urdf_chain.h"

namespace nq_kinematics_test {

struct Arm {
    int type;
    int sensor;
    std::string name;  // of its description: nq41_t, ...
};

// Every model and sensor that has a description.
inline std::vector<Arm> described_arms() {
    std::vector<Arm> arms;
    for (int t = 0; t < 16; ++t)
        for (int s = 0; s < 4; ++s)
            if (const char* name = Algo_Robot_Description_Name(t, s)) arms.push_back({t, s, name});
    return arms;
}

// A described arm with that many joints.
inline Arm arm_with_joints(std::size_t joints) {
    for (const Arm& a : described_arms())
        if (urdf_chain(description(a.type, a.sensor, ""), "").lower.size() == joints) return a;
    return {-1, -1, ""};
}

inline std::string srdf_of(const std::string& prefix, const std::string& tip = "tool0") {
    return "<?xml version=\"1.0\"?><robot name=\"nq\"><group name=\"arm\"><chain base_link=\"" + prefix +
           "base_link\" tip_link=\"" + prefix + tip + "\"/></group></robot>";
}

// model and sensor as the description's name splits them ("28_second_pg" -> "28_second", "pg").
inline std::pair<std::string, std::string> model_and_sensor(const std::string& name) {
    const std::size_t cut = name.rfind('_');
    return {name.substr(0, cut), name.substr(cut + 1)};
}

struct Loaded {
    std::shared_ptr<moveit::core::RobotModel> model;
    // Outlives the solver, as MoveIt's loader does: its library is unloaded last.
    std::shared_ptr<pluginlib::ClassLoader<kinematics::KinematicsBase>> loader;
    std::shared_ptr<kinematics::KinematicsBase> solver;
    bool initialized = false;
    UrdfChain reference;
};

struct Config {
    Arm arm;
    std::string prefix;
    std::string nq_model;  // parameter values; "" leaves one undeclared
    std::string nq_sensor;
    std::string base;  // frames given to initialize; "" for <prefix>base_link, <prefix>tool0
    std::string tip;
};

inline Config setup_of(const Arm& arm, const std::string& prefix = "") {
    const auto [model, sensor] = model_and_sensor(arm.name);
    return {arm, prefix, model, sensor, "", ""};
}

inline Loaded load(const Config& s) {
    if (!rclcpp::ok()) rclcpp::init(0, nullptr);
    Loaded out;
    const std::string text = description(s.arm.type, s.arm.sensor, s.prefix);
    out.reference = urdf_chain(text, s.prefix);
    auto srdf = std::make_shared<srdf::Model>();
    const urdf::ModelInterfaceSharedPtr urdf = urdf::parseURDF(text);
    EXPECT_TRUE(urdf && srdf->initString(*urdf, srdf_of(s.prefix)));
    out.model = std::make_shared<moveit::core::RobotModel>(urdf, srdf);
    auto node = std::make_shared<rclcpp::Node>("move_group");
    if (!s.nq_model.empty()) node->declare_parameter("robot_description_kinematics.arm.nq_model", s.nq_model);
    if (!s.nq_sensor.empty()) node->declare_parameter("robot_description_kinematics.arm.nq_sensor", s.nq_sensor);
    setenv("AMENT_PREFIX_PATH", NQ_AMENT_PREFIX, 1);
    out.loader = std::make_shared<pluginlib::ClassLoader<kinematics::KinematicsBase>>("moveit_core",
                                                                                      "kinematics::KinematicsBase");
    out.solver = out.loader->createSharedInstance("nq_kinematics/NqKinematicsPlugin");
    out.initialized = out.solver->initialize(node, *out.model, "arm", s.base.empty() ? s.prefix + "base_link" : s.base,
                                             {s.tip.empty() ? s.prefix + "tool0" : s.tip}, 0.1);
    return out;
}

inline geometry_msgs::msg::Pose pose_msg(const KDL::Frame& f) {
    geometry_msgs::msg::Pose p;
    p.position.x = f.p.x();
    p.position.y = f.p.y();
    p.position.z = f.p.z();
    f.M.GetQuaternion(p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w);
    return p;
}

// Tool0 at q by the URDF's chain.
inline KDL::Frame tool0_at(const UrdfChain& c, const std::vector<double>& q) {
    KDL::ChainFkSolverPos_recursive fk(c.chain);
    KDL::JntArray j(static_cast<unsigned>(q.size()));
    for (std::size_t i = 0; i < q.size(); ++i) j(static_cast<unsigned>(i)) = q[i];
    KDL::Frame f;
    fk.JntToCart(j, f);
    return f;
}

// Position (m) and angle (rad) between tool0 at q and the pose.
inline std::pair<double, double> miss(const UrdfChain& c, const std::vector<double>& q,
                                      const geometry_msgs::msg::Pose& p) {
    const KDL::Frame at = tool0_at(c, q);
    const KDL::Frame want(KDL::Rotation::Quaternion(p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w),
                          KDL::Vector(p.position.x, p.position.y, p.position.z));
    KDL::Vector axis;
    return {(at.p - want.p).Norm(), (want.M.Inverse() * at.M).GetRotAngle(axis)};
}

inline std::vector<double> random_joints(const UrdfChain& c, std::mt19937& random) {
    std::vector<double> q(c.lower.size());
    for (std::size_t i = 0; i < q.size(); ++i)
        q[i] = std::uniform_real_distribution<double>(c.lower[i], c.upper[i])(random);
    return q;
}

inline bool inside(const UrdfChain& c, const std::vector<double>& q) {
    for (std::size_t i = 0; i < q.size(); ++i)
        if (!(q[i] >= c.lower[i] && q[i] <= c.upper[i])) return false;
    return q.size() == c.lower.size();
}

}  // namespace nq_kinematics_test

#endif  // NQ_KINEMATICS_TESTS_PLUGIN_FIXTURE_H
