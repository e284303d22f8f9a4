// The seed's branch first: along a Cartesian path each step's seed is the last
// step's answer, and the answer must be the nearest the pose allows, not one
// of another branch half a turn away (what a "complete" path with a flip in it
// hides). The cases: a solution on a joint's limit, a joint of more than a
// turn at its limit (the wrist's whole-turn equivalents), a seven-joint seed on
// a limit that its redundancy holds there, seven-joint paths along a limit and
// through a straight shoulder, and a seven-joint pose that no branch reaches,
// refused at once.
#include "moveit_core.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "plugin_fixture.h"

namespace nq_kinematics_test {
namespace {

using Codes = moveit_msgs::msg::MoveItErrorCodes;

double largest_step(const std::vector<double>& a, const std::vector<double>& b) {
    double most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::fabs(a[i] - b[i]));
    return most;
}

// A seven-joint arm has a continuum of solutions: one that moves no joint by
// more than this is on the seed's branch.
constexpr double kSameBranch = 0.2;

class SeedsBranch : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        arm_ = load(setup_of(arm_named(GetParam())));
        ASSERT_TRUE(arm_.initialized);
    }
    std::size_t joints() const { return arm_.reference.lower.size(); }
    // A configuration well inside the limits with joint i on its lower (side
    // 0) or upper (side 1) limit; a six-joint wrist kept away from straight,
    // where its solutions are a continuum too.
    std::vector<double> on_limit(std::size_t i, int side) {
        const UrdfChain& c = arm_.reference;
        std::vector<double> q(joints());
        for (std::size_t j = 0; j < q.size(); ++j) {
            const double margin = 0.2 * (c.upper[j] - c.lower[j]);
            q[j] = std::uniform_real_distribution<double>(c.lower[j] + margin, c.upper[j] - margin)(random_);
        }
        if (joints() == 6 && std::fabs(q[4]) < 0.3) q[4] = 0.7;
        q[i] = side ? c.upper[i] : c.lower[i];
        return q;
    }
    // The answer for pose from seed, checked against a solution known to be
    // there: six joints, at least as near the seed; seven, on its branch (no
    // joint farther from the seed than the known one's, give or take a step).
    void expect_nearest(const std::vector<double>& known, const std::vector<double>& seed, const std::string& what) {
        std::vector<double> solution;
        Codes code;
        const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm_.reference, known));
        ASSERT_TRUE(arm_.solver->searchPositionIK(pose, seed, 0.005, solution, code)) << what;
        EXPECT_TRUE(inside(arm_.reference, solution)) << what;
        EXPECT_LT(miss(arm_.reference, solution, pose).first, 1e-6) << what;
        if (joints() == 6)
            EXPECT_LE(distance(solution, seed), distance(known, seed) + 1e-6) << what;
        else
            EXPECT_LE(largest_step(solution, seed), largest_step(known, seed) + kSameBranch) << what;
    }
    Loaded arm_;
    std::mt19937 random_{3};
};

// The pose's solution has a joint on its limit and the seed lies a little
// inside: the library's answer, in single precision, may come back a hair
// past the limit, and must be put on it, not dropped for another branch.
TEST_P(SeedsBranch, ASolutionOnALimit) {
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < joints(); ++i)
            for (int side = 0; side < 2; ++side) {
                const std::vector<double> q = on_limit(i, side);
                std::vector<double> seed = q;
                for (std::size_t j = 0; j < seed.size(); ++j) seed[j] += j == i ? (side ? -0.01 : 0.01) : 0.005;
                expect_nearest(q, seed, "joint " + std::to_string(i + 1) + (side ? " upper" : " lower"));
            }
}

// A joint that turns more than once (a wrist's last joint) has its solution on
// its limit and the seed a radian inside: the answer is that solution, not its
// twin a whole turn back from the limit.
TEST_P(SeedsBranch, AWholeTurnTwinAtALimit) {
    const UrdfChain& c = arm_.reference;
    bool turns = false;
    for (std::size_t i = 0; i < joints(); ++i) turns = turns || c.upper[i] - c.lower[i] > 2 * M_PI;
    if (!turns) GTEST_SKIP() << "no joint turns more than once";
    for (int k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < joints(); ++i)
            for (int side = 0; side < 2; ++side) {
                if (c.upper[i] - c.lower[i] <= 2 * M_PI) continue;
                const std::vector<double> q = on_limit(i, side);
                std::vector<double> seed = q;
                seed[i] += side ? -1.0 : 1.0;
                expect_nearest(q, seed, "joint " + std::to_string(i + 1) + (side ? " upper" : " lower"));
            }
}

