// The plugin as MoveIt gets it: loaded by name through pluginlib's loader under
// moveit_core, its parameters on the move_group node, initialized for a robot
// model built from the description and semantic description nq_moveit writes,
// with the frames move_group gives: the parent of the group's first joint and
// the group's last link (<prefix>base_link and <prefix>tool0).
#ifndef NQ_KINEMATICS_TESTS_PLUGIN_FIXTURE_H
#define NQ_KINEMATICS_TESTS_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ament_index_cpp/get_package_prefix.hpp>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/jntarray.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <pluginlib/class_loader.hpp>
#include <random>
#include <rclcpp/rclcpp.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "moveit_core.h"

#include "urdf_chain.h"

namespace nq_kinematics_test {

struct Arm {
    int type;
    int sensor;
    std::string name;  // of its description: nq41_t, ...
};

// Test names and failures show the arm's name.
inline void PrintTo(const Arm& arm, std::ostream* out) { *out << arm.name; }

// Every model and sensor that has a description.
inline std::vector<Arm> described_arms() {
    std::vector<Arm> arms;
    for (int t = 0; t < 16; ++t)
        for (int s = 0; s < 4; ++s)
            if (const char* name = Algo_Robot_Description_Name(t, s)) arms.push_back({t, s, name});
    return arms;
}

// The described arm of that name ({-1, -1, name} when there is none).
inline Arm arm_named(const std::string& name) {
    for (const Arm& a : described_arms())
        if (a.name == name) return a;
    return {-1, -1, name};
}

// A described arm with that many joints.
inline Arm arm_with_joints(std::size_t joints) {
    for (const Arm& a : described_arms())
        if (urdf_chain(description(a.type, a.sensor, ""), "").lower.size() == joints) return a;
    return {-1, -1, ""};
}

// model and sensor as the description's name splits them ("28_second_pg" -> "28_second", "pg").
inline std::pair<std::string, std::string> model_and_sensor(const std::string& name) {
    const std::size_t cut = name.rfind('_');
    return {name.substr(0, cut), name.substr(cut + 1)};
}

struct Files {
    std::string urdf, srdf;
};

// robot.urdf and robot.srdf as nq_moveit writes them for the launch file, once per arm and prefix.
inline Files configuration(const std::string& model, const std::string& sensor, const std::string& prefix) {
    static std::mutex mutex;
    static std::map<std::string, Files> written;
    const std::lock_guard<std::mutex> lock(mutex);
    const std::string key = model + "_" + sensor + "/" + prefix;
    if (const auto it = written.find(key); it != written.end()) return it->second;
    const std::string program =
        ament_index_cpp::get_package_prefix("nq_moveit_config") + "/lib/nq_moveit_config/nq_moveit";
    std::string folder = (std::filesystem::temp_directory_path() / "nq_kinematics_test_XXXXXX").string();
    if (!mkdtemp(folder.data())) throw std::runtime_error("no temporary folder");
    const std::string command = "'" + program + "' --model '" + model + "' --sensor '" + sensor + "' --prefix '" +
                                prefix + "' --out '" + folder + "/c'";
    const int status = std::system(command.c_str());
    const auto read = [&](const char* name) {
        std::ifstream in(folder + "/c/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    Files files{read("robot.urdf"), read("robot.srdf")};
    std::filesystem::remove_all(folder);
    if (status != 0 || files.urdf.empty() || files.srdf.empty())
        throw std::runtime_error(command + " failed with status " + std::to_string(status));
    return written[key] = files;
}

// nq_moveit refuses a model the library has no solver for: the plugin's own refusal of one is
// shown on its description (as nq_urdf writes it) with the semantic description of a solvable
// seven-joint arm, whose group, link and joint names it shares.
inline Files unsolvable_configuration(const std::string& model, const std::string& sensor, const std::string& prefix) {
    const std::string program = ament_index_cpp::get_package_prefix("nq_description") + "/lib/nq_description/nq_urdf";
    const std::string command =
        "'" + program + "' --model '" + model + "' --sensor '" + sensor + "' --prefix '" + prefix + "'";
    std::string urdf;
    if (FILE* out = popen(command.c_str(), "r")) {
        char block[4096];
        for (std::size_t n; (n = fread(block, 1, sizeof block, out)) > 0;) urdf.append(block, n);
        if (pclose(out) != 0) urdf.clear();
    }
    if (urdf.empty()) throw std::runtime_error(command + " failed");
    std::string srdf = configuration("nq51", sensor, prefix).srdf;
    const std::string named = "name=\"nq51_" + sensor + "\"";
    if (const std::size_t at = srdf.find(named); at != std::string::npos)
        srdf.replace(at, named.size(), "name=\"" + model + "_" + sensor + "\"");
    return {urdf, srdf};
}

inline Files configuration(const Arm& arm, const std::string& prefix) {
    const auto [model, sensor] = model_and_sensor(arm.name);
    if (arm.type == ROBOT_TYPE_GENERIC_7) return unsolvable_configuration(model, sensor, prefix);
    return configuration(model, sensor, prefix);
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
    std::string base;  // frames given to initialize; "" for those move_group gives
    std::string tip;
    std::string solver = "nq_kinematics/NqKinematicsPlugin";
    // As RViz's node holds them: given, not declared.
    bool overrides_only = false;
};

inline Config setup_of(const Arm& arm, const std::string& prefix = "") {
    const auto [model, sensor] = model_and_sensor(arm.name);
    return {arm, prefix, model, sensor, "", "", "nq_kinematics/NqKinematicsPlugin"};
}

// This build's plugin before any installed one.
inline void find_this_build_first() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = std::getenv("AMENT_PREFIX_PATH");
        const std::string first = NQ_KINEMATICS_TEST_PREFIX;
        setenv("AMENT_PREFIX_PATH", (path && *path ? first + ":" + path : first).c_str(), 1);
        if (!rclcpp::ok()) rclcpp::init(0, nullptr);
    });
}

