// The exported entry: input checks, status mapping, the record form, the
// seven-joint settings, the speed and limit checks and the nearest-value
// helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kinematics/tests/ik6_test_util.h"

namespace {

using namespace nq::test;

// Checks the degree-based entry, the radian solver beneath it and their helpers by comparing
// status codes, outputs and library settings with fixed expectations. Reachable targets come from
// forward kinematics on a known configuration, so a solution exists by construction. The model and
// the solver settings are library state shared by the calls, so tests that solve load a model
// before computing the target.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Degrees. Joint 5 at 50 keeps the wrist bent, so joints 4 and 6 are determined separately and
// answers can be compared joint by joint.
const float kConfig[6] = {10, -20, 30, 40, 50, 60};

// The change function edits a fresh copy of the reference and target, so one case cannot affect
// the next.
struct EntryCase {
    const char* what;
    std::function<void(float* q, Pose& p)> change;
    uint8_t flag;
    int expected;
};

TEST(Ik6Entry, InputChecksAndOrientationSelector) {
    load_model(0);
    const Pose target = fk_deg(kConfig);
    const std::vector<EntryCase> cases = {
        {"unit quaternion", [](float*, Pose&) {}, 0, 0},
        {"quaternion norm^2 0.9801",
         [](float*, Pose& p) {
             // 0.99 squared is 0.9801, so a shortfall of about 0.02 in the squared norm is already
             // rejected.
             p.quaternion = {0.99f, 0, 0, 0};
         },
         0, 19},
        {"quaternion norm^2 1.04",
         [](float*, Pose& p) {
             p.quaternion = {1, 0.2f, 0, 0};
         },
         0, 19},
        {"scaled quaternion, flag 2 skips the norm test",
         [](float*, Pose& p) {
             // Doubling the components keeps the rotation but raises the squared norm to 4, so the
             // solver behind flag 2 must cope with an unnormalised quaternion.
             p.quaternion = {2 * p.quaternion.w, 2 * p.quaternion.x, 2 * p.quaternion.y, 2 * p.quaternion.z};
         },
         2, 0},
        {"flag 1 reads the Euler angles only",
         [](float*, Pose& p) {
             // NaN would be rejected if the quaternion were checked, so status 0 shows that flag 1
             // leaves it out.
             p.quaternion = {kNaN, 0, 0, 0};
         },
         1, 0},
        {"flag 0 ignores the Euler angles",
         [](float*, Pose& p) {
             p.euler = {kNaN, kInf, 0};
         },
         0, 0},
        {"NaN joint", [](float* q, Pose&) { q[2] = kNaN; }, 0, 19},
        {"infinite joint", [](float* q, Pose&) { q[5] = -kInf; }, 0, 19},
        {"NaN position", [](float*, Pose& p) { p.position[1] = kNaN; }, 1, 19},
        {"infinite position", [](float*, Pose& p) { p.position[0] = kInf; }, 0, 19},
        {"NaN quaternion", [](float*, Pose& p) { p.quaternion.y = kNaN; }, 2, 19},
        {"NaN Euler angle with flag 1", [](float*, Pose& p) { p.euler.ry = kNaN; }, 1, 19},
        {"reference at its limit", [](float* q, Pose&) { q[0] = 178.0f; }, 0, 0},
        {"reference 0.01 degrees beyond", [](float* q, Pose&) { q[1] = 130.01f; }, 0, 19},
        {"unreachable", [](float*, Pose& p) { p.position[2] += 5.0f; }, 0, 21},
    };
    for (const EntryCase& c : cases) {
        // The sevens are sentinels: a failing call must leave all six in place.
        float q[6], out[6] = {7, 7, 7, 7, 7, 7};
        std::copy(kConfig, kConfig + 6, q);
        Pose p = target;
        c.change(q, p);
        EXPECT_EQ(Algo_Inverse_Kinematics(q, &p, out, c.flag), c.expected) << c.what;
        if (c.expected != 0) {
            for (float v : out) EXPECT_EQ(v, 7.0f) << c.what << ": q_out written on failure";
        }
    }
    float out[6];
    EXPECT_EQ(Algo_Inverse_Kinematics(nullptr, &target, out, 0), 19);
    EXPECT_EQ(Algo_Inverse_Kinematics(kConfig, nullptr, out, 0), 19);
    EXPECT_EQ(Algo_Inverse_Kinematics_Wrap(nullptr), 19);
}

TEST(Ik6Entry, RecordFormWritesItsOwnResult) {
    load_model(5);
    const Pose target = fk_deg(kConfig);
    IK_Params params{kConfig, &target, {}, 0};
    ASSERT_EQ(Algo_Inverse_Kinematics_Wrap(&params), 0);
    // The reference equals the true configuration, so the nearest solution is that configuration
    // itself.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(params.q_out[i], kConfig[i], 0.02);
}

// A model without a solver, or no model at all after a rejected load.
TEST(Ik6Entry, NoSolverGivesMinusFourThen21) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(2, 0), -1);
    const Pose target{{0.3f, 0, 0.3f}, {1, 0, 0, 0}, {0, 0, 0}};
    float out[8] = {};
    const float ref[8] = {};
    EXPECT_EQ(inverse_kinematics(ref, &target, out, 0), -4);
    // The zero reference and unit quaternion pass the input checks, so the result is the solver
    // failure 21 and not the input error 19.
    EXPECT_EQ(Algo_Inverse_Kinematics(ref, &target, out, 0), 21);
}

