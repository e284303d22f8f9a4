// Queries the mechanism itself relies on.
#ifndef NQ_COMMANDS_QUERIES_H
#define NQ_COMMANDS_QUERIES_H

namespace nq::cmd {

// The arm's current trajectory type and its values (as Get_Current_Trajectory).
Status current_trajectory(int sock, int* type, float* values);

// The arm's current joint angles in degrees, as many as the connection has.
Status current_joints(int sock, float* joints);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_QUERIES_H