inline Loaded load(const Config& s) {
    find_this_build_first();
    Loaded out;
    const Files files = configuration(s.arm, s.prefix);
    out.reference = urdf_chain(files.urdf, s.prefix);
    auto srdf = std::make_shared<srdf::Model>();
    const urdf::ModelInterfaceSharedPtr urdf = urdf::parseURDF(files.urdf);
    if (!urdf || !srdf->initString(*urdf, files.srdf)) throw std::runtime_error("nq_moveit's files do not parse");
    out.model = std::make_shared<moveit::core::RobotModel>(urdf, srdf);
    const moveit::core::JointModelGroup* group = out.model->getJointModelGroup("arm");
    if (!group) throw std::runtime_error("nq_moveit's semantic description has no group arm");
    // Parameters as the launch file gives them to move_group, which declares them, or to RViz.
    std::vector<rclcpp::Parameter> given;
    if (!s.nq_model.empty()) given.emplace_back("robot_description_kinematics.arm.nq_model", s.nq_model);
    if (!s.nq_sensor.empty()) given.emplace_back("robot_description_kinematics.arm.nq_sensor", s.nq_sensor);
    // Each load a namespace of its own: two nodes of one name in a process share rcl's rosout entry, and
    // Jazzy's rcl then never frees the second one's publisher.
    static std::atomic<int> loads{0};
    auto node =
        std::make_shared<rclcpp::Node>(s.overrides_only ? "rviz" : "move_group", "/load" + std::to_string(loads++),
                                       rclcpp::NodeOptions().parameter_overrides(given));
    if (!s.overrides_only)
        for (const rclcpp::Parameter& p : given) node->declare_parameter(p.get_name(), p.get_parameter_value());
    out.loader = std::make_shared<pluginlib::ClassLoader<kinematics::KinematicsBase>>("moveit_core",
                                                                                      "kinematics::KinematicsBase");
    out.solver = out.loader->createSharedInstance(s.solver);
    const std::string base = s.base.empty() ? group->getJointModels().front()->getParentLinkModel()->getName() : s.base;
    const std::string tip = s.tip.empty() ? group->getLinkModelNames().back() : s.tip;
    out.initialized = out.solver->initialize(node, *out.model, "arm", base, {tip}, 0.1);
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

// Euclidean distance between two joint vectors.
inline double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

inline bool inside(const UrdfChain& c, const std::vector<double>& q) {
    for (std::size_t i = 0; i < q.size(); ++i)
        if (!(q[i] >= c.lower[i] && q[i] <= c.upper[i])) return false;
    return q.size() == c.lower.size();
}

}  // namespace nq_kinematics_test

#endif  // NQ_KINEMATICS_TESTS_PLUGIN_FIXTURE_H
