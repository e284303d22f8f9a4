// Forward then inverse kinematics for every six-joint model, with and
// without install angles, tool and work frames: the same configuration as
// reference comes back; a perturbed reference still reaches the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kinematics/tests/ik6_test_util.h"

namespace {

using namespace nq::test;

struct RoundTrip {
    int type;
    const Frames* frames;
    uint8_t flag;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << "type " << c.type << (c.frames == &kNoFrames ? " bare" : " framed") << " flag " << int(c.flag);
}

class Ik6RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Reference = truth: the same joints within 0.02 degrees (a single-precision
// solve of a configuration 2 degrees or more inside every limit).
TEST_P(Ik6RoundTrip, SameConfigurationComesBack) {
    const RoundTrip c = GetParam();
    load_model(c.type, *c.frames);
    std::mt19937 rng(100 + c.type);
    int away = 0;
    for (int n = 0; n < 200; ++n) {
        float q[6], out[6] = {};
        random_joints(rng, 2.0f, q);
        const Pose target = fk_deg(q);
        ASSERT_EQ(Algo_Inverse_Kinematics(q, &target, out, c.flag), 0) << "config " << n;
        EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4)) << "config " << n;
        float worst = 0;
        for (int i = 0; i < 6; ++i) worst = std::max(worst, std::fabs(out[i] - q[i]));
        // Within a fraction of a degree of a straight wrist or elbow the
        // joints are ill-conditioned (joints 4 and 6 trade, the elbow moves
        // with the square root of rounding); there only the pose must agree.
        if (worst > 0.02f) ++away;
    }
    EXPECT_LE(away, 4);
}

// A reference up to 20 degrees away on every joint: the answer's forward
// kinematics is the target (0.1 mm, 5e-4 in each rotation entry).
TEST_P(Ik6RoundTrip, PerturbedReferenceReachesTarget) {
    const RoundTrip c = GetParam();
    load_model(c.type, *c.frames);
    const LimitsDeg lim = limits_deg();
    std::mt19937 rng(200 + c.type);
    std::uniform_real_distribution<float> nudge(-20.0f, 20.0f);
    for (int n = 0; n < 200; ++n) {
        float q[6], ref[6], out[6] = {};
        random_joints(rng, 2.0f, q);
        for (int i = 0; i < 6; ++i) ref[i] = std::clamp(q[i] + nudge(rng), lim.lo[i], lim.hi[i]);
        const Pose target = fk_deg(q);
        ASSERT_EQ(Algo_Inverse_Kinematics(ref, &target, out, c.flag), 0) << "config " << n;
        EXPECT_TRUE(same_pose(fk_deg(out), target, 1e-4, 5e-4)) << "config " << n;
        for (int i = 0; i < 6; ++i) {
            EXPECT_GE(out[i], lim.lo[i] - 0.5f);
            EXPECT_LE(out[i], lim.hi[i] + 0.5f);
        }
    }
}

// Far beyond reach: 21, and the caller's buffer keeps its contents.
TEST_P(Ik6RoundTrip, UnreachableTargetFails) {
    const RoundTrip c = GetParam();
    load_model(c.type, *c.frames);
    const float home[6] = {};
    Pose target = fk_deg(home);
    target.position[0] += 3.0f;
    float out[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Algo_Inverse_Kinematics(home, &target, out, c.flag), 21);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], float(i + 1));
}

std::vector<RoundTrip> all_cases() {
    std::vector<RoundTrip> cases;
    for (int type : kSixJointTypes) {
        cases.push_back({type, &kNoFrames, 0});
        cases.push_back({type, &kSomeFrames, 1});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SixJointModels, Ik6RoundTrip, ::testing::ValuesIn(all_cases()));

}  // namespace
