// Queries the mechanism itself relies on.
#ifndef NQ_COMMANDS_QUERIES_H
#define NQ_COMMANDS_QUERIES_H

#include "common/status.h"
#include "nq_types.h"

namespace nq::cmd {

// The arm's current trajectory type and its values (as Get_Current_Trajectory).
Status current_trajectory(int sock, int* type, float* values);

// The arm's measured joint angles in degrees (as many as the connection has)
// and pose, for a command that goes on from them. A state that carried more
// error codes than its record holds still gave both, so its 10 reads as 0.
Status measured_state(int sock, float* joints, Pose* pose);

// The arm's current joint angles in degrees, as measured_state gives them.
Status current_joints(int sock, float* joints);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_QUERIES_H
