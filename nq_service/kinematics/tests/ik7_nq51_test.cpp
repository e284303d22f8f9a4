// NQ51 solver: the cases its local and search modes single out.
#include "ik7_fixture.h"

namespace ik7test {
namespace {

using Nq51Test = ModelTest<kNq51>;

// |joint 2| below 5 deg: the resolved-rate prediction is the answer; a target
// that needs joint 4 beyond its limit on every branch gives -2 and no output.
TEST_F(Nq51Test, ShoulderSingularRegionUsesThePrediction) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(false);
    const Joints ref = {0.3f, 0.05f, 0.6f, 1.2f, -0.4f, 0.8f, 0.2f};
    Joints truth = ref;
    truth[0] += 0.002f;
    truth[3] -= 0.002f;
    const mat target = target_of(truth);
    Joints q{};
    ASSERT_EQ(solve(kNq51, ref, target, q), 0);
    expect_reaches(q, target);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(q[i], truth[i], 2e-3) << "joint " << i + 1;

    const float j4_limit = 135.0f * float(M_PI) / 180.0f;
    Joints near_limit = ref;
    near_limit[3] = j4_limit - 0.005f;
    Joints beyond = near_limit;
    beyond[3] = j4_limit + 0.01f;
    q.fill(7.0f);
    EXPECT_EQ(solve(kNq51, near_limit, target_of(beyond), q), -2);
    for (float v : q) EXPECT_EQ(v, 7.0f);
}

// The null-space pull towards mid-range is dropped when it would move a joint
// faster than its speed limit within one control period.
TEST_F(Nq51Test, NullSpaceStepRespectsSpeedLimits) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(false);
    const Joints ref = {1.5f, 0.04f, 1.9f, 1.4f, -1.2f, 1.1f, 2.5f};  // far from mid-range, prediction returned as is
    const mat target = target_of(ref);
    struct Row {
        float vmax;
        bool moves;
    };
    for (const Row row : {Row{3.0f, true}, Row{1e-6f, false}}) {
        float v[8];
        for (float& x : v) x = row.vmax;
        libalgo_set_joint_vel_maxlim(v);
        Joints q{};
        ASSERT_EQ(solve(kNq51, ref, target, q), 0) << row.vmax;
        expect_reaches(q, target);
        float moved = 0.0f;
        for (int i = 0; i < 7; ++i) moved = std::max(moved, std::fabs(q[i] - ref[i]));
        if (row.moves)
            EXPECT_GT(moved, 1e-6f);
        else
            EXPECT_LT(moved, 1e-6f);
    }
}

// Joint 7 stays on the reference's side of the half turn in local mode.
TEST_F(Nq51Test, LocalModeKeepsJoint7BeyondHalfTurn) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(false);
    struct Row {
        float ref7, truth7;
    };
    for (const Row row : {Row{-3.5f, -3.49f}, Row{3.5f, 3.51f}, Row{-6.0f, -5.99f}}) {
        Joints ref = {0.4f, 0.9f, -0.7f, 1.3f, 0.5f, -0.9f, row.ref7};
        Joints truth = ref;
        truth[6] = row.truth7;
        const mat target = target_of(truth);
        Joints q{};
        ASSERT_EQ(solve(kNq51, ref, target, q), 0) << row.ref7;
        expect_reaches(q, target);
        EXPECT_NEAR(q[6], row.truth7, 5e-3) << row.ref7;
    }
}

// The elbow stretched on the reference (arm angle undefined) and the wrist centre
// on the base axis: the answer still reaches the target.
TEST_F(Nq51Test, DegenerateGeometryStillReachesTarget) {
    struct Row {
        const char* name;
        Joints ref;
        Joints truth;
    };
    const Row rows[] = {
        {"stretched elbow", {0.3f, 0.7f, 0.6f, 0.0f, -0.4f, 0.8f, 0.2f}, {0.3f, 0.7f, 0.6f, 0.0f, -0.4f, 0.8f, 0.2f}},
        {"wrist on base axis", {0.2f, 0.6f, 0.4f, 1.0f, 0.3f, 0.9f, 0.1f}, {0.0f, 0.5f, 0.0f, -1.0f, 0.4f, 0.7f, 0.2f}},
    };
    for (const Row& row : rows)
        for (bool search : {false, true}) {
            Algo_Set_Redundant_Parameter_Traversal_Mode(search);
            const mat target = target_of(row.truth);
            Joints q{};
            ASSERT_EQ(solve(kNq51, row.ref, target, q), 0) << row.name << " search " << search;
            expect_reaches(q, target);
        }
}

// Targets moved along the shoulder-wrist line of a stretched arm: just inside
// reach they are solved; just beyond it the clamped elbow would miss the target,
// so both modes fail and leave the output alone.
TEST_F(Nq51Test, ReachBoundaryIsSharp) {
    const Joints stretched = {0.4f, 0.8f, -0.5f, 0.0f, 0.6f, -0.9f, 0.3f};
    const mat base = target_of(stretched);
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    float w[3];
    for (int i = 0; i < 3; ++i) w[i] = base.data[i][3] - dh.d[6] * base.data[i][2];
    w[2] -= dh.d[0];
    const float n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    struct Row {
        float shift;  // m, outwards
        bool solved;
    };
    for (const Row row : {Row{-0.002f, true}, Row{0.0005f, false}, Row{0.002f, false}})
        for (bool search : {false, true}) {
            Algo_Set_Redundant_Parameter_Traversal_Mode(search);
            mat target = base;
            for (int i = 0; i < 3; ++i) target.data[i][3] += row.shift * w[i] / n;
            Joints ref = stretched;
            ref[3] = 0.05f;
            Joints q;
            q.fill(4.0f);
            const int status = solve(kNq51, ref, target, q);
            if (row.solved) {
                EXPECT_EQ(status, 0) << row.shift << " search " << search;
                expect_reaches(q, target);
            } else {
                EXPECT_EQ(status, -1) << row.shift << " search " << search;
                for (float v : q) EXPECT_EQ(v, 4.0f);
            }
        }
}

// The caller's reference array is scratch: it keeps the joint offsets added.
TEST_F(Nq51Test, ReferenceArrayHoldsOffsetsAfterCall) {
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    dh.offset[0] = 0.1f;
    dh.offset[6] = -0.2f;
    libalgo_set_dh_params(&dh);
    Joints ref = {0.4f, 0.9f, -0.7f, 1.3f, 0.5f, -0.9f, 0.3f};
    const Joints before = ref;
    // (Whether it solves does not matter here: the library's NQ51 forward
    // kinematics, which every answer must satisfy, does not use offsets.)
    Joints q{};
    inverse_kinematics_nq_51(ref.data(), q.data(), target_of(before));
    EXPECT_FLOAT_EQ(ref[0], before[0] + 0.1f);
    EXPECT_FLOAT_EQ(ref[1], before[1]);
    EXPECT_FLOAT_EQ(ref[6], before[6] - 0.2f);
}

}  // namespace
}  // namespace ik7test
