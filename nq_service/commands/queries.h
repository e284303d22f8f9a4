// Queries the mechanism itself relies on.
#pragma once

namespace nq::cmd {

// The arm's current trajectory type and its values (as Get_Current_Trajectory).
Status current_trajectory(int sock, int* type, float* values);

// The arm's current joint angles in degrees, as many as the connection has.
Status current_joints(int sock, float* joints);

}  // namespace nq::cmd
