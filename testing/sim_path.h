// Cartesian moves in joint space, as the controller plays them: the tool's
// straight line or circular arc (its orientation turning evenly from the
// start's to the goal's) solved by inverse kinematics from the start's joints,
// each sample from the one before (the nearest branch), finely enough that the
// tool, with the joints interpolated between samples, stays within kPathTolerance
// of the path.
#ifndef NQ_TESTING_SIM_PATH_H
#define NQ_TESTING_SIM_PATH_H

#include <functional>
#include <vector>

#include "sim_kinematics.h"

namespace nq::sim {

inline constexpr double kPathTolerance = 0.0005;  // m

// A path of the tool: its pose at s in [0, 1], and its length (m, rad).
struct ToolPath {
    std::function<Pose6(double s)> at;
    double length = 0;   // of the tool's position
    double turning = 0;  // of its orientation
};

// The line from `from` to `to`.
ToolPath line_path(const Pose6& from, const Pose6& to);
// The arc from `from` through via's position to to's; false when the three
// positions name no circle (two alike, or on one line).
bool arc_path(const Pose6& from, const Pose6& via, const Pose6& to, ToolPath* path);

// Joint samples along a path, with where each lies on it (s from 0 to 1).
struct JointPath {
    std::vector<double> s;
    std::vector<Joints> q;
    double travel = 0;  // the largest joint's travel, degrees
    double reach = 1;   // how much of the tool's path it covers (a jog's stops where the arm can go no further)

    // The joints at s, interpolated between the samples.
    Joints at(double s) const;
};

// The path from the joints `from` (whose tool pose is path.at(0)); false when
// a pose along it is out of reach or past a joint limit, or the arm would
// leave the path (a singularity in the way). With reachable_part, such a path
// ends where the arm can go no further instead (false when that is at once).
bool solve_path(const SimKinematics& k, const Joints& from, const ToolPath& path, JointPath* out,
                bool reachable_part = false);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_PATH_H
