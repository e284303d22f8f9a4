// Unit factors at the driver's edge and the tool-point position.
#ifndef NQ_DRIVER_POSE_MATH_H
#define NQ_DRIVER_POSE_MATH_H

#include <vector>

// The driver's fixed conversion factors (degrees per radian, and its inverse as used).
constexpr double kRadToDeg = 57.295791433;
constexpr double kDegToRad = 0.01745;

// Distance of the tool point from the flange along the flange's z axis, metres.
constexpr double kToolOffset = 0.1785;

// Tool position for a flange pose (position and quaternion w, x, y, z, not normalised).
std::vector<double> compute_tool_position(double x, double y, double z, double qw, double qx, double qy, double qz);

#endif  // NQ_DRIVER_POSE_MATH_H
