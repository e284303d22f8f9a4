// For every described arm: 1,000 random reachable tool0 poses from random
// seeds, each answer inside the URDF's limits and on the pose.
#include <sstream>

#include "plugin_fixture.h"

namespace nq_kinematics_test {
namespace {

class EveryArm : public ::testing::TestWithParam<Arm> {};

TEST_P(EveryArm, SolvesRandomReachablePosesInsideTheLimitsOnThePose) {
    const Loaded arm = load(setup_of(GetParam()));
    ASSERT_TRUE(arm.initialized);
    const std::size_t joints = arm.reference.lower.size();
    std::mt19937 random(GetParam().type * 10 + GetParam().sensor);
    int solved = 0;
    double worst_position = 0, worst_angle = 0;
    for (int k = 0; k < 1000; ++k) {
        const std::vector<double> q = random_joints(arm.reference, random);
        const std::vector<double> seed = random_joints(arm.reference, random);
        const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm.reference, q));
        std::vector<double> solution;
        moveit_msgs::msg::MoveItErrorCodes code;
        // A generous timeout: the seven-joint search's rate, not this machine's speed, is measured.
        if (!arm.solver->searchPositionIK(pose, seed, 1.0, solution, code)) continue;
        ++solved;
        ASSERT_TRUE(inside(arm.reference, solution)) << "pose " << k;
        const auto [position, angle] = miss(arm.reference, solution, pose);
        worst_position = std::max(worst_position, position);
        worst_angle = std::max(worst_angle, angle);
    }
    EXPECT_LE(worst_position, 1e-5);
    EXPECT_LE(worst_angle, 1e-5);
    EXPECT_GE(solved, joints == 6 ? 1000 : 999) << GetParam().name;
}

// MoveIt's goal sampler asks for one pose from seed after random seed, with a
// timeout of a few milliseconds, and gives up after a run of refusals: no seed
// may make a six-joint arm's closed forms refuse a reachable pose.
TEST_P(EveryArm, NoRandomSeedRefusesAReachableSixJointPose) {
    const Loaded arm = load(setup_of(GetParam()));
    ASSERT_TRUE(arm.initialized);
    if (arm.reference.lower.size() != 6) GTEST_SKIP() << "seven joints search";
    std::mt19937 random(GetParam().type * 10 + GetParam().sensor + 7);
    int refused = 0;
    std::string first;
    for (int k = 0; k < 300; ++k) {
        const std::vector<double> q = random_joints(arm.reference, random);
        const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm.reference, q));
        for (int s = 0; s < 30; ++s) {
            const std::vector<double> seed = random_joints(arm.reference, random);
            std::vector<double> solution;
            moveit_msgs::msg::MoveItErrorCodes code;
            if (arm.solver->searchPositionIK(pose, seed, 0.005, solution, code)) continue;
            if (refused++ == 0) {
                std::ostringstream at;
                at.precision(17);
                at << "pose " << k << " q";
                for (double v : q) at << ' ' << v;
                at << " seed";
                for (double v : seed) at << ' ' << v;
                first = at.str();
            }
        }
    }
    EXPECT_EQ(refused, 0) << GetParam().name << ": first " << first;
}

// The seven-joint model whose DH values are all zero has no solver (refused at start).
std::vector<Arm> solvable_arms() {
    std::vector<Arm> arms;
    for (const Arm& a : described_arms())
        if (a.type != ROBOT_TYPE_GENERIC_7) arms.push_back(a);
    return arms;
}

INSTANTIATE_TEST_SUITE_P(Plugin, EveryArm, ::testing::ValuesIn(solvable_arms()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nq_kinematics_test
