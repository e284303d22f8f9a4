// Helpers of the inverse-kinematics tests: loading a six-joint model with
// install angles and frames, random in-limit configurations and comparing
// the forward kinematics of an answer with its target.
#ifndef NQ_KINEMATICS_TESTS_IK6_TEST_UTIL_H
#define NQ_KINEMATICS_TESTS_IK6_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "nq_ikine.h"
#include "nq_kinematics.h"

namespace nq::test {

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr int kSixJointTypes[] = {0, 3, 4, 5, 6, 8};

struct Frames {
    float install_deg[3];
    float tool[6];
    float work[6];
};

const Frames kNoFrames{{0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
// Tilted base, an offset tool and a shifted, turned work frame.
const Frames kSomeFrames{
    {10, -20, 30}, {0.01f, -0.02f, 0.1f, 0.2f, -0.1f, 0.3f}, {0.2f, -0.1f, 0.05f, 0.1f, 0.05f, -0.4f}};

inline void load_model(int type, const Frames& f = kNoFrames) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(type, 0), 0);
    const float install[3] = {static_cast<float>(f.install_deg[0] * kRadPerDeg),
                              static_cast<float>(f.install_deg[1] * kRadPerDeg),
                              static_cast<float>(f.install_deg[2] * kRadPerDeg)};
    libalgo_set_robot_install_angle(install);
    libalgo_set_tool_cs_params(f.tool);
    libalgo_set_work_cs_params(f.work);
}

// Joint limits in degrees of the loaded model.
struct LimitsDeg {
    float lo[8], hi[8];
};

inline LimitsDeg limits_deg() {
    float lo[8], hi[8];
    libalgo_get_jointlim_min(lo);
    libalgo_get_jointlim_max(hi);
    LimitsDeg l{};
    for (int i = 0; i < 8; ++i) {
        l.lo[i] = static_cast<float>(lo[i] / kRadPerDeg);
        l.hi[i] = static_cast<float>(hi[i] / kRadPerDeg);
    }
    return l;
}

// Uniform in-limit joints (degrees), kept margin degrees inside each limit.
inline void random_joints(std::mt19937& rng, float margin, float q[6]) {
    const LimitsDeg l = limits_deg();
    for (int i = 0; i < 6; ++i) {
        std::uniform_real_distribution<float> d(l.lo[i] + margin, l.hi[i] - margin);
        q[i] = d(rng);
    }
}

// The tool pose in work coordinates for joints in degrees.
inline Pose fk_deg(const float q_deg[6]) {
    float q[8] = {};
    for (int i = 0; i < 6; ++i) q[i] = static_cast<float>(q_deg[i] * kRadPerDeg);
    return forward_kinematics(q);
}

// Position within pos_tol metres and every rotation-matrix entry within rot_tol.
inline ::testing::AssertionResult same_pose(const Pose& a, const Pose& b, double pos_tol, double rot_tol) {
    double dp = 0, dr = 0;
    for (int i = 0; i < 3; ++i) dp = std::fmax(dp, std::fabs(a.position[i] - b.position[i]));
    const Matrix ra = quat_to_matrix(a.quaternion), rb = quat_to_matrix(b.quaternion);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dr = std::fmax(dr, std::fabs(ra.data[i][j] - rb.data[i][j]));
    if (dp <= pos_tol && dr <= rot_tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "position off by " << dp << " m, rotation entries by " << dr;
}

}  // namespace nq::test

#endif  // NQ_KINEMATICS_TESTS_IK6_TEST_UTIL_H
