// 57-family solver: the cases its joint-7 search and local mode single out, and
// the Jacobian it exports.
#include "ik7_fixture.h"

namespace ik7test {
namespace {

using Mor5Test = ModelTest<kMor5>;

const Joints kWellConditioned = {0.5f, 0.7f, -0.4f, -0.9f, 0.6f, 0.5f, 0.3f};

// The search always samples the reference's own joint 7, so a reference that
// solves the target comes back unchanged.
TEST_F(Mor5Test, SearchReturnsReferenceThatSolvesTarget) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(true);
    Joints q{};
    ASSERT_EQ(solve(kMor5, kWellConditioned, target_of(kWellConditioned), q), 0);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(q[i], kWellConditioned[i], 1e-4) << "joint " << i + 1;
}

// Elbow values just below zero, where the elbow plane flips: every branch must
// still land on the target (a regression against answers a metre off).
TEST_F(Mor5Test, ElbowJustBelowZeroReachesTarget) {
    for (float deg : {-0.5f, -2.0f, -4.5f, -10.0f, -13.0f})
        for (bool search : {false, true}) {
            Algo_Set_Redundant_Parameter_Traversal_Mode(search);
            Joints truth = kWellConditioned;
            truth[3] = deg * float(M_PI) / 180.0f;
            Joints ref = truth;
            ref[0] += 0.003f;
            ref[6] -= 0.003f;
            const mat target = target_of(truth);
            Joints q{};
            ASSERT_EQ(solve(kMor5, ref, target, q), 0) << deg << " deg, search " << search;
            expect_reaches(q, target);
        }
}

// Joint 7 beyond a full turn (limits widened to +-450 deg): the search runs
// around the reference's turn and hands the turn back.
TEST_F(Mor5Test, WholeTurnsOfJoint7AreKept) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(true);
    float lo[8], hi[8];
    libalgo_get_jointlim_min(lo);
    libalgo_get_jointlim_max(hi);
    lo[6] = -450.0f * float(M_PI) / 180.0f;
    hi[6] = 450.0f * float(M_PI) / 180.0f;
    libalgo_set_jointlim_min(lo);
    libalgo_set_jointlim_max(hi);
    Joints ref = kWellConditioned;
    ref[6] = 400.0f * float(M_PI) / 180.0f;
    Joints q{};
    ASSERT_EQ(solve(kMor5, ref, target_of(ref), q), 0);
    EXPECT_NEAR(q[6], ref[6], 1e-3);
}

// The nearest branch lies outside a (tightened) limit: an admissible farther
// answer is returned rather than a failure.
TEST_F(Mor5Test, NearestCandidateOutsideLimitsGivesWayToAdmissibleOne) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(true);
    float hi[8];
    libalgo_get_jointlim_max(hi);
    hi[0] = kWellConditioned[0] - 0.01f;
    libalgo_set_jointlim_max(hi);
    Joints q{};
    const mat target = target_of(kWellConditioned);
    ASSERT_EQ(solve(kMor5, kWellConditioned, target, q), 0);
    expect_reaches(q, target);
}

// Local mode whose prediction leaves joint 7's limits forms no candidate; the
// search takes over, and the caller's stale buffer is never the answer.
TEST_F(Mor5Test, LocalModeWithoutCandidateNeverReturnsStaleBuffer) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(false);
    float hi[8];
    libalgo_get_jointlim_max(hi);
    Joints ref = kWellConditioned;
    ref[6] = hi[6] - 0.002f;
    Joints truth = ref;
    truth[6] = hi[6] + 0.01f;  // joint 7 alone would have to leave its limit
    const mat target = target_of(truth);
    Joints q;
    q.fill(0.0f);
    const int status = solve(kMor5, ref, target, q);
    if (status == 0) {
        expect_reaches(q, target);
    } else {
        for (float v : q) EXPECT_EQ(v, 0.0f);
    }
}

