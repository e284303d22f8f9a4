// Poses the library's closed forms miss from the seed given, which the plugin
// still solves: a branch whose wrist twin the closed form never gives (here
// the only one inside the limits), a wrist near straight (where the answers
// miss along a direction the joints barely move the tool), a wrist centre
// beside joint 1's axis.
#include <random>

#include "plugin_fixture.h"

namespace nq_kinematics_test {
namespace {

struct HardPose {
    const char* why;
    const char* arm;  // its description's name
    std::vector<double> q;
    std::vector<double> seed;
};

// Solved from seed within the limits, on the pose.
void expect_solved(const Loaded& plugin, const geometry_msgs::msg::Pose& pose, const std::vector<double>& seed) {
    std::vector<double> solution;
    moveit_msgs::msg::MoveItErrorCodes code;
    if (!plugin.solver->searchPositionIK(pose, seed, 0.005, solution, code)) {
        ADD_FAILURE() << "no solution, code " << code.val;
        return;
    }
    EXPECT_TRUE(inside(plugin.reference, solution));
    const auto [position, angle] = miss(plugin.reference, solution, pose);
    EXPECT_LE(position, 1e-5);
    EXPECT_LE(angle, 1e-5);
}

TEST(HardPoses, SolvedOnThePoseInsideTheLimits) {
    const std::vector<double> kStraightWrist = {-1.5967231896490248,  -0.66257547465585764,    -1.140682221674409,
                                                -0.80307207093633215, -0.00015194261995210567, 2.7760760272095824};
    const std::vector<double> kStraightWristSeed = {-3.0136578302462542,  0.52471834566274955, -1.746379687800409,
                                                    0.091174424489288253, 2.3996884726225249,  0.067415777605505767};
    const std::vector<HardPose> table = {
        {"only the wrist twin the closed form skips is inside the limits",
         "28_t",
         {-2.8730975154901728, -0.25023862389308604, -0.23902012604658918, -0.014006617694581003, 2.8779820829191811,
          4.411918284948662},
         {-0.34523435160102123, -0.7037962983557664, -2.2709799250904306, -2.4156900440432558, -2.0709687901949407,
          -0.34978032930063652}},
        {"wrist 0.009 rad from straight, missed from this seed",
         "27_t",
         {-2.4926790273793582, 3.0824849045138367, 1.466201178491966, 0.86186073912308947, 0.0089358073483376543,
          1.2629598495152154},
         {0.57991762578555983, 1.0139761909450669, -2.767594263883852, 1.3949381143397841, 1.9614493123251981,
          -1.1090886361624914}},
        {"wrist 0.00015 rad from straight: the answers from this seed 8 µm off, joint 6 half a turn from the pose's",
         "zev41_t", kStraightWrist, kStraightWristSeed},
        {"the same joints and seed on the family's larger arm", "zev28_t", kStraightWrist, kStraightWristSeed},
    };
    for (const HardPose& h : table) {
        SCOPED_TRACE(std::string(h.arm) + ": " + h.why);
        const Arm& arm = arm_named(h.arm);
        ASSERT_GE(arm.type, 0);
        const Loaded plugin = load(setup_of(arm));
        ASSERT_TRUE(plugin.initialized);
        ASSERT_TRUE(inside(plugin.reference, h.q) && inside(plugin.reference, h.seed));
        expect_solved(plugin, pose_msg(tool0_at(plugin.reference, h.q)), h.seed);
    }
}

// The NQ41's wrist centre within a few hundredths of a millimetre of joint 1's
// axis (joints 2 and 3 as below, joint 2 nudged by up to 8 µm at the wrist
// centre): the library keeps joint 1 at the seed's there and misses by up to
// twice that distance, so every seed whose joint 1 is not the pose's own was
// refused. MoveIt's goal sampler gives random seeds.
TEST(HardPoses, AWristCentreBesideJointOneAxisIsSolvedFromAnySeed) {
    const Loaded plugin = load(setup_of(arm_named("nq41_t")));
    ASSERT_TRUE(plugin.initialized);
    std::mt19937 random(41);
    for (const double nudge : {-2e-5, -1e-5, 0.0, 1e-5, 2e-5}) {
        std::vector<double> q = random_joints(plugin.reference, random);
        q[1] = -0.89059833554733969 + nudge;
        q[2] = 2.1357990039587946;
        const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(plugin.reference, q));
        for (int s = 0; s < 10; ++s) {
            const std::vector<double> seed = random_joints(plugin.reference, random);
            SCOPED_TRACE("joint 2 nudged " + std::to_string(nudge) + ", seed " + std::to_string(s));
            expect_solved(plugin, pose, seed);
        }
    }
}

}  // namespace
}  // namespace nq_kinematics_test
