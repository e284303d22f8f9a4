#include "pose_math.h"

std::vector<double> compute_tool_position(double x, double y, double z, double qw, double qx, double qy, double qz) {
    // Third column of the quaternion's rotation matrix: the flange's z axis.
    const double zx = 2 * (qx * qz + qw * qy);
    const double zy = 2 * (qy * qz - qw * qx);
    const double zz = 1 - 2 * (qx * qx + qy * qy);
    return {x + kToolOffset * zx, y + kToolOffset * zy, z + kToolOffset * zz};
}
