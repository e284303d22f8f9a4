// Parameter store: lifecycle, derived matrices, settings with their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "float_pi.h"
#include "kinematics/core/param_store.h"
#include "nq_kinematics.h"

namespace {

// The store outlives a single test, so each one starts from a fresh init. Several tests load no
// model themselves yet expect six joints and a 178 degree limit on joint 1, so init has to leave
// such a model in place.
class CoreStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(libalgo_init(), 0); }
};

TEST_F(CoreStore, RejectedLoadLeavesAResetStoreAndKeepsTheDefaults) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(3, 0), 0);
    DH_Params default3;
    // Taken before the refused load, as the reference that the default record must still match
    // byte for byte afterwards.
    libalgo_get_dh_params_default(&default3);
    EXPECT_EQ(libalgo_set_robot_and_sensor_type(2, 0), -1);
    EXPECT_EQ(libalgo_get_rbt_dof(), 0);
    EXPECT_EQ(libalgo_get_robot_type(), 2);
    DH_Params dh, def;
    libalgo_get_dh_value(&dh);
    libalgo_get_dh_params_default(&def);
    EXPECT_EQ(dh.d[0], 0.0f);
    EXPECT_EQ(std::memcmp(&def, &default3, sizeof def), 0);
    // The snapshot is how C++ code in the library sees the same state; after a refused load it
    // must report itself unusable.
    EXPECT_FALSE(nq::kin_snapshot().usable());
    // The reset tool frame is a 4x4 identity rather than zeros, so composing with it changes
    // nothing.
    Matrix tool;
    libalgo_get_tool_cs_matrix(&tool);
    EXPECT_EQ(tool.rows, 4);
    EXPECT_EQ(tool.data[2][2], 1.0f);
    EXPECT_FLOAT_EQ(libalgo_get_control_loop_period(), 0.002f);
}

TEST_F(CoreStore, ResetClearsFramesInstallAnglesAndPayload) {
    // A frame is three position values followed by three angles, so index 5 is the last angle; it
    // is nonzero here to make the reset visible.
    const float angle[3] = {0.1f, 0.2f, 0.3f}, frame[6] = {0.1f, 0, 0, 0, 0, 0.5f};
    libalgo_set_robot_install_angle(angle);
    libalgo_set_tool_cs_params(frame);
    libalgo_set_work_cs_params(frame);
    Payload_Params payload{1.5f, {0, 0, 0.1f}, {}};
    libalgo_set_payload_params(&payload);
    // This successful load is the step under test: it has to wipe the angles, frames and payload
    // set above, and turn gravity back to straight down.
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(0, 1), 0);
    float out[6];
    libalgo_get_robot_install_angle(out);
    EXPECT_EQ(out[0], 0.0f);
    libalgo_get_tool_cs_params(out);
    EXPECT_EQ(out[5], 0.0f);
    libalgo_get_payload_params(&payload);
    EXPECT_EQ(payload.mass, 0.0f);
    libalgo_get_robot_gravity_acc(out);
    EXPECT_FLOAT_EQ(out[2], -9.81f);
}

// Gravity in base coordinates is -9.81 times the third row of the install rotation. A quarter turn
// about x makes that row (0, 1, 0), giving (0, -9.81, 0); a turn about z leaves it at (0, 0, 1),
// so gravity does not change.
TEST_F(CoreStore, InstallAnglesGiveGravityAndMatrix) {
    struct Case {
        float angle[3];
        float gravity[3];
    } cases[] = {
        {{0, 0, 0}, {0, 0, -9.81f}},
        {{kPi / 2, 0, 0}, {0, -9.81f, 0}},
        {{0, kPi / 2, 0}, {9.81f, 0, 0}},
        {{0, 0, 1.2f}, {0, 0, -9.81f}},
    };
    for (const auto& c : cases) {
        libalgo_set_robot_install_angle(c.angle);
        float g[3];
        libalgo_get_robot_gravity_acc(g);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], c.gravity[i], 1e-5f);
        Matrix m;
        libalgo_get_robot_install_angle_matrix(&m);
        Matrix expected = euler_to_matrix({c.angle[0], c.angle[1], c.angle[2]});
        EXPECT_EQ(m.rows, 4);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.data[i][3], 0.0f);
            for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.data[i][j], expected.data[i][j]);
        }
        EXPECT_EQ(m.data[3][3], 1.0f);
    }
}

