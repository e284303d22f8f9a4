// Seven-joint arms through the library's inverse-kinematics entry (degrees,
// poses in work coordinates, install angles and tool frame applied).
#include "ik7_fixture.h"
#include "nq_ikine.h"

namespace ik7test {
namespace {

// Sends seven-joint arms through the degree-based entry with a tilted base, an offset tool and a
// moved work frame in force. Poses come from forward kinematics in radians, go through the solver
// in degrees and are checked by forward kinematics again. Poses are compared instead of joints
// because a seven-joint arm can reach one pose with many joint sets.
class Ik7EntryTest : public Ik7Test {
protected:
    void SetUp() override {
        Ik7Test::SetUp();
        const float install[3] = {0.1f, -0.2f, 0.3f};
        const float tool[6] = {0.01f, -0.02f, 0.08f, 0.1f, 0.2f, -0.3f};
        const float work[6] = {0.2f, 0.1f, -0.05f, 0.0f, 0.0f, 0.4f};
        libalgo_set_robot_install_angle(install);
        libalgo_set_tool_cs_params(tool);
        libalgo_set_work_cs_params(work);
    }
};

Joints degrees(const Joints& rad) {
    Joints d;
    for (int i = 0; i < 7; ++i) d[i] = rad[i] * float(180.0 / M_PI);
    return d;
}

// Forward, then inverse kinematics from a perturbed reference: the answer puts
// the tool back on the pose, in both modes.
TEST_P(Ik7EntryTest, RoundTripThroughEntryReachesPose) {
    // The generator is not reseeded between modes, so the second mode gets different
    // configurations, while the fixed seed keeps runs repeatable.
    std::mt19937 rng(23);
    for (bool search : {false, true}) {
        Algo_Set_Redundant_Parameter_Traversal_Mode(search);
        for (int k = 0; k < 40; ++k) {
            const Joints truth = random_joints(rng, 0.3f);
            // Configurations with very low manipulability are skipped for this model only, so it
            // may run fewer than 40 solves per mode.
            if (type() == kMor5 && mor5_manipulability(truth) < 1e-4f) continue;
            Joints ref = truth;
            // 0.004 rad is about 0.23 degrees on every joint.
            for (float& v : ref) v += 0.004f;
            float q8[8] = {};
            for (int i = 0; i < 7; ++i) q8[i] = truth[i];
            const Pose pose = forward_kinematics(q8);
            const Joints ref_deg = degrees(ref);
            Joints out{};
            ASSERT_EQ(Algo_Inverse_Kinematics(ref_deg.data(), &pose, out.data(), 0), 0) << "search " << search;
            float back[8] = {};
            for (int i = 0; i < 7; ++i) back[i] = out[i] * float(M_PI / 180.0);
            const Pose reached = forward_kinematics(back);
            EXPECT_NEAR(reached.position[0], pose.position[0], 1e-4);
            EXPECT_NEAR(reached.position[1], pose.position[1], 1e-4);
            EXPECT_NEAR(reached.position[2], pose.position[2], 1e-4);
            // A quaternion and its negative describe the same rotation, hence the absolute value.
            // The bound 1 - 1e-6 allows a turn of about 0.0028 rad, or 0.16 degrees.
            const float dot = reached.quaternion.w * pose.quaternion.w + reached.quaternion.x * pose.quaternion.x +
                              reached.quaternion.y * pose.quaternion.y + reached.quaternion.z * pose.quaternion.z;
            EXPECT_GT(std::fabs(dot), 1.0f - 1e-6f);
        }
    }
}

TEST_P(Ik7EntryTest, UnreachablePoseReturns21AndLeavesOutput) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(true);
    const Joints ref{};
    float q8[8] = {};
    Pose pose = forward_kinematics(q8);
    // Three metres of extra offset puts a valid pose out of reach, so the status is 21 and not an
    // input error.
    pose.position[0] += 3.0f;
    Joints out;
    out.fill(9.0f);
    EXPECT_EQ(Algo_Inverse_Kinematics(ref.data(), &pose, out.data(), 0), 21);
    for (float v : out) EXPECT_EQ(v, 9.0f);
}

INSTANTIATE_TEST_SUITE_P(Models, Ik7EntryTest, ::testing::Values(kNq51, kMor5), model_name);

}  // namespace
}  // namespace ik7test
