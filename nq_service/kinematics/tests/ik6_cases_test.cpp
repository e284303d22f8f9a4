// Geometric special cases of the six-joint solvers: straight wrists, the
// nearest solution inside narrowed limits, targets reachable only outside
// the limits, the wrist on the base axis and inside the shoulder cylinder.
#include <gtest/gtest.h>

#include <cmath>

#include "kinematics/tests/ik6_test_util.h"

namespace {

using namespace nq::test;

class Ik6Cases : public ::testing::TestWithParam<int> {};

void set_limits_deg(const float lo_deg[6], const float hi_deg[6]) {
    float lo[8] = {}, hi[8] = {};
    for (int i = 0; i < 6; ++i) {
        lo[i] = static_cast<float>(lo_deg[i] * kRadPerDeg);
        hi[i] = static_cast<float>(hi_deg[i] * kRadPerDeg);
    }
    libalgo_set_jointlim_min(lo);
    libalgo_set_jointlim_max(hi);
}

void to_rad(const float deg[6], float rad[8]) {
    for (int i = 0; i < 8; ++i) rad[i] = i < 6 ? static_cast<float>(deg[i] * kRadPerDeg) : 0.0f;
}

// Joint 5 at zero is a straight wrist on every model: joints 4 and 6 are
// then only fixed together, and a plain closed form returns rounding noise
// for them. The answer must still reach the target, with or without the
// avoid-singularity flag, from references up to 30 degrees away.
TEST_P(Ik6Cases, StraightWristReachesTarget) {
    const float bent[6] = {10, -20, 30, 40, 0, 50};
    for (int avoid : {0, 1}) {
        load_model(GetParam(), kSomeFrames);
        libalgo_set_is_avoid_Singularity(avoid);
        const Pose target = fk_deg(bent);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> nudge(-30.0f, 30.0f);
        for (int n = 0; n < 20; ++n) {
            float ref[6], out[6];
            for (int i = 0; i < 6; ++i) ref[i] = bent[i] + nudge(rng);
            ASSERT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 0) << "avoid " << avoid << " n " << n;
            EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4)) << "avoid " << avoid << " n " << n;
        }
    }
}

// The zero pose: a straight wrist and, on most models, a stretched elbow.
// On the ZEV family both together leave joint 6 tied to the elbow's reach,
// so there the reference's joint 6 is the configuration's own.
TEST_P(Ik6Cases, ZeroPoseReachesTarget) {
    const bool zev = GetParam() >= 5;
    load_model(GetParam(), kSomeFrames);
    const float zero[6] = {};
    const Pose target = fk_deg(zero);
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> nudge(-30.0f, 30.0f);
    for (int n = 0; n < 20; ++n) {
        float ref[6], out[6];
        for (int i = 0; i < 6; ++i) ref[i] = zev && i == 5 ? 0.0f : nudge(rng);
        ASSERT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 0) << "n " << n;
        EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4)) << "n " << n;
    }
}

// Joint 4 of the configuration is outside narrowed limits; another solution
// (the flipped wrist) lies inside and is returned instead of failing.
TEST_P(Ik6Cases, NearestSolutionInsideTheLimitsWins) {
    load_model(GetParam());
    const float q[6] = {10, -20, 30, 60, 40, 30};
    const Pose target = fk_deg(q);
    const LimitsDeg l = limits_deg();
    float hi[6];
    std::copy(l.hi, l.hi + 6, hi);
    hi[3] = 50.0f;  // excludes joint 4 = 60
    set_limits_deg(l.lo, hi);
    float ref[8], out[8] = {};
    to_rad(q, ref);
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    float out_deg[6];
    for (int i = 0; i < 6; ++i) out_deg[i] = static_cast<float>(out[i] / kRadPerDeg);
    EXPECT_TRUE(same_pose(fk_deg(out_deg), target, 1e-4, 5e-4));
    EXPECT_LE(out_deg[3], 50.5f);
}

