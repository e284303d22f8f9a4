// The simulated arm's kinematics, computed as the controller computes them on
// board: the library's own tables and solvers of the model the arm reports
// (Algo_Forward_Kinematics_Model, Algo_Inverse_Kinematics_Model, which touch
// nothing of the process's Algo_* state), with the tool and work frames the
// controller has been told. The arm stands upright (no install angles).
// A pose is the tool's in the work frame: x, y, z in metres, rx, ry, rz in
// radians composed as Rz * Ry * Rx; joints in degrees.
#ifndef NQ_TESTING_SIM_KINEMATICS_H
#define NQ_TESTING_SIM_KINEMATICS_H

#include <array>

namespace nq::sim {

using Joints = std::array<double, 7>;  // degrees
using Pose6 = std::array<double, 6>;   // m, rad

// The model and end sensor whose tables the arm computes with.
struct ArmModel {
    int robot_type = 0;   // ROBOT_TYPE_NQ41
    int sensor_type = 0;  // SENSOR_TYPE_T
};
// The simulator's arms: NQ41-T with six joints, NQ51-T with seven (what its
// default start-up profile's product text names).
ArmModel model_of_joints(int joints);

// A rotation and translation in double precision.
struct Transform {
    std::array<std::array<double, 3>, 3> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<double, 3> t{};
};
Transform transform_of(const Pose6& pose);
Pose6 pose_of(const Transform& t);
Transform operator*(const Transform& a, const Transform& b);
Transform inverse(const Transform& t);
std::array<double, 4> quaternion_of(const Transform& t);  // w, x, y, z

class SimKinematics {
public:
    // joint_limit: the controller's limit in degrees, both directions, beside the model's own.
    SimKinematics(ArmModel model, int joints, double joint_limit);

    // The current tool frame (relative to the flange) and work frame (relative to the base).
    void set_frames(const Pose6& tool, const Pose6& work);

    // The tool's pose in the work frame; false when the model has no tables.
    bool forward(const Joints& q, Pose6* pose) const;
    // The joints that put the tool at pose nearest to seed, inside the limits;
    // false when there are none.
    bool inverse(const Pose6& pose, const Joints& seed, Joints* out) const;
    bool within_limits(const Joints& q) const;
    int joints() const { return joints_; }

private:
    ArmModel model_;
    int joints_;
    double joint_limit_;
    Transform tool_;
    Transform work_;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_KINEMATICS_H
