/*
 * Turns a FollowJointTrajectory goal into one sample list per joint, or into an error code with a
 * reason. prepare_trajectory matches the joint names first, then checks and copies the points in a
 * single pass. It fills a local job and moves it to the caller's only after the last check, so a
 * refused goal leaves that one untouched.
 */
#include "trajectory_goal.h"

#include <algorithm>
#include <cmath>

#include <control_msgs/action/follow_joint_trajectory.hpp>

namespace {

using Result = control_msgs::action::FollowJointTrajectory::Result;

GoalCheck refuse(int32_t code, std::string why) { return GoalCheck{code, std::move(why)}; }

}  // namespace

std::vector<std::string> driver_joint_names(int joint_count, const std::string& prefix) {
    std::vector<std::string> names;
    for (int j = 1; j <= joint_count; ++j) names.push_back(prefix + "joint" + std::to_string(j));
    return names;
}

GoalCheck prepare_trajectory(const trajectory_msgs::msg::JointTrajectory& trajectory, int joint_count,
                             const std::string& prefix, PlayerJob& job) {
    const auto& points = trajectory.points;
    if (points.size() < 3) return refuse(kTooFewPoints, "");

    // Where each of the arm's joints stands in the goal's lists.
    const auto names = driver_joint_names(joint_count, prefix);
    if (trajectory.joint_names.size() != names.size()) {
        return refuse(Result::INVALID_JOINTS, "the goal names " + std::to_string(trajectory.joint_names.size()) +
                                                  " joints, the arm has " + std::to_string(names.size()));
    }
    // column[j] is the place of arm joint j in each point's positions: if the goal lists joint3,
    // joint1, joint2, column[0] is 1. The loop reads six names, so joint_count must be at least 6.
    std::array<size_t, 6> column{};
    for (int j = 0; j < 6; ++j) {
        const auto it = std::find(trajectory.joint_names.begin(), trajectory.joint_names.end(), names[j]);
        if (it == trajectory.joint_names.end())
            return refuse(Result::INVALID_JOINTS, "joint " + names[j] + " is missing");
        column[j] = static_cast<size_t>(it - trajectory.joint_names.begin());
    }
    // With six joints, equal sizes and six hits already prove a match; with seven, this pass
    // catches a remaining name that is foreign or a duplicate.
    for (size_t i = 0; i < trajectory.joint_names.size(); ++i) {
        if (std::count(trajectory.joint_names.begin(), trajectory.joint_names.end(), trajectory.joint_names[i]) != 1 ||
            std::find(names.begin(), names.end(), trajectory.joint_names[i]) == names.end()) {
            return refuse(Result::INVALID_JOINTS,
                          "joint name " + trajectory.joint_names[i] + " is unknown or repeated");
        }
    }

    PlayerJob out;
    // Below every accepted time, so a first point at 0 passes; times 0, 0.5, 0.5 are then refused
    // at point 2.
    double previous = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const std::string where = "point " + std::to_string(i);
        if (p.positions.size() < trajectory.joint_names.size()) {
            return refuse(Result::INVALID_GOAL, where + " has " + std::to_string(p.positions.size()) + " positions");
        }
        const double t = p.time_from_start.sec + p.time_from_start.nanosec / 1e9;
        if (t < 0 || t <= previous) return refuse(Result::INVALID_GOAL, where + ": times must increase strictly");
        previous = t;
        for (int j = 0; j < 6; ++j) {
            const double q = p.positions[column[j]];
            if (!std::isfinite(q)) return refuse(Result::INVALID_GOAL, where + ": a position is not a finite number");
            out.joints[j].push_back(q);
        }
        out.times.push_back(t);
    }
    // Times increase strictly, so checking the last one covers them all.
    if (previous > kMaxTrajectorySeconds) {
        return refuse(Result::INVALID_GOAL, "the trajectory lasts longer than " +
                                                std::to_string(static_cast<int>(kMaxTrajectorySeconds)) + " s");
    }
    out.duration = previous;
    job = std::move(out);
    return {};
}
