// Guarded access to the exported frame poses g_tool_pose and g_work_pose from
// inside the library, so that a pose is never read half written by another
// library call. (Code outside the library may still write them directly.)
#ifndef NQ_KINEMATICS_CORE_FRAME_GLOBALS_H
#define NQ_KINEMATICS_CORE_FRAME_GLOBALS_H

#include "nq_types.h"

namespace nq {

void store_frame_pose(Pose& global, const Pose& value);
// Only the position and Euler angles of value; global's quaternion stays.
void store_frame_position(Pose& global, const Pose& value);
Pose load_frame_pose(const Pose& global);

}  // namespace nq

#endif  // NQ_KINEMATICS_CORE_FRAME_GLOBALS_H
