// Kinematics with one connection's own arm. The Algo_* functions compute with
// the process's one model, that of the connection that started last; these
// take the connection and compute with what its start read and its later
// replies keep current: model, install angles, tool and work frame, joint
// limits. Units as Algo_*: joints in degrees (one per joint of that arm),
// poses in metres and radians.
//
// Status: 0; NQ_ERR_NO_CONNECTION (5) when sock is no open connection;
// NQ_ERR_ARGUMENT (19) for a null pointer. Nothing is written on failure.
#ifndef NQ_KINEMATICS_OF_H
#define NQ_KINEMATICS_OF_H

#include <stdint.h>

#include "nq_types.h"

// The tool's pose in the work frame (Algo_Forward_Kinematics of that arm).
// NQ_ERR_LOCAL_CHECK (-1) when the connection has no arm model to compute with.
NQ_API int Algo_Forward_Kinematics_Of(int sock, const float* joint, Pose* pose);

// Algo_Forward_Kinematics_Of for count joint vectors at once, held as doubles
// (one per joint of that arm, back to back, as Python and numpy hold them):
// poses[i] receives the pose of the i-th, each value taken as the float the
// single call takes. NQ_ERR_ARGUMENT (19) also when a value rounds to no
// finite float; *bad, when bad is not null, is then its index.
NQ_API int Algo_Forward_Kinematics_Of_Many(int sock, const double* joints, int count, Pose* poses, int* bad);

// Algo_Inverse_Kinematics of that arm: q_out receives one angle per joint on
// success; its statuses besides the ones above (19 input rejected, 21 no solution).
NQ_API int Algo_Inverse_Kinematics_Of(int sock, const float* q_in, const Pose* pose, float* q_out, uint8_t flag);

#endif  // NQ_KINEMATICS_OF_H