// Seven joints: the seed has a joint on its limit and a solution holding it
// there lies near; the answer is found on the seed's branch (the other joints
// make up for the one held), not on another one.
TEST_P(SeedsBranch, ASevenJointSeedOnALimitIsHeldThere) {
    if (joints() != 7) GTEST_SKIP() << "six joints have no redundancy";
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < joints(); ++i)
            for (int side = 0; side < 2; ++side) {
                const std::vector<double> seed = on_limit(i, side);
                std::vector<double> held = seed;
                for (std::size_t j = 0; j < held.size(); ++j)
                    if (j != i) held[j] += std::uniform_real_distribution<double>(-0.02, 0.02)(random_);
                expect_nearest(held, seed, "joint " + std::to_string(i + 1) + (side ? " upper" : " lower"));
            }
}

// Seven joints: a pose out of reach on every branch is refused once the
// library's search over the whole redundant range found nothing, however long
// the caller would have let it look.
TEST_P(SeedsBranch, ASevenJointPoseOutOfReachIsRefusedAtOnce) {
    if (joints() != 7) GTEST_SKIP() << "six joints do not search";
    geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm_.reference, on_limit(0, 0)));
    pose.position.x += 3.0;
    std::vector<double> solution;
    Codes code;
    const double timeout = 60.0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(arm_.solver->searchPositionIK(pose, std::vector<double>(7, 0.1), timeout, solution, code));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, timeout / 2);
    EXPECT_EQ(code.val, Codes::NO_IK_SOLUTION);
}

INSTANTIATE_TEST_SUITE_P(Plugin, SeedsBranch, ::testing::Values("nq41_t", "nq51_t", "57_t"),
                         [](const auto& info) { return info.param; });

struct PathCase {
    std::string name;
    std::string arm;
    std::vector<double> start;
    std::vector<std::array<double, 7>> waypoints;  // tool0: x y z, quaternion x y z w
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class CartesianPath : public ::testing::TestWithParam<PathCase> {};

// Paths as MoveIt's Cartesian interpolation asks them, in 5 mm steps:
// complete, and no joint moves more than 0.2 rad between two steps. The nq51
// path flipped half a turn where joint 2 reaches its limit; the 57 path
// crosses a straight shoulder, where joints 1 and 3 line up.
TEST_P(CartesianPath, CompleteWithNoJump) {
    const PathCase& c = GetParam();
    Loaded arm = load(setup_of(arm_named(c.arm)));
    ASSERT_TRUE(arm.initialized);
    moveit::core::JointModelGroup* group = arm.model->getJointModelGroup("arm");
    const std::shared_ptr<kinematics::KinematicsBase> solver = arm.solver;
    group->setSolverAllocators([solver](const moveit::core::JointModelGroup*) { return solver; });
    group->setDefaultIKTimeout(0.005);
    moveit::core::RobotState state(arm.model);
    state.setToDefaultValues();
    state.setJointGroupPositions(group, c.start);
    state.update();
    EigenSTL::vector_Isometry3d waypoints;
    for (const auto& w : c.waypoints) {
        Eigen::Isometry3d t(Eigen::Quaterniond(w[6], w[3], w[4], w[5]).normalized());
        t.translation() = Eigen::Vector3d(w[0], w[1], w[2]);
        waypoints.push_back(t);
    }
    std::vector<moveit::core::RobotStatePtr> path;
    const double fraction = moveit::core::CartesianInterpolator::computeCartesianPath(
        &state, group, path, group->getLinkModels().back(), waypoints, true, moveit::core::MaxEEFStep(0.005),
        nq_kinematics::unchecked_cartesian_steps());
    EXPECT_DOUBLE_EQ(fraction, 1.0);
    ASSERT_GT(path.size(), 10u);
    std::vector<double> previous = c.start, here;
    for (std::size_t k = 0; k < path.size(); ++k) {
        path[k]->copyJointGroupPositions(group, here);
        EXPECT_LE(largest_step(here, previous), kSameBranch) << "step " << k;
        previous = here;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plugin, CartesianPath,
    ::testing::Values(PathCase{"nq51_along_joint_2s_limit",
                               "nq51_t",
                               {-2.7368, -2.0849, 0.6449, 1.7511, 1.1594, -1.0871, -4.8445},
                               {{0.3036, 0.1829, 0.2974, -0.3229, 0.3767, 0.0761, 0.8649},
                                {0.3527, 0.1366, 0.2785, -0.4737, 0.3593, 0.1059, 0.7971}}},
                      PathCase{"57_through_a_straight_shoulder",
                               "57_t",
                               {0.785613, 1.020088, 0.882854, -0.224941, 1.749775, 0.706916, 1.284102},
                               {{0.191555, 0.330045, 0.585583, -0.322412, 0.159977, 0.627536, 0.690403}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nq_kinematics_test