TEST_F(CoreStore, ToolAndWorkMatrices) {
    const float tool[6] = {0.01f, 0.02f, 0.1f, 0.3f, -0.2f, 1.0f};
    libalgo_set_tool_cs_params(tool);
    Matrix t;
    libalgo_get_tool_cs_matrix(&t);
    // The empty middle braces leave the quaternion zero, so the expected matrix rests on the
    // position and the Euler angles alone.
    Matrix expected = pose_euler_to_transformation_matrix({{0.01f, 0.02f, 0.1f}, {}, {0.3f, -0.2f, 1.0f}});
    EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0);

    const float shift[6] = {0.25f, 0, 0, 0, 0, 0};
    libalgo_set_work_cs_params(shift);
    Matrix w;
    libalgo_get_work_cs_to_base_matrix(&w);
    // The work matrix is the inverse of the frame that was set: an origin at x = 0.25 yields a
    // translation of -0.25.
    EXPECT_FLOAT_EQ(w.data[0][3], -0.25f);
    EXPECT_EQ(w.data[0][0], 1.0f);

    // With the tool's numbers as work frame, the work matrix times the tool matrix must give
    // identity, which also checks the inverse when rotation is present.
    libalgo_set_work_cs_params(tool);
    libalgo_get_work_cs_to_base_matrix(&w);
    Matrix product = matrix_m(w, expected);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.data[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
}

TEST_F(CoreStore, SettingsWithRules) {
    // 8 is the highest level accepted; the refused 9 must leave the stored 8 untouched.
    EXPECT_EQ(libalgo_set_safety_level(8), 0);
    EXPECT_EQ(libalgo_set_safety_level(9), -1);
    EXPECT_EQ(libalgo_get_safety_level(), 8);

    EXPECT_EQ(libalgo_set_system_all_dof(6), 0);
    EXPECT_EQ(libalgo_set_system_all_dof(5), -1);
    EXPECT_EQ(libalgo_get_system_all_dof(), 6);

    EXPECT_EQ(libalgo_get_dynamics_model_type(), 0);
    // Only 2 is stored as given and every other input here becomes 1. The initial 0 therefore
    // cannot be restored through the setter, as writing 0 stores 1.
    struct {
        int in, stored;
    } types[] = {{2, 2}, {0, 1}, {1, 1}, {3, 1}, {-5, 1}};
    for (const auto& t : types) {
        libalgo_set_dynamics_model_type(t.in);
        EXPECT_EQ(libalgo_get_dynamics_model_type(), t.stored) << t.in;
    }
    libalgo_set_is_avoid_Singularity(1);
    EXPECT_EQ(libalgo_get_is_avoid_Singularity(), 1);
    libalgo_set_control_loop_period(0.004f);
    EXPECT_EQ(nq::kin_snapshot().control_loop_period, 0.004f);
}

TEST_F(CoreStore, DragFactorsAndJointDirections) {
    // The first seven values go to drag_regulation_factor and the next seven to
    // drag_regulation_factor_2. In the first half 0.0005, -0.0009 and 0 are replaced by 1 while
    // 0.001 is kept; in the second half 0.0001 is stored unchanged.
    float p[14] = {0.0005f, -0.0009f, 0.001f, 0.5f, 0, 0, 0, 0.0001f, 0, 0, 0, 0, 0, 0};
    libalgo_set_drag_regulation_factor(p);
    Dynamics_Params dyn;
    libalgo_get_dynamics_params(&dyn);
    const float expected[7] = {1, 1, 0.001f, 0.5f, 1, 1, 0};  // joint 7 is beyond dof: kept
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(dyn.drag_regulation_factor[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(dyn.drag_regulation_factor_2[0], 0.0001f);

    float before[7];
    libalgo_get_joint_direction(before);
    // Only the sign counts: 3.5 becomes 1 and -0.2 becomes -1. Zero and NaN are neither above nor
    // below zero, so those joints keep the direction read into before.
    const float v[8] = {3.5f, -0.2f, 0.0f, std::numeric_limits<float>::quiet_NaN(), -1, 1, -1, -1};
    libalgo_set_joint_direction(v);
    float dir[7];
    libalgo_get_joint_direction(dir);
    EXPECT_EQ(dir[0], 1.0f);
    EXPECT_EQ(dir[1], -1.0f);
    EXPECT_EQ(dir[2], before[2]);
    EXPECT_EQ(dir[3], before[3]);
    EXPECT_EQ(dir[4], -1.0f);
    EXPECT_EQ(dir[6], before[6]);  // beyond dof 6
}

TEST_F(CoreStore, DhDefaultCheck) {
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    // Compensation is not part of the default check, so changing it alone must still report
    // default.
    dh.compensation[0][0] = 0.5f;
    libalgo_set_dh_compensation_value(&dh);
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
    DH_Params comp;
    // The fill pattern marks the buffer, so that a getter writing more than the compensation
    // arrays would be noticed in d.
    std::memset(&comp, 0x7f, sizeof comp);
    libalgo_get_dh_compensation_value(&comp);
    EXPECT_EQ(comp.compensation[0][0], 0.5f);
    EXPECT_NE(comp.d[0], 0.2405f);  // only the compensation arrays are written
    dh.d[3] += 0.001f;
    libalgo_set_dh_params(&dh);
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 0);
    libalgo_set_dh_params_default();
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
    dh.offset[1] = std::numeric_limits<float>::quiet_NaN();
    libalgo_set_dh_params(&dh);
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 0);
}

