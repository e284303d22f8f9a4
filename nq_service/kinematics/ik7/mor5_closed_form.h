// Closed form of the 57 family with joint 7 fixed: the flange pose then fixes
// frame 6 and the wrist point, and joints 1 to 6 follow on up to eight branches.
#ifndef NQ_KINEMATICS_IK7_MOR5_CLOSED_FORM_H
#define NQ_KINEMATICS_IK7_MOR5_CLOSED_FORM_H

#include "kinematics/ik7/model.h"

namespace nq::ik7 {

struct Mor5Arm {
    float d1, d3, d5, d7;
    float a3, a4, a6;  // elbow offsets and the joint 6-7 offset (DH a entries 4, 5, 7)
    float L1, L2;      // shoulder-elbow and elbow-wrist distances
    float phi1, phi2;  // their angles against the link axes
};

Mor5Arm mor5_arm(const Model& m);

// Two elbow values (joint 4), two joint-6 values each, two shoulder branches each.
inline constexpr int kMor5Candidates = 8;

struct Mor5Candidate {
    float q[kJoints];  // modelling angles
    bool valid;
};

enum class SampleResult { kFormed, kSkipped, kFailed };

struct Mor5Sample {
    bool relaxed;          // clamp any excess cosine or sine instead of failing
    bool search;           // skip samples whose elbow leaves joint 4's limits
    float q4_min, q4_max;  // modelling limits of joint 4
    float r1, r3;          // modelling reference of joints 1 and 3
};

SampleResult mor5_candidates_at(const Mor5Arm& arm, const float* T, float t, const Mor5Sample& s,
                                Mor5Candidate out[kMor5Candidates]);

}  // namespace nq::ik7

#endif  // NQ_KINEMATICS_IK7_MOR5_CLOSED_FORM_H
