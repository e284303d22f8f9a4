// Poses for the motion and stream tests.
#ifndef NQ_COMMANDS_TESTS_MOTION_POSES_H
#define NQ_COMMANDS_TESTS_MOTION_POSES_H

#include "nq_types.h"

namespace nq::test {

inline Pose pose_of(float x, float y, float z, Quat q, Euler e) {
    Pose p{};
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    p.quaternion = q;
    p.euler = e;
    return p;
}

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_MOTION_POSES_H