// Model angles are joint angles plus the DH offset. Joint 2 may turn to 130 degrees and has an
// offset of 90, so its modeling limit is 220 degrees; feedback of 0.1 on it likewise reads back as
// about 1.671.
TEST_F(CoreStore, LimitsInModelAnglesAndFeedback) {
    float upper[8];
    libalgo_get_modeling_jointlim_max(upper);
    EXPECT_FLOAT_EQ(upper[1],
                    static_cast<float>(130.0 * 0.017453292519943295) + static_cast<float>(90.0 * 0.017453292519943295));
    Feedback_Data fb{};
    fb.joint_1[1] = 0.1f;
    fb.joint_2[2] = 0.2f;
    fb.other[54] = 7.0f;
    libalgo_update_feedback_data(&fb);
    Feedback_Data back;
    libalgo_get_robot_feedback_data(&back);
    EXPECT_FLOAT_EQ(back.joint_1[1], 0.1f + kPi / 2);
    EXPECT_FLOAT_EQ(back.joint_2[2], 0.2f + kPi / 2);
    EXPECT_EQ(back.other[54], 7.0f);
    float cur[8];
    libalgo_get_trajectory_planning_joint_cur(cur);
    // The planner's current joints come from joint_2 without the offset: 0.2 here, against about
    // 1.771 in the feedback record.
    EXPECT_EQ(cur[2], 0.2f);
}

// Out-of-range joint indexes and null pointers are ignored, not dereferenced.
TEST_F(CoreStore, BadIndexesAndNullPointersAreIgnored) {
    Joint_Config c{};
    // A conspicuous value: had a bad index or the null call altered joint 0, its limit would no
    // longer read 178 degrees below.
    c.upper_limit = 9.0f;
    libalgo_set_joint_config(8, &c);
    libalgo_set_joint_config(-1, &c);
    libalgo_get_joint_config(99, &c);
    libalgo_set_joint_config(0, nullptr);
    Joint_Config j0;
    libalgo_get_joint_config(0, &j0);
    EXPECT_FLOAT_EQ(j0.upper_limit, static_cast<float>(178.0 * 0.017453292519943295));
    libalgo_set_robot_install_angle(nullptr);
    libalgo_set_tool_cs_params(nullptr);
    libalgo_set_jointlim_max(nullptr);
    libalgo_get_jointlim_max(nullptr);
    libalgo_get_dh_value(nullptr);
    libalgo_update_feedback_data(nullptr);
    libalgo_set_link_dynamics_params(nullptr);
    libalgo_get_tool_cs_matrix(nullptr);
    EXPECT_EQ(libalgo_get_rbt_dof(), 6);
}

TEST_F(CoreStore, LinkDynamicsAndTheirDefaults) {
    Link_Dynamics links[8];
    libalgo_get_link_dynamics_params(links);
    EXPECT_FLOAT_EQ(links[0].mass, 1.51f);
    links[0].mass = 3.0f;
    libalgo_set_link_dynamics_params(links);
    Dynamics_Params dyn;
    libalgo_get_dynamics_params(&dyn);
    EXPECT_EQ(dyn.link[0].mass, 3.0f);
    libalgo_set_link_dynamics_params_default();
    libalgo_get_link_dynamics_params(links);
    EXPECT_FLOAT_EQ(links[0].mass, 1.51f);
    float ident[49];
    // Each value is its index plus one, which shows the split: 1 to 35 fill ident_params, 36 to 42
    // ident_params_b and 43 to 49 ident_params_c, whose eighth entry stays zero.
    for (int i = 0; i < 49; ++i) ident[i] = static_cast<float>(i + 1);
    libalgo_set_dynamics_identification_params(ident);
    libalgo_get_dynamics_params(&dyn);
    EXPECT_EQ(dyn.ident_params[34], 35.0f);
    EXPECT_EQ(dyn.ident_params_b[0], 36.0f);
    EXPECT_EQ(dyn.ident_params_c[6], 49.0f);
    EXPECT_EQ(dyn.ident_params_c[7], 0.0f);
}

}  // namespace
