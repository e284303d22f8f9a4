// One consistent read of everything a seven-joint solve needs from the store.
#ifndef NQ_KINEMATICS_IK7_MODEL_H
#define NQ_KINEMATICS_IK7_MODEL_H

#include "kinematics/core/param_store.h"

namespace nq::ik7 {

inline constexpr int kJoints = 7;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;

struct Model {
    float d[8];       // DH d, joint 1 first
    float a[8];       // DH a
    float offset[8];  // modelling angle = joint angle + offset
    float qmax[8];    // modelling limits
    float qmin[8];
    float vmax[8];        // rad/s
    float period;         // control loop period, s
    const KinModel* kin;  // the snapshot all of the above came from
};

Model make_model(const KinModel& k);

// NaN counts as outside.
inline bool within_limits(const Model& m, const float* q) {
    for (int i = 0; i < kJoints; ++i)
        if (!(q[i] >= m.qmin[i] && q[i] <= m.qmax[i])) return false;
    return true;
}

inline void to_joint_angles(const Model& m, const float* q_model, float* q_out) {
    for (int i = 0; i < kJoints; ++i) q_out[i] = q_model[i] - m.offset[i];
}

}  // namespace nq::ik7

#endif  // NQ_KINEMATICS_IK7_MODEL_H
