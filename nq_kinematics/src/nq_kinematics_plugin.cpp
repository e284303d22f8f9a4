#include "nq_kinematics/nq_kinematics_plugin.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include <pluginlib/class_list_macros.hpp>

#include "arm_chain.h"
#include "arm_model.h"
#include "candidates.h"

namespace nq_kinematics {
namespace {

const rclcpp::Logger kLogger = rclcpp::get_logger("nq_kinematics");

// The library answers in single precision; its answers are refined in double
// to this (m, rad), a hundredth of what a planner asks.
constexpr double kTolerance = 1e-7;
// A reference strictly inside the limits: the library refuses one on them.
constexpr double kInside = 1e-4;
// The library's model and the URDF's chain must agree this closely.
constexpr double kModelPosition = 1e-4;
constexpr double kModelAngle = 1e-3;

bool target_of(const geometry_msgs::msg::Pose& p, Eigen::Isometry3d& out) {
    const Eigen::Quaterniond q(p.orientation.w, p.orientation.x, p.orientation.y, p.orientation.z);
    const Eigen::Vector3d t(p.position.x, p.position.y, p.position.z);
    if (!t.allFinite() || !q.coeffs().allFinite() || q.norm() < 1e-6) return false;
    out = Eigen::Translation3d(t) * q.normalized();
    return true;
}

geometry_msgs::msg::Pose message_of(const Eigen::Isometry3d& t) {
    geometry_msgs::msg::Pose p;
    p.position.x = t.translation().x();
    p.position.y = t.translation().y();
    p.position.z = t.translation().z();
    const Eigen::Quaterniond q(t.linear());
    p.orientation.w = q.w();
    p.orientation.x = q.x();
    p.orientation.y = q.y();
    p.orientation.z = q.z();
    return p;
}

// A seed this near the pose may lie on a branch of its own, which Newton
// steps from it find; from farther away they rarely converge at all.
constexpr double kNearPosition = 0.25;  // m
constexpr double kNearAngle = 0.6;      // rad

bool near_target(const ArmChain& chain, std::span<const double> q, const Eigen::Isometry3d& target) {
    double position = 0.0, angle = 0.0;
    chain.error(q, target, position, angle);
    return position <= kNearPosition && angle <= kNearAngle;
}

// Small turns of the tool about its own axes, either way.
const std::vector<Eigen::Isometry3d>& nudges() {
    static const std::vector<Eigen::Isometry3d> all = [] {
        std::vector<Eigen::Isometry3d> n;
        for (int axis = 0; axis < 3; ++axis)
            for (double angle : {0.1, -0.1}) n.emplace_back(Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(axis)));
        return n;
    }();
    return all;
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A six-joint arm's wrist centre within the library's 50 µm of joint 1's axis:
// the library then keeps joint 1 at the reference's and meets the target only
// to within that distance, which Newton steps cannot mend (joint 1 barely moves
// the wrist centre there). Its answer to a reference of joint 1 at x misses by
// the wrist centre's offset across that arm plane, |miss|² = r²·sin²(θ - x), a
// sinusoid in 2x that a few references fix, and with it joint 1's two values θ
// and θ + π. NaN when the misses do not follow it.
double joint_one_beside_axis(const ArmModel& arm, const ArmChain& chain, std::vector<double> reference,
                             const JointLimits& limits, const Eigen::Isometry3d& target) {
    constexpr double kFarthest = 1e-4;  // m: twice the library's 50 µm, and more
    Eigen::Matrix<double, 6, 3> rows;
    Eigen::Matrix<double, 6, 1> misses;
    int used = 0;
    for (int k = -2; k <= 3; ++k) {
        const double x = k * M_PI / 6.0;
        if (!(x > limits.lower[0] + kInside && x < limits.upper[0] - kInside)) continue;
        reference[0] = x;
        std::array<Joints, ArmModel::kMaxSolutions> answers;
        if (arm.solve(reference, target, answers) == 0) continue;
        double position = 0.0, angle = 0.0;
        chain.error(answers[0].all(), target, position, angle);
        if (position > kFarthest) return std::numeric_limits<double>::quiet_NaN();
        rows.row(used) << 1.0, -std::cos(2.0 * x), -std::sin(2.0 * x);
        misses(used++) = position * position;
    }
    if (used < 3) return std::numeric_limits<double>::quiet_NaN();
    // |miss|² = A - B·cos 2x - C·sin 2x, with A = r²/2, B = A·cos 2θ, C = A·sin 2θ.
    const Eigen::Vector3d abc = rows.topRows(used).colPivHouseholderQr().solve(misses.head(used));
    const double a = abc(0), amplitude = std::hypot(abc(1), abc(2));
    if (!(a > 0.0) || amplitude < 0.5 * a || amplitude > 1.5 * a) return std::numeric_limits<double>::quiet_NaN();
    return 0.5 * std::atan2(abc(2), abc(1));
}

// Seven joints: the references tried after the library's search from the
// seed's found nothing at all. Its search covers the redundant angle, but some
// samples depend on the reference's other joints; a few more references find
// what they hide (random reachable poses: 995 of 1,000 without, all with 4).
constexpr int kLastTries = 16;

// A plugin parameter, looked up as MoveIt looks up a plugin's own (<group>.<name>, <name>, then
// under robot_description_kinematics), as text. move_group declares whatever it is given; a node
// that does not (RViz's, where the MotionPlanning display loads this plugin too) holds them as
// overrides alone, and they are declared here from them. (Humble's KinematicsBase::lookupParam,
// gone from Jazzy's, sees only declared ones.)
std::string plugin_parameter(rclcpp::Node& node, const std::string& group, const std::string& name,
                             const std::string& fallback) {
    const auto& overrides = node.get_node_parameters_interface()->get_parameter_overrides();
    for (const std::string& full : {group + "." + name, name, "robot_description_kinematics." + group + "." + name,
                                    "robot_description_kinematics." + name}) {
        if (!node.has_parameter(full)) {
            const auto given = overrides.find(full);
            if (given == overrides.end()) continue;
            try {
                node.declare_parameter(full, given->second);
            } catch (const rclcpp::exceptions::ParameterAlreadyDeclaredException&) {
                // Another group's plugin declared it meanwhile: the same value.
            }
        }
        const rclcpp::Parameter value = node.get_parameter(full);
        if (value.get_type() == rclcpp::PARAMETER_STRING) return value.as_string();
    }
    return fallback;
}

}  // namespace

NqKinematicsPlugin::NqKinematicsPlugin() = default;
NqKinematicsPlugin::~NqKinematicsPlugin() = default;

bool NqKinematicsPlugin::initialize(const rclcpp::Node::SharedPtr& node, const moveit::core::RobotModel& robot_model,
                                    const std::string& group_name, const std::string& base_frame,
                                    const std::vector<std::string>& tip_frames, double search_discretization) {
    ready_ = false;
    node_ = node;
    storeValues(robot_model, group_name, base_frame, tip_frames, search_discretization);
    const auto fail = [&](const std::string& why) {
        RCLCPP_ERROR(kLogger, "group '%s': %s", group_name.c_str(), why.c_str());
        return false;
    };
    std::string model, sensor;
    model = plugin_parameter(*node, group_name, "nq_model", "");
    sensor = plugin_parameter(*node, group_name, "nq_sensor", "t");
    if (model.empty()) return fail("parameter nq_model is not set (the arm's model as its description names it)");
    arm_ = std::make_unique<ArmModel>();
    if (!arm_->select(model, sensor))
        return fail("nq_model '" + model + "' with nq_sensor '" + sensor + "' names no arm description");

    const moveit::core::JointModelGroup* jmg = robot_model.getJointModelGroup(group_name);
    if (!jmg) return fail("no such group in the robot model");
    std::string why;
    if (!supportsGroup(jmg, &why)) return fail(why);
    if (tip_frames_.size() != 1)
        return fail("one tip frame expected, " + std::to_string(tip_frames_.size()) + " given");
    // The library computes tool0 in base_link of one arm, whatever the names' prefix.
    const std::string& tip = tip_frames_[0];
    const std::string tool0 = "tool0";
    if (tip.size() < tool0.size() || tip.compare(tip.size() - tool0.size(), tool0.size(), tool0) != 0)
        return fail("tip frame '" + tip + "' is not the arm's <prefix>tool0");
    const std::string base = tip.substr(0, tip.size() - tool0.size()) + "base_link";
    if (base_frame_ != base) return fail("base frame '" + base_frame_ + "' is not the arm's '" + base + "'");

    chain_ = std::make_unique<ArmChain>();
    if (!chain_->build(robot_model, base_frame_, tip, &why)) return fail(why);
    if (chain_->joint_names() != jmg->getActiveJointModelNames())
        return fail("the group's joints are not the revolute joints from '" + base_frame_ + "' to '" + tip + "'");
    const std::size_t n = chain_->joint_count();
    if (n < 6 || n > 7) return fail("the chain has " + std::to_string(n) + " joints; the arm has six or seven");

    limits_ = std::make_unique<JointLimits>();
    for (const moveit::core::JointModel::Bounds* b : jmg->getActiveJointModelsBounds()) {
        const moveit::core::VariableBounds& v = b->front();
        limits_->lower.push_back(v.position_bounded_ ? v.min_position_ : -std::numeric_limits<double>::infinity());
        limits_->upper.push_back(v.position_bounded_ ? v.max_position_ : std::numeric_limits<double>::infinity());
    }

    // The model named must be the URDF's arm: tool0 from both at joint sets across the limits.
    for (int k = 0; k < 8; ++k) {
        std::vector<double> q(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double lo = finite_or(limits_->lower[i], -M_PI), hi = finite_or(limits_->upper[i], M_PI);
            q[i] = lo + (hi - lo) * std::fmod(0.13 + 0.37 * k + 0.11 * i, 1.0);
        }
        Eigen::Isometry3d from_urdf, from_library;
        if (!chain_->pose(q, std::string(), from_urdf) || !arm_->pose(q, from_library))
            return fail("the library computes no pose for nq_model '" + model + "'");
        const double position = (from_urdf.translation() - from_library.translation()).norm();
        const double angle = Eigen::AngleAxisd(from_urdf.linear() * from_library.linear().transpose()).angle();
        if (position > kModelPosition || angle > kModelAngle)
            return fail("nq_model '" + model + "' with nq_sensor '" + sensor + "' is not the arm of the robot " +
                        "description: its tool0 lies " + std::to_string(position) + " m away");
    }

    // A model the library has no solver for (all of its DH zero) solves none of its own poses.
    bool solves = false;
    for (int k = 0; k < 8 && !solves; ++k) {
        std::vector<double> q(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double lo = finite_or(limits_->lower[i], -M_PI), hi = finite_or(limits_->upper[i], M_PI);
            q[i] = lo + (hi - lo) * std::fmod(0.29 + 0.41 * k + 0.07 * i, 1.0);
        }
        Eigen::Isometry3d pose;
        std::array<Joints, ArmModel::kMaxSolutions> answers;
        solves = arm_->pose(q, pose) && arm_->solve(q, pose, answers) > 0;
    }
    if (!solves) return fail("the arm library has no inverse kinematics for nq_model '" + model + "'");

    joint_names_ = chain_->joint_names();
    link_names_ = {tip};
    searches_ = n > 6;
    twins_ = chain_->has_wrist_twins();
    ready_ = true;
    // Says which solver a group got: move_group names only the plugin it failed to load.
    RCLCPP_INFO(kLogger, "group '%s': nq_model '%s', nq_sensor '%s', %zu joints from %s to %s", group_name.c_str(),
                model.c_str(), sensor.c_str(), n, base_frame_.c_str(), tip.c_str());
    return true;
}

bool NqKinematicsPlugin::search(const geometry_msgs::msg::Pose& ik_pose, const std::vector<double>& ik_seed_state,
                                double timeout, const std::vector<double>& consistency_limits,
                                std::vector<double>& solution, const IKCallbackFn& solution_callback,
                                moveit_msgs::msg::MoveItErrorCodes& error_code,
                                std::vector<std::vector<double>>* all_solutions) const {
    const auto start = std::chrono::steady_clock::now();
    error_code.val = moveit_msgs::msg::MoveItErrorCodes::NO_IK_SOLUTION;
    if (!ready_) {
        RCLCPP_ERROR(kLogger, "the kinematics solver is not initialized");
        return false;
    }
    const std::size_t n = joint_names_.size();
    if (ik_seed_state.size() != n || (!consistency_limits.empty() && consistency_limits.size() != n)) {
        RCLCPP_ERROR(kLogger, "seed of %zu and consistency limits of %zu values for %zu joints", ik_seed_state.size(),
                     consistency_limits.size(), n);
        return false;
    }
    Eigen::Isometry3d target;
    if (!target_of(ik_pose, target)) return false;

    const JointLimits& limits = *limits_;
    std::vector<double> reference(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double lo = limits.lower[i] + kInside, hi = limits.upper[i] - kInside;
        const double s = std::isfinite(ik_seed_state[i]) ? ik_seed_state[i] : 0.0;
        reference[i] = s < lo ? lo : (s > hi ? hi : s);
    }
    std::vector<Joints> offered;  // every candidate handed out so far
    // Per call, so several threads never share it; a Mersenne twister's seeding
    // alone would cost more than a six-joint query.
    std::minstd_rand random(12345);
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The library's answers (and the seed, for seven joints) become candidates:
    // with their wrist twins, which some closed forms never give, each a whole
    // turn nearer the seed. A duplicate is dropped once refined.
    std::array<Joints, 2 * ArmModel::kMaxSolutions + 1> found;
    std::size_t count = 0;
    const auto add = [&](const Joints& q) {
        found[count] = q;
        turn_nearest(found[count++].all(), ik_seed_state, limits);
    };
    // How many answers the library gave.
    const auto collect = [&](std::span<const double> ref, const Eigen::Isometry3d& pose) {
        std::array<Joints, ArmModel::kMaxSolutions> answers;
        const std::size_t m = arm_->solve(ref, pose, answers);
        count = 0;
        for (std::size_t k = 0; k < m; ++k) {
            add(answers[k]);
            if (!twins_) continue;
            Joints twin = answers[k];
            ArmChain::to_wrist_twin(twin.all());
            add(twin);
        }
        return m;
    };
    // Refines the candidates (six joints: nearest the seed first, so a query
    // refines no more than it hands out) and offers those inside the limits;
    // true once one is accepted.
    const auto offer = [&] {
        // The seven-joint candidates are few, and the seed's own moves far
        // when refined: they are ordered refined.
        if (searches_) {
            std::size_t kept = 0;
            for (std::size_t k = 0; k < count; ++k)
                if (chain_->refine(found[k].all(), target, kTolerance, kTolerance, &limits)) {
                    turn_nearest(found[k].all(), ik_seed_state, limits);
                    found[kept++] = found[k];
                }
            count = kept;
        }
        std::array<std::pair<double, std::size_t>, found.size()> order;
        for (std::size_t k = 0; k < count; ++k) order[k] = {distance2(found[k].all(), ik_seed_state), k};
        std::stable_sort(order.begin(), order.begin() + count,
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (std::size_t k = 0; k < count; ++k) {
            Joints q = found[order[k].second];
            if (!searches_) {
                if (!chain_->refine(q.all(), target, kTolerance, kTolerance, &limits, true)) continue;
                turn_nearest(q.all(), ik_seed_state, limits);
            }
            if (!admissible(q.all(), ik_seed_state, limits, consistency_limits)) continue;
            bool seen = false;
            for (const Joints& o : offered) seen = seen || distance2(o.all(), q.all()) < 1e-12;
            if (seen) continue;
            offered.push_back(q);
            if (all_solutions) continue;
            if (solution_callback) {
                error_code.val = moveit_msgs::msg::MoveItErrorCodes::SUCCESS;
                solution_callback(ik_pose, q.vector(), error_code);
                if (error_code.val != moveit_msgs::msg::MoveItErrorCodes::SUCCESS) continue;
            }
            solution = q.vector();
            error_code.val = moveit_msgs::msg::MoveItErrorCodes::SUCCESS;
            return true;
        }
        return false;
    };
    const std::size_t answered = collect(reference, target);
    // Seven joints: the seed's own branch first. The library's search may
    // settle on another branch where the seed's meets a joint limit, while
    // steps from a seed this close keep to it, holding that joint on its limit
    // and moving the others. Refined here, so that it is ordered by where it
    // ends.
    if (searches_ && near_target(*chain_, reference, target)) {
        Joints own = Joints::of(reference);
        if (chain_->refine(own.all(), target, kTolerance, kTolerance, &limits)) add(own);
    }
    if (offer()) return true;
    if (!searches_ && offered.empty() && answered > 0) {
        const double theta = joint_one_beside_axis(*arm_, *chain_, reference, limits, target);
        std::vector<double> across = reference;
        for (double j1 : {theta, theta + M_PI, theta - M_PI}) {
            if (!(j1 > limits.lower[0] + kInside && j1 < limits.upper[0] - kInside)) continue;  // NaN too
            across[0] = j1;
            collect(across, target);
            if (offer()) return true;
        }
    }
    // The closed forms, in single precision, can miss a pose close to one
    // their formulas treat apart (a joint near zero): the answers for poses
    // beside it, refined onto it, find it.
    if (!searches_ && offered.empty())
        for (const Eigen::Isometry3d& nudge : nudges()) {
            collect(reference, target * nudge);
            if (offer()) return true;
            if (!offered.empty()) break;
        }
    // Seven joints: the search from another reference finds other solutions,
    // until the time is up. The library's search already went over the whole
    // range of the redundant angle on every branch: when it found nothing
    // there, a few other references (which pick other branches' samples) are
    // all that is left to try.
    for (int k = 0; searches_ && !all_solutions && elapsed() < timeout && (answered > 0 || k < kLastTries); ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            const double lo = finite_or(limits.lower[i], -M_PI) + kInside;
            const double hi = finite_or(limits.upper[i], M_PI) - kInside;
            reference[i] = std::uniform_real_distribution<double>(lo, hi)(random);
        }
        collect(reference, target);
        if (offer()) return true;
    }
    if (all_solutions && !offered.empty()) {
        std::stable_sort(offered.begin(), offered.end(), [&](const Joints& x, const Joints& y) {
            return distance2(x.all(), ik_seed_state) < distance2(y.all(), ik_seed_state);
        });
        all_solutions->clear();
        for (const Joints& q : offered) all_solutions->push_back(q.vector());
        solution = offered.front().vector();
        error_code.val = moveit_msgs::msg::MoveItErrorCodes::SUCCESS;
        return true;
    }
    error_code.val = searches_ && elapsed() >= timeout ? moveit_msgs::msg::MoveItErrorCodes::TIMED_OUT
                                                       : moveit_msgs::msg::MoveItErrorCodes::NO_IK_SOLUTION;
    return false;
}

bool NqKinematicsPlugin::getPositionIK(const geometry_msgs::msg::Pose& ik_pose,
                                       const std::vector<double>& ik_seed_state, std::vector<double>& solution,
                                       moveit_msgs::msg::MoveItErrorCodes& error_code,
                                       const kinematics::KinematicsQueryOptions&) const {
    return search(ik_pose, ik_seed_state, default_timeout_, {}, solution, IKCallbackFn(), error_code, nullptr);
}

bool NqKinematicsPlugin::getPositionIK(const std::vector<geometry_msgs::msg::Pose>& ik_poses,
                                       const std::vector<double>& ik_seed_state,
                                       std::vector<std::vector<double>>& solutions,
                                       kinematics::KinematicsResult& result,
                                       const kinematics::KinematicsQueryOptions& options) const {
    result.solution_percentage = 0.0;
    solutions.clear();
    if (options.discretization_method != kinematics::DiscretizationMethods::NO_DISCRETIZATION) {
        result.kinematic_error = kinematics::KinematicErrors::UNSUPORTED_DISCRETIZATION_REQUESTED;
        return false;
    }
    if (ik_poses.empty()) {
        result.kinematic_error = kinematics::KinematicErrors::EMPTY_TIP_POSES;
        return false;
    }
    if (ik_poses.size() != 1) {
        result.kinematic_error = kinematics::KinematicErrors::MULTIPLE_TIPS_NOT_SUPPORTED;
        return false;
    }
    std::vector<double> first;
    moveit_msgs::msg::MoveItErrorCodes error_code;
    if (!search(ik_poses[0], ik_seed_state, default_timeout_, {}, first, IKCallbackFn(), error_code, &solutions)) {
        result.kinematic_error = kinematics::KinematicErrors::NO_SOLUTION;
        return false;
    }
    result.kinematic_error = kinematics::KinematicErrors::OK;
    result.solution_percentage = 1.0;
    return true;
}

bool NqKinematicsPlugin::searchPositionIK(const geometry_msgs::msg::Pose& ik_pose,
                                          const std::vector<double>& ik_seed_state, double timeout,
                                          std::vector<double>& solution, moveit_msgs::msg::MoveItErrorCodes& error_code,
                                          const kinematics::KinematicsQueryOptions&) const {
    return search(ik_pose, ik_seed_state, timeout, {}, solution, IKCallbackFn(), error_code, nullptr);
}

bool NqKinematicsPlugin::searchPositionIK(const geometry_msgs::msg::Pose& ik_pose,
                                          const std::vector<double>& ik_seed_state, double timeout,
                                          const std::vector<double>& consistency_limits, std::vector<double>& solution,
                                          moveit_msgs::msg::MoveItErrorCodes& error_code,
                                          const kinematics::KinematicsQueryOptions&) const {
    return search(ik_pose, ik_seed_state, timeout, consistency_limits, solution, IKCallbackFn(), error_code, nullptr);
}

bool NqKinematicsPlugin::searchPositionIK(const geometry_msgs::msg::Pose& ik_pose,
                                          const std::vector<double>& ik_seed_state, double timeout,
                                          std::vector<double>& solution, const IKCallbackFn& solution_callback,
                                          moveit_msgs::msg::MoveItErrorCodes& error_code,
                                          const kinematics::KinematicsQueryOptions&) const {
    return search(ik_pose, ik_seed_state, timeout, {}, solution, solution_callback, error_code, nullptr);
}

bool NqKinematicsPlugin::searchPositionIK(const geometry_msgs::msg::Pose& ik_pose,
                                          const std::vector<double>& ik_seed_state, double timeout,
                                          const std::vector<double>& consistency_limits, std::vector<double>& solution,
                                          const IKCallbackFn& solution_callback,
                                          moveit_msgs::msg::MoveItErrorCodes& error_code,
                                          const kinematics::KinematicsQueryOptions&) const {
    return search(ik_pose, ik_seed_state, timeout, consistency_limits, solution, solution_callback, error_code,
                  nullptr);
}

bool NqKinematicsPlugin::getPositionFK(const std::vector<std::string>& link_names,
                                       const std::vector<double>& joint_angles,
                                       std::vector<geometry_msgs::msg::Pose>& poses) const {
    if (!ready_ || joint_angles.size() != joint_names_.size()) return false;
    poses.clear();
    for (const std::string& link : link_names) {
        Eigen::Isometry3d t;
        if (link.empty() || !chain_->pose(joint_angles, link, t)) return false;
        poses.push_back(message_of(t));
    }
    return true;
}

const std::vector<std::string>& NqKinematicsPlugin::getJointNames() const { return joint_names_; }
const std::vector<std::string>& NqKinematicsPlugin::getLinkNames() const { return link_names_; }

}  // namespace nq_kinematics

PLUGINLIB_EXPORT_CLASS(nq_kinematics::NqKinematicsPlugin, kinematics::KinematicsBase)