// Every solution lies outside the limits: a failure status, and the caller's
// buffer is left alone.
TEST_P(Ik6Cases, SolutionsOnlyOutsideLimitsFail) {
    load_model(GetParam());
    const float q[6] = {10, -20, 30, 60, 40, 30};
    const Pose target = fk_deg(q);
    const LimitsDeg l = limits_deg();
    float lo[6], hi[6];
    std::copy(l.lo, l.lo + 6, lo);
    std::copy(l.hi, l.hi + 6, hi);
    lo[0] = 100, hi[0] = 110;  // joint 1 far from both shoulder solutions
    set_limits_deg(lo, hi);
    float ref[6] = {105, -20, 30, 60, 40, 30}, out[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 21);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], float(i + 1));
    float ref_rad[8], out_rad[8] = {};
    to_rad(ref, ref_rad);
    const int raw = inverse_kinematics(ref_rad, &target, out_rad, 0);
    EXPECT_TRUE(raw == -1 || raw == -2) << raw;
}

INSTANTIATE_TEST_SUITE_P(SixJointModels, Ik6Cases, ::testing::ValuesIn(kSixJointTypes));

// NQ41: the wrist centre on the joint-1 axis leaves joint 1 free; the
// reference's joint 1 is kept and the wrist absorbs the turn.
TEST(Ik6Geometry, WristOnBaseAxisKeepsReferenceJoint1) {
    load_model(0);
    const float zero[6] = {};
    const Pose target = fk_deg(zero);
    const float ref[6] = {37, 0, 0, 0, 0, 0};
    float out[6];
    ASSERT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[0], 37.0f, 1e-3);
    EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4));
}

// NQ41 with the avoid-singularity flag at an exactly straight wrist: joints
// 4 and 6 keep the reference's difference.
TEST(Ik6Geometry, AvoidSingularityKeepsReferenceWristDifference) {
    load_model(0);
    libalgo_set_is_avoid_Singularity(1);
    const float q[6] = {20, 30, 40, 0, 0, 0};
    const Pose target = fk_deg(q);
    const float ref[6] = {20, 30, 40, 30, 2, -10};
    float out[6];
    ASSERT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[3] - out[5], 40.0f, 1e-2);
    EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4));
}

// The wrist point on the base axis of a model with a shoulder offset (ZEV's
// d4, the second 28 form's d2) lies inside the offset cylinder: no solution.
TEST(Ik6Geometry, WristInsideShoulderCylinder) {
    for (int type : {4, 5, 6, 8}) {
        load_model(type);
        const Pose target{{0, 0, 0.4f}, {1, 0, 0, 0}, {0, 0, 0}};
        const float ref[6] = {};
        float out[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 21) << type;
        EXPECT_EQ(out[0], 9.0f);
    }
}

}  // namespace

namespace {

// NQ41 joint 6 spans two turns: near a reference of 358 degrees the
// nearest equivalent of 5 degrees is 365, past the limit; the turn that fits
// (5) is returned rather than another solution or a failure.
TEST(Ik6Geometry, JointSixTakesTheTurnThatFits) {
    load_model(0);
    const float q[6] = {10, -20, 30, 40, 50, -355};
    const Pose target = fk_deg(q);
    const float ref[6] = {10, -20, 30, 40, 50, 358};
    float out[6];
    ASSERT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[5], 5.0f, 0.02);
    EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4));
}

}  // namespace

namespace {

// ZEV41 joint 6 spans one turn (+-180): a reference of 200 degrees carries a
// full turn set aside; the answer comes back inside the limits.
TEST(Ik6Geometry, ZevJointSixStaysInsideAfterTurnsComeBack) {
    load_model(5);
    const float q[6] = {10, -20, 30, 40, 50, 170};
    const Pose target = fk_deg(q);
    const float ref[8] = {10 * kRadPerDeg, -20 * kRadPerDeg, 30 * kRadPerDeg,
                          40 * kRadPerDeg, 50 * kRadPerDeg,  380 * kRadPerDeg};
    float out[8] = {};
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[5] / kRadPerDeg, 170.0, 0.02);
}

}  // namespace

namespace {

// ZEV41 joint 1 at -179.1 degrees: seen from a reference of 141 degrees its
// nearest turn is 180.9, inside the degree scoring allows past the limit but
// outside the answer's half degree; the turn inside (-179.1) is the answer.
TEST(Ik6Geometry, ZevJointOneTakesTheTurnInsideTheLimits) {
    load_model(5);
    const float q[6] = {-179.1f, -142.45f, 73.45f, 56.16f, 68.3f, -21.03f};
    const Pose target = fk_deg(q);
    const float ref[6] = {141.23f, -30.62f, -4.16f, -85.51f, -42.89f, 41.09f};
    float out[6];
    ASSERT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[0], -179.1f, 0.02);
    EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4));
}

}  // namespace
