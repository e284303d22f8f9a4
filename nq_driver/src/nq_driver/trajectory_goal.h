// Checking a FollowJointTrajectory goal and turning it into the player's job.
#ifndef NQ_DRIVER_TRAJECTORY_GOAL_H
#define NQ_DRIVER_TRAJECTORY_GOAL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <trajectory_msgs/msg/joint_trajectory.hpp>

// Project result codes beside control_msgs' own.
constexpr int32_t kPlayerBusy = 1001;
constexpr int32_t kTooFewPoints = 1002;
constexpr int32_t kConnectionLost = 1003;

// Longest trajectory the player samples (its samples are kept in memory).
constexpr double kMaxTrajectorySeconds = 3600.0;

struct PlayerJob {
    std::vector<double> times;                  // seconds
    std::array<std::vector<double>, 6> joints;  // radians, per joint
    double duration = 0;                        // time of the last point
};

struct GoalCheck {
    int32_t error_code = 0;  // 0 when the trajectory can be played
    std::string error_string;
};

// The driver's joint names for joint_count joints: prefix + "joint1" ...
std::vector<std::string> driver_joint_names(int joint_count, const std::string& prefix = "");

// Checks the trajectory against an arm of joint_count joints and fills job with its
// first six joints, in the arm's joint order whatever the goal's name order.
GoalCheck prepare_trajectory(const trajectory_msgs::msg::JointTrajectory& trajectory, int joint_count,
                             const std::string& prefix, PlayerJob& job);

#endif  // NQ_DRIVER_TRAJECTORY_GOAL_H
