// Unit factors at the driver's edge and the tool-point position.
#ifndef NQ_DRIVER_POSE_MATH_H
#define NQ_DRIVER_POSE_MATH_H

#include <numbers>
#include <vector>

// Degrees per radian and radians per degree, exact inverses of each other: a joint commanded in
// radians reads back in radians as it was sent.
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Distance of the tool point from the flange along the flange's z axis, metres.
constexpr double kToolOffset = 0.1785;

// Tool position for a flange pose (position and quaternion w, x, y, z, not normalised).
std::vector<double> compute_tool_position(double x, double y, double z, double qw, double qx, double qy, double qz);

#endif  // NQ_DRIVER_POSE_MATH_H
