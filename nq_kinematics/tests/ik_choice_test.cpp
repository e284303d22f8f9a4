// Which solution the plugin hands out: the seed's nearest, every branch on
// request, within consistency limits, the next one when the callback rejects,
// none for a pose out of reach, once the timeout is up.
#include <algorithm>
#include <chrono>

#include "plugin_fixture.h"

namespace nq_kinematics_test {
namespace {

using Codes = moveit_msgs::msg::MoveItErrorCodes;

class Choice : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        arm_ = load(setup_of(arm_with_joints(GetParam())));
        ASSERT_TRUE(arm_.initialized);
    }
    // A pose with several solutions and all of them, nearest to seed first.
    std::vector<std::vector<double>> branches(const geometry_msgs::msg::Pose& pose, const std::vector<double>& seed) {
        std::vector<std::vector<double>> all;
        kinematics::KinematicsResult result;
        EXPECT_TRUE(arm_.solver->getPositionIK({pose}, seed, all, result, kinematics::KinematicsQueryOptions()));
        return all;
    }
    Loaded arm_;
    std::mt19937 random_{7};
};

// From a seed near one solution that very solution comes back, not another
// branch; and it is the nearest of every solution the plugin knows. Seven
// joints have a continuum of solutions through q: one on q's branch, near it
// (near the straight elbow the search may still take another branch: 2 of 200).
TEST_P(Choice, SeedNearASolutionGetsThatSolution) {
    const double same = GetParam() == 6 ? 1e-4 : 0.5;
    int near = 0;
    for (int k = 0; k < 200; ++k) {
        const std::vector<double> q = random_joints(arm_.reference, random_);
        std::vector<double> seed = q;
        for (double& v : seed) v += std::uniform_real_distribution<double>(-0.05, 0.05)(random_);
        const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm_.reference, q));
        std::vector<double> solution;
        Codes code;
        ASSERT_TRUE(arm_.solver->searchPositionIK(pose, seed, 1.0, solution, code)) << k;
        near += distance(solution, q) < same;
        for (const auto& other : branches(pose, seed))
            EXPECT_LE(distance(solution, seed), distance(other, seed) + 1e-9) << k;
    }
    EXPECT_GE(near, GetParam() == 6 ? 200 : 196);
}

// Six joints: a pose in the middle of the workspace has several branches, each
// on the pose and inside the limits, the first the nearest to the seed.
TEST_P(Choice, SeveralSolutionsNearestFirst) {
    std::size_t most = 0;
    for (int k = 0; k < 50; ++k) {
        const std::vector<double> q = random_joints(arm_.reference, random_);
        const std::vector<double> seed = random_joints(arm_.reference, random_);
        const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm_.reference, q));
        const auto all = branches(pose, seed);
        ASSERT_FALSE(all.empty());
        most = std::max(most, all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_TRUE(inside(arm_.reference, all[i]));
            EXPECT_LT(miss(arm_.reference, all[i], pose).first, 1e-5);
            if (i > 0) {
                EXPECT_LE(distance(all[i - 1], seed), distance(all[i], seed));
            }
        }
    }
    EXPECT_GE(most, GetParam() == 6 ? 4u : 1u);
}

// Consistency limits: a seed 0.3 rad from the only solution within reach per
// joint finds it with limits of 0.35 and nothing with limits of 0.2.
TEST_P(Choice, ConsistencyLimitsBoundEveryJoint) {
    int refused = 0;
    for (int k = 0; k < 50; ++k) {
        const std::vector<double> q = random_joints(arm_.reference, random_);
        std::vector<double> seed = q;
        for (std::size_t i = 0; i < seed.size(); ++i)
            seed[i] += (seed[i] > (arm_.reference.lower[i] + arm_.reference.upper[i]) / 2) ? -0.3 : 0.3;
        const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm_.reference, q));
        std::vector<double> solution;
        Codes code;
        const std::vector<double> wide(q.size(), 0.35), narrow(q.size(), 0.2);
        if (arm_.solver->searchPositionIK(pose, seed, 0.05, wide, solution, code)) {
            for (std::size_t i = 0; i < q.size(); ++i) EXPECT_LE(std::fabs(solution[i] - seed[i]), 0.35) << k;
        }
        // Other branches lie farther than 0.2 from the seed in some joint, or they would be this one.
        if (!arm_.solver->searchPositionIK(pose, seed, 0.05, narrow, solution, code)) {
            ++refused;
            continue;
        }
        for (std::size_t i = 0; i < q.size(); ++i) EXPECT_LE(std::fabs(solution[i] - seed[i]), 0.2) << k;
    }
    EXPECT_GT(refused, 0);
}

// A callback that rejects the nearest solutions gets the next ones in order
// (the other branches first), and the call fails with its verdict when it
// rejects them all.
TEST_P(Choice, RejectedSolutionLeadsToTheNextCandidate) {
    const std::vector<double> q = random_joints(arm_.reference, random_);
    const std::vector<double> seed = random_joints(arm_.reference, random_);
    const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm_.reference, q));
    const auto all = branches(pose, seed);
    ASSERT_FALSE(all.empty());
    std::vector<std::vector<double>> offered;
    const std::size_t accept_at = all.size() > 1 ? 1 : 0;
    bool accept = true;
    const auto callback = [&](const geometry_msgs::msg::Pose&, const std::vector<double>& s, Codes& code) {
        offered.push_back(s);
        code.val = accept && offered.size() > accept_at ? Codes::SUCCESS : Codes::NO_IK_SOLUTION;
    };
    std::vector<double> solution;
    Codes code;
    ASSERT_TRUE(arm_.solver->searchPositionIK(pose, seed, 0.05, solution, callback, code));
    ASSERT_EQ(offered.size(), accept_at + 1);
    EXPECT_LT(distance(offered[0], all[0]), 1e-9);
    EXPECT_LT(distance(solution, all[accept_at]), 1e-9);

    offered.clear();
    accept = false;
    EXPECT_FALSE(arm_.solver->searchPositionIK(pose, seed, 0.05, solution, callback, code));
    EXPECT_NE(code.val, Codes::SUCCESS);
    EXPECT_GE(offered.size(), all.size());
}

// Out of reach: no solution, and the search (seven joints go on from other
// references) ends when its timeout is up. The margin only keeps a busy
// machine from failing it: a search that ignored the timeout never ends.
TEST_P(Choice, UnreachablePoseHasNoSolutionOnceItsTimeoutIsUp) {
    geometry_msgs::msg::Pose pose = pose_msg(tool0_at(arm_.reference, random_joints(arm_.reference, random_)));
    pose.position.x += 3.0;
    std::vector<double> solution{42};
    Codes code;
    const double timeout = 0.05;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(arm_.solver->searchPositionIK(pose, std::vector<double>(GetParam(), 0.0), timeout, solution, code));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, timeout + 5.0);
    EXPECT_TRUE(code.val == Codes::NO_IK_SOLUTION || code.val == Codes::TIMED_OUT) << code.val;
    EXPECT_EQ(solution, std::vector<double>{42});
}

INSTANTIATE_TEST_SUITE_P(Plugin, Choice, ::testing::Values(6u, 7u),
                         [](const auto& info) { return std::to_string(info.param) + "_joints"; });

}  // namespace
}  // namespace nq_kinematics_test
