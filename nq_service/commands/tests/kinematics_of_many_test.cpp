// Forward kinematics of many joint vectors in one call: each pose is the single
// call's, bit for bit, with the connection's own tool and install angles; a value
// that rounds to no finite float is refused by its index before anything is written.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "nq_kinematics_of.h"
#include "several_arms_fixture.h"

namespace nq::test {
namespace {

class KinematicsOfMany : public SeveralArms {};

constexpr int kVectors = 200;
constexpr int kJointCount = 6;

// Doubles that no float holds exactly, so that each is rounded on its way in.
std::vector<double> joint_vectors() {
    // The vectors lie flat, joint j of vector n at n * 6 + j. The sine keeps the angles within
    // about 170 either way, and 1e-9 * n is far finer than a float's step near 100, which is about
    // 0.0000076.
    std::vector<double> joints;
    for (int n = 0; n < kVectors; ++n)
        for (int j = 0; j < kJointCount; ++j) joints.push_back(std::sin(n * 7.0 + j) * 170.0 + 1e-9 * n);
    return joints;
}

// The reference for the comparisons: it rounds each double to float by a cast and leaves the
// seventh joint at 0. The status is handed out separately so that the caller can check it before
// using the pose.
Pose single(int sock, const double* values, int* status) {
    float joint[7] = {};
    for (int j = 0; j < kJointCount; ++j) joint[j] = static_cast<float>(values[j]);
    Pose pose{};
    *status = Algo_Forward_Kinematics_Of(sock, joint, &pose);
    return pose;
}

// The two arms differ in tool length and install angles and get the same joints, so a batch that
// used the wrong connection's values would not match that arm's single call.
TEST_F(KinematicsOfMany, EachPoseIsTheSingleCallsWithTheArmsOwnFacts) {
    sim::StartupProfile short_tool;
    short_tool.tool_name = "Short";
    short_tool.tool_pose = {0, 0, 100000, 0, 0, 0};
    sim::StartupProfile long_tool;
    long_tool.tool_name = "Long";
    long_tool.tool_pose = {0, 0, 250000, 0, 0, 0};
    long_tool.install = {0, 90, 0};
    SimulatedArm& a = started_arm(short_tool);
    SimulatedArm& b = started_arm(long_tool);
    const std::vector<double> joints = joint_vectors();
    std::vector<Pose> of_a(kVectors), of_b(kVectors);
    ASSERT_EQ(Algo_Forward_Kinematics_Of_Many(a.sock, joints.data(), kVectors, of_a.data(), nullptr), NQ_OK);
    ASSERT_EQ(Algo_Forward_Kinematics_Of_Many(b.sock, joints.data(), kVectors, of_b.data(), nullptr), NQ_OK);
    for (int n = 0; n < kVectors; ++n) {
        // -100 cannot be mistaken for success if the status were never written.
        int status = -100;
        const Pose one_a = single(a.sock, &joints[n * kJointCount], &status);
        ASSERT_EQ(status, NQ_OK);
        // Comparing bytes allows no tolerance, so the batch has to do the same float arithmetic as
        // the single call.
        EXPECT_EQ(std::memcmp(&one_a, &of_a[n], sizeof(Pose)), 0) << "vector " << n;
        const Pose one_b = single(b.sock, &joints[n * kJointCount], &status);
        EXPECT_EQ(std::memcmp(&one_b, &of_b[n], sizeof(Pose)), 0) << "vector " << n;
    }
    // Without this check the loop would also pass if both calls ignored the connection and gave
    // the two arms equal poses.
    EXPECT_NE(of_a[0].position[0], of_b[0].position[0]);
}

TEST_F(KinematicsOfMany, AValueNoFloatHoldsIsRefusedByItsIndexAndNothingIsWritten) {
    SimulatedArm& a = started_arm();
    const double inf = std::numeric_limits<double>::infinity();
    // 0x1.ffffffp127 is a finite double halfway between the largest float and 2 to the power 128.
    // Rounding to nearest even takes it to infinity, so testing the double alone for being finite
    // would not be enough.
    for (const double wrong : {std::nan(""), inf, -inf, 0x1.ffffffp127, -0x1.ffffffp127, 1e300}) {
        std::vector<double> joints(3 * kJointCount, 10.0);
        // Index 2 * 6 + 4 = 16 lies in the last of three vectors. The two before it are good, so
        // their poses stay untouched only if all values are checked before the first pose is
        // written.
        joints[2 * kJointCount + 4] = wrong;
        Pose poses[3];
        // A byte pattern is used because a zeroed pose could not be told from one that had been
        // cleared.
        std::memset(poses, 0xab, sizeof poses);
        Pose untouched[3];
        std::memcpy(untouched, poses, sizeof poses);
        int bad = -1;
        EXPECT_EQ(Algo_Forward_Kinematics_Of_Many(a.sock, joints.data(), 3, poses, &bad), NQ_ERR_ARGUMENT) << wrong;
        EXPECT_EQ(bad, 2 * kJointCount + 4) << wrong;
        EXPECT_EQ(std::memcmp(poses, untouched, sizeof poses), 0) << wrong;
    }
    // The largest double below that bound rounds to the largest float: taken, as the single call takes it.
    std::vector<double> joints(kJointCount, 0.0);
    joints[0] = std::nextafter(0x1.ffffffp127, 0.0);
    Pose many{};
    const int status = Algo_Forward_Kinematics_Of_Many(a.sock, joints.data(), 1, &many, nullptr);
    int single_status = -100;
    const Pose one = single(a.sock, joints.data(), &single_status);
    EXPECT_EQ(status, single_status);
    // The test does not fix whether such an angle can be computed, only that both calls agree; the
    // poses are compared only when there is one.
    if (status == NQ_OK) {
        EXPECT_EQ(std::memcmp(&one, &many, sizeof(Pose)), 0);
    }
}

TEST_F(KinematicsOfMany, NullsNegativeCountsAndClosedConnectionsAreRefused) {
    SimulatedArm& a = started_arm();
    double joints[kJointCount] = {};
    Pose pose{};
    // With a count of 0 there is nothing to read or write, so null pointers are accepted. From a
    // count of 1 on, either null is refused.
    EXPECT_EQ(Algo_Forward_Kinematics_Of_Many(a.sock, nullptr, 0, nullptr, nullptr), NQ_OK);
    EXPECT_EQ(Algo_Forward_Kinematics_Of_Many(a.sock, nullptr, 1, &pose, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Algo_Forward_Kinematics_Of_Many(a.sock, joints, 1, nullptr, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Algo_Forward_Kinematics_Of_Many(a.sock, joints, -1, &pose, nullptr), NQ_ERR_ARGUMENT);
    // The number is kept because a.sock is set to -1 below, and the last call has to use the
    // socket that was just closed.
    const int sock = a.sock;
    Arm_Socket_Close(sock);
    a.sock = -1;
    EXPECT_EQ(Algo_Forward_Kinematics_Of_Many(sock, joints, 1, &pose, nullptr), NQ_ERR_NO_CONNECTION);
}

}  // namespace
}  // namespace nq::test
