// Set-point texts printed in place must be byte for byte what the JSON
// library prints for the same request.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "commands/request.h"
#include "commands/stream_text.h"
#include "motion_poses.h"
#include "nq_status.h"

namespace nq::cmd {
namespace {

using nq::test::pose_of;

// The reference side: the request as the JSON library prints it, including the closing line end,
// with its length taken from t.len.
std::string printed(const Request& r) {
    RequestText t;
    EXPECT_EQ(r.print(t), NQ_OK);
    return std::string(t.data, static_cast<std::size_t>(t.len));
}

// The text has to be finished before its data and size are read.
std::string streamed(StreamText& t) {
    EXPECT_EQ(t.finish(), NQ_OK);
    return std::string(t.data(), static_cast<std::size_t>(t.size()));
}

// The joint count and the seventh-joint flag must agree, so both are derived from n.
Conn joints(int n) {
    Conn c;
    c.joints = n;
    c.seventh = n == 7;
    return c;
}

TEST(StreamText, JointSetPointMatchesTheJsonLibraryOnSixAndSevenJoints) {
    // The values include fractions beyond a thousandth, where two ways of scaling could differ:
    // -0.0004 is -0.4 thousandths and must print as 0 on both sides.
    const float deg[7] = {0.0f, -12.3456f, 90.0f, 179.9999f, -0.0004f, 45.5f, -170.25f};
    for (int n : {6, 7}) {
        const Conn c = joints(n);
        const JointWire w = joint_wire(deg, c);
        ASSERT_EQ(w.count, n);
        for (bool follow : {false, true}) {
            Request r("movej_canfd");
            // The request scales degrees and expand itself, while the stream text takes finished
            // integers: 2.5 * 1000 here is the 2500 there.
            r.joints("joint", deg, 1000.0f, c).flag("follow", follow).scaled("expand", 2.5f * 1000.0f);
            r.integer("trajectory_mode", 2).integer("radio", 255);
            StreamText t("movej_canfd");
            t.ints("joint", w.values, w.count).flag("follow", follow).integer("expand", 2500);
            t.integer("trajectory_mode", 2).integer("radio", 255);
            EXPECT_EQ(streamed(t), printed(r)) << n << " joints";
        }
    }
}

TEST(StreamText, PoseSetPointMatchesTheJsonLibrary) {
    const Pose p = pose_of(0.1234567f, -0.5f, 1.25f, {1, 0, 0, 0}, {0.1f, -0.0015f, 3.14159f});
    const PoseWire w = pose_wire(p);
    ASSERT_TRUE(w.valid);
    Request r("movep_follow");
    // Both sides print the same wire values, so this compares only the printing; the scaling is
    // checked in WireScales.
    r.ints(w.key, w.values, w.count);
    StreamText t("movep_follow");
    t.ints(w.key, w.values, w.count);
    EXPECT_EQ(streamed(t), printed(r));
}

// An x with 1 + x * x exactly target in single precision (the quaternion's
// norm as the library sums it for {1, x, 0, 0}).
float beside_one(float target) {
    // The rounded root may miss the target by a few steps, so x moves one float at a time toward
    // it, 64 steps at most. If no x fits, the last one is returned, and the caller has to check
    // it.
    float x = std::sqrt(target - 1.0f);
    for (int i = 0; i < 64 && 1.0f + x * x != target; ++i) x = std::nextafter(x, 1.0f + x * x < target ? 2.0f : 0.0f);
    return x;
}

// The form depends on the sum of squares, which must lie strictly between 0.99 and 1.1. 1.04 gives
// 1.0816 and stays a quaternion, 1.05 gives 1.1025 and does not; NaN fails too and falls back to
// the Euler angles.
TEST(StreamText, CartesianFormFollowsTheQuaternionNorm) {
    const float h = std::sqrt(0.5f);
    const float at_low = std::sqrt(0.99f);
    const float at_high = beside_one(1.1f);
    // These make sure the two bounds are hit exactly in single precision; otherwise the cases on
    // the bounds would test a neighbouring value.
    ASSERT_EQ(at_low * at_low, 0.99f);
    ASSERT_EQ(1.0f + at_high * at_high, 1.1f);
    struct Case {
        Quat q;
        const char* key;
    } cases[] = {
        {{1, 0, 0, 0}, "pose_quat"},
        {{0, h, 0, h}, "pose_quat"},
        {{0, 0, 0, 0}, "pose"},
        {{at_low, 0, 0, 0}, "pose"},  // the bounds themselves are outside
        {{1, at_high, 0, 0}, "pose"},
        {{std::nextafter(at_low, 2.0f), 0, 0, 0}, "pose_quat"},
        {{std::nanf(""), 0, 0, 0}, "pose"},
        {{1.04f, 0, 0, 0}, "pose_quat"},
        {{1.05f, 0, 0, 0}, "pose"},
    };
    for (const Case& c : cases) {
        const PoseWire w = pose_wire(pose_of(0.1f, 0.2f, 0.3f, c.q, {0.001f, 0.002f, 0.003f}));
        EXPECT_STREQ(w.key, c.key) << c.q.w;
        EXPECT_EQ(w.count, std::string(c.key) == "pose" ? 6 : 7);
    }
}

TEST(StreamText, WireScales) {
    // The third position is -1.5 millionths, which tells cutting toward zero (-1) from rounding
    // down (-2).
    const PoseWire quat = pose_wire(pose_of(0.1234567f, 0, -0.0000015f, {1, 0, 0, 0}, {}));
    EXPECT_EQ(quat.count, 7);
    EXPECT_EQ(quat.values[0], 123456);  // truncated toward zero
    EXPECT_EQ(quat.values[2], -1);
    EXPECT_EQ(quat.values[3], 1000000);
    const PoseWire euler = pose_wire(pose_of(0, 0, 0, {}, {-0.0015f, 0.5f, 3.0f}));
    EXPECT_EQ(euler.count, 6);
    EXPECT_EQ(euler.values[3], -1);
    EXPECT_EQ(euler.values[4], 500);
    EXPECT_EQ(euler.values[5], 3000);
}

// The waiting Cartesian set-point scales its quaternion like every other
// "pose_quat" (millionths), so a unit quaternion reaches the controller as one.
TEST(StreamText, WaitingPoseSetPointScalesTheQuaternionInMillionths) {
    // The Euler angles of 9 are there to be ignored: none of them may show up in the text.
    const Pose p = pose_of(0.25f, 0, -0.125f, {0.5f, -0.5f, 0.5f, -0.5f}, {9, 9, 9});
    EXPECT_EQ(printed(pose_quat_setpoint(p, true)),
              "{\n\t\"command\":\t\"movep_canfd\",\n\t\"pose_quat\":\t[250000, 0, -125000, 500000, -500000, 500000, "
              "-500000],\n\t\"follow\":\ttrue\n}\r\n");
}

TEST(StreamText, RefusesValuesThatCannotBeSent) {
    const float inf = std::numeric_limits<float>::infinity();
    float deg[7] = {1, 2, 3, 4, 5, 6, 7};
    // Only the seventh value is NaN, so the same array is good for six joints and refused, with a
    // count of 0, for seven.
    deg[6] = std::nanf("");
    EXPECT_EQ(joint_wire(deg, joints(6)).count, 6);  // the seventh is not sent on six joints
    EXPECT_EQ(joint_wire(deg, joints(7)).count, 0);
    deg[0] = 3.0e6f;  // 3e9 thousandths do not fit an int
    EXPECT_EQ(joint_wire(deg, joints(6)).count, 0);
    EXPECT_FALSE(pose_wire(pose_of(inf, 0, 0, {1, 0, 0, 0}, {})).valid);
    // The zero quaternion selects the Euler form, which is what brings the NaN angle into use.
    EXPECT_FALSE(pose_wire(pose_of(0, 0, 0, {}, {std::nanf(""), 0, 0})).valid);
}

TEST(StreamText, TextThatDoesNotFitIsRefusedWhole) {
    StreamText t("movej_canfd");
    const int many[16] = {-2000000000, -2000000000, -2000000000, -2000000000, -2000000000, -2000000000,
                          -2000000000, -2000000000, -2000000000, -2000000000, -2000000000, -2000000000,
                          -2000000000, -2000000000, -2000000000, -2000000000};
    // 48 numbers of 11 characters make 528 before any separator. The overflow is reported by
    // finish, and the size of 0 keeps a cut-off text from being sent.
    for (int i = 0; i < 3; ++i) t.ints("joint", many, 16);
    EXPECT_EQ(t.finish(), NQ_ERR_ARGUMENT);
    EXPECT_EQ(t.size(), 0);
}

}  // namespace
}  // namespace nq::cmd
