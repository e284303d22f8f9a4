// The arm as a tree of rigid frames, in the terms a URDF states it: where each
// joint sits in its parent link at zero, its limits, and each link's inertia.
// Built from a model loaded by the tables and from what the forward kinematics
// computes with, so the two cannot drift apart.
#ifndef NQ_KINEMATICS_DESCRIPTION_GEOMETRY_H
#define NQ_KINEMATICS_DESCRIPTION_GEOMETRY_H

#include "common/status.h"

namespace nq::description {

// A rigid transform: rotation (rows) and translation, double precision.
struct Frame {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double p[3] = {0, 0, 0};
};

Frame operator*(const Frame& a, const Frame& b);
// Roll, pitch, yaw with r = Rz(yaw) Ry(pitch) Rx(roll), as a URDF origin reads them.
void rpy_of(const Frame& f, double out[3]);
// A frame at `to / 2` whose z axis points along `to` (identity rotation when to is 0).
Frame along(const double to[3]);

struct JointGeometry {
    Frame origin;         // the child link's frame at zero, in the parent link's frame (link index - 1)
    double lower, upper;  // rad
    double velocity;      // rad/s
};

// A link's inertia about its centre of mass, in the axes of `frame` whose origin is the centre of mass.
struct LinkInertial {
    double mass;  // 0: the model has none for this link, or its numbers make no body
    Frame frame;
    double ixx, ixy, ixz, iyy, iyz, izz;
};

struct ArmGeometry {
    int joints;
    JointGeometry joint[8];    // joint i + 1 joins link i (0: base_link) to link i + 1
    LinkInertial inertial[8];  // of link i + 1
    int flange_link;           // the link the flange is fixed to
    Frame flange;              // in that link's frame
};

// NQ_ERR_UNSUPPORTED when the tables have no such pair or its computation
// cannot be stated as a chain of revolute joints.
Status arm_geometry(int robot_type, int sensor_type, ArmGeometry& out);

}  // namespace nq::description

#endif  // NQ_KINEMATICS_DESCRIPTION_GEOMETRY_H