TEST(Ik6Entry, SevenJointSettingsAreCoupled) {
    ikine_set_solution_range_nq51(1.0f);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 1);
    ikine_set_solution_range_nq51(1.0001f);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 0);
    // NaN behaves like a range of 1 or less, as with a "greater than 1" test, which is false for
    // NaN.
    ikine_set_solution_range_nq51(kNaN);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 1);
    // The coupling also runs the other way: choosing strategy 2 widens the range to 3.14.
    ikine_set_7dof_solver_search_strategy(2);
    EXPECT_FLOAT_EQ(ikine_get_solution_range_nq51(), 3.14f);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 2);

    // Until the traversal switch is used, every checked call resets them.
    load_model(0);
    const Pose target = fk_deg(kConfig);
    float out[6];
    ASSERT_EQ(Algo_Inverse_Kinematics(kConfig, &target, out, 0), 0);
    EXPECT_FLOAT_EQ(ikine_get_solution_range_nq51(), 0.013f);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 1);
    // This mode is library-wide, so a test that uses the switch earlier in the same process could
    // break the expectation.
    EXPECT_EQ(defaut_traversal_mode, 1);

    Algo_Set_Redundant_Parameter_Traversal_Mode(true);
    EXPECT_EQ(defaut_traversal_mode, 0);
    ASSERT_EQ(Algo_Inverse_Kinematics(kConfig, &target, out, 0), 0);
    EXPECT_FLOAT_EQ(ikine_get_solution_range_nq51(), 3.14f);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 0);
    // A rejected call changes nothing.
    ikine_set_7dof_solver_search_strategy(5);
    EXPECT_EQ(Algo_Inverse_Kinematics(nullptr, &target, out, 0), 19);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 5);
}

TEST(Ik6Entry, ReferenceLimitCheck) {
    load_model(0);
    // Joints 1, 2 and 6 sit exactly on a limit, and the limits are inclusive.
    float q[6] = {178, -130, 0, 0, 0, 360};
    EXPECT_EQ(nq_algo_judgment_overpos(q), 0);
    // NaN compares false against both bounds, so a plain out-of-range comparison would let it
    // through.
    q[4] = kNaN;
    EXPECT_EQ(nq_algo_judgment_overpos(q), -1);
}

TEST(Ik6Entry, OverspeedChecks) {
    load_model(0);
    const float a[6] = {0, 0, 0, 0, 0, 0}, b[6] = {0, 0, 1e-6f, 0, 0, 0};
    // No movement passes even at an allowance of zero, because only a step above the allowance
    // counts.
    EXPECT_EQ(joint_overspeed_judgment(a, a, -1.0f), 0);
    EXPECT_EQ(joint_overspeed_judgment(a, b, -1.0f), 3);  // a negative factor counts as 0
    const float nan_step[6] = {0, kNaN, 0, 0, 0, 0};
    EXPECT_EQ(joint_overspeed_judgment(a, nan_step, 1.0f), 2);

    // NQ41: joint 1 may move 180 deg/s * 2 ms = 0.36 degrees per period.
    const Pose target = fk_deg(kConfig);
    float ref[6], out[6] = {};
    // Joint 1 starts at 15 and the answer is 10, a step of 5 degrees against 0.36, so joint number
    // 1 is returned. The solution is still written despite that status.
    for (int i = 0; i < 6; ++i) ref[i] = kConfig[i] + 5.0f;
    EXPECT_EQ(invoke_inverse_kinematics_with_judgment_overspeed(ref, &target, out, 0), 1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], kConfig[i], 0.02);
    // Both statistics follow the calls (the first call sets the maximum too).
    EXPECT_LT(invoke_inverse_time_total_min, 10000.0);
    EXPECT_GE(invoke_inverse_time_total_max, invoke_inverse_time_total_min);
}

TEST(Ik6Entry, NearestValueHelpers) {
    const double tol = 0.017453292519943;
    double ref = 0, cand = 6.1;
    // 6.1 less one turn is about -0.1832, which lies in range; the distance is returned and the
    // candidate is rewritten.
    EXPECT_NEAR(find_nearest_joint(&ref, &cand, &tol, -6.2832, 6.2832), 0.1832, 1e-4);
    // The turn is single-precision 2 pi widened to double; double-precision 2 pi would differ by
    // about 1.7e-7 and fail here.
    EXPECT_DOUBLE_EQ(cand, 6.1 - 6.2831854820251465);
    cand = 6.1;
    // Neither 6.1 nor -0.1832 fits 0 to 1, even with the one-degree tolerance, so 1e6 marks
    // failure and the candidate stays unchanged.
    EXPECT_EQ(find_nearest_joint(&ref, &cand, &tol, 0, 1), 1e6);
    EXPECT_EQ(cand, 6.1);

    const double v[] = {3, 1, 1, 2};
    // The value 1 occurs at indexes 1 and 2; the first one wins.
    EXPECT_EQ(find_min_index(v, 4), 1);
    EXPECT_EQ(find_min_index(v, 1), 0);
    const double with_nan[] = {std::nan(""), 5, 4};
    // A leading NaN must not become the running minimum, since no later value would compare below
    // it.
    EXPECT_EQ(find_min_index(with_nan, 3), 2);
}

}  // namespace
