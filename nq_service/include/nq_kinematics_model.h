// Kinematics of an arm model named by the caller, for planners that solve for
// many arms and threads at once: the model's tables with no tool, work frame or
// install angles, so a pose is the tool0 frame of the model's description in its
// base_link. Nothing of the process's own kinematics (the Algo_* face) is read
// or changed. Units as Algo_*: joints in degrees, poses in metres and radians
// (orientation from the quaternion).
//
// Status: 0; NQ_ERR_ARGUMENT (19) for a null pointer or input the solver
// refuses (non-finite values, a quaternion not of unit length, q_in outside
// the limits); NQ_ERR_UNSUPPORTED (-4) for a pair the tables do not load.
#ifndef NQ_KINEMATICS_MODEL_H
#define NQ_KINEMATICS_MODEL_H

#include "nq_kinematics.h"

// The pose of joint (one angle per joint of the model).
NQ_API int Algo_Forward_Kinematics_Model(RobotType type, SensorType sensor, const float* joint, Pose* pose);

// Solutions inside the model's joint limits that reach pose, nearest to q_in
// first: a six-joint model's closed-form branches, a seven-joint model's
// search answer. q_out receives *count solutions of one angle per joint each,
// at most max_solutions (at least 1). NQ_ERR_NO_SOLUTION (21) when none.
NQ_API int Algo_Inverse_Kinematics_Model(RobotType type, SensorType sensor, const float* q_in, const Pose* pose,
                                         float* q_out, int max_solutions, int* count);

#endif  // NQ_KINEMATICS_MODEL_H