// Local mode from a reference close to a singularity refuses an answer that is
// closer still: -1, output untouched.
TEST_F(Mor5Test, LocalModeRefusesToGoDeeperIntoSingularity) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(false);
    Joints ref = kWellConditioned;
    ref[3] = -0.25f;  // elbow almost stretched (at about -0.21 with its offsets)
    ASSERT_LT(mor5_manipulability(ref), 1e-5f);
    ASSERT_GT(mor5_manipulability(ref), 1e-6f);  // the guard compares whole millionths
    Joints truth = ref;
    truth[3] = -0.215f;
    ASSERT_LT(mor5_manipulability(truth), mor5_manipulability(ref));
    Joints q;
    q.fill(5.0f);
    EXPECT_EQ(solve(kMor5, ref, target_of(truth), q), -1);
    for (float v : q) EXPECT_EQ(v, 5.0f);
}

// Straight shoulder: joints 1 and 3 turn about one axis; the answer reaches the
// target and keeps their sum.
TEST_F(Mor5Test, StraightShoulderSharesJoints1And3) {
    Algo_Set_Redundant_Parameter_Traversal_Mode(true);
    Joints truth = kWellConditioned;
    truth[1] = 0.0f;
    Joints ref = truth;
    ref[0] += 0.2f;
    const mat target = target_of(truth);
    Joints q{};
    ASSERT_EQ(solve(kMor5, ref, target, q), 0);
    expect_reaches(q, target);
    EXPECT_NEAR(q[0] + q[2], truth[0] + truth[2], 1e-3);
}

// The exported Jacobian against finite differences of an independent forward
// kinematics, in flange axes; the pose it returns is the flange pose.
TEST_F(Mor5Test, JacobianMatchesFiniteDifferences) {
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    for (const Joints& q : {kWellConditioned, Joints{-1.2f, -0.3f, 2.0f, -2.2f, -1.0f, 1.7f, -2.5f}}) {
        float qm[7];
        for (int i = 0; i < 7; ++i) qm[i] = q[i] + dh.offset[i];
        mat J, T;
        jacobian_mor5(qm, &J, &T, dh.d[0], dh.d[2], dh.d[4], dh.d[6], dh.a[3], dh.a[4], dh.a[6]);
        ASSERT_EQ(J.rows, 6);
        ASSERT_EQ(J.cols, 7);
        const Frame F = reference_fk(kMor5, q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(T.data[i][3], F.p[i], 1e-5);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(T.data[i][j], F.R[i][j], 1e-5);
        }
        const double h = 1e-4;
        for (int j = 0; j < 7; ++j) {
            Joints qp = q, qn = q;
            qp[j] += float(h);
            qn[j] -= float(h);
            const double step = double(qp[j]) - double(qn[j]);
            const Frame A = reference_fk(kMor5, qp), B = reference_fk(kMor5, qn);
            double dp[3], dR[3][3];
            for (int r = 0; r < 3; ++r) {
                dp[r] = (A.p[r] - B.p[r]) / step;
                for (int c = 0; c < 3; ++c) dR[r][c] = (A.R[r][c] - B.R[r][c]) / step;
            }
            // v = R^T dp, [w]x = R^T dR
            double v[3] = {}, W[3][3] = {};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) {
                    v[r] += F.R[k][r] * dp[k];
                    for (int c = 0; c < 3; ++c) W[r][c] += F.R[k][r] * dR[k][c];
                }
            const double w[3] = {W[2][1], W[0][2], W[1][0]};
            for (int r = 0; r < 3; ++r) {
                EXPECT_NEAR(J.data[r][j], v[r], 1e-3) << "row " << r << " joint " << j + 1;
                EXPECT_NEAR(J.data[3 + r][j], w[r], 1e-3) << "row " << r + 3 << " joint " << j + 1;
            }
        }
    }
}

}  // namespace
}  // namespace ik7test
