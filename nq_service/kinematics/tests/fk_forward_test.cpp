// Forward kinematics of every model: the zero-joint table, random in-limit
// configurations against orocos-kdl's DH links with install angles, tool and
// work frames, the partial variants, and refusal without a loaded model.
#include <gtest/gtest.h>

#include <kdl/frames.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "nq_kinematics.h"

namespace {

// Kept in double so that the KDL reference is computed in double and the tolerances mainly absorb
// the float rounding of the functions under test.
const double kRadiansPerDegree = 0.017453292519943295;

// Types may share a form and differ only in their stored DH numbers: 5, 6 and 8 use the zev4
// functions, 0 and 9 the nq41 ones.
struct ModelForm {
    int type;
    bool classic;  // classic DH (KDL Frame::DH), else modified (Frame::DH_Craig1989)
    // The length of this list sets how many joints the reference chain has, so it must equal the
    // dof of the type: seven entries for types 1 and 7, six for the rest.
    std::vector<double> twist_deg;
    // Forms that read the entries of the named functions directly.
    Matrix (*e)(const float*);
    Matrix (*rotate)(const float*);
    Position3 (*pos)(const float*);
};

// The order of the function pointers matters, since e and rotate have the same signature and
// swapping them would still compile. Each type appears once because the test names are built from
// it.
const ModelForm kForms[] = {
    {0,
     false,
     {0, 90, 0, 90, -90, 90},
     forward_kinematics_e_nq41,
     forward_kinematics_rotate_nq41,
     forward_kinematics_pos_nq41},
    {1,
     true,
     {-90, 90, -90, 90, -90, 90, 0},
     forward_kinematics_e_nq51,
     forward_kinematics_rotate_nq51,
     forward_kinematics_pos_nq51},
    {3,
     false,
     {0, -90, 0, 90, -90, -90},
     forward_kinematics_e_nqk28_2,
     forward_kinematics_rotate_nqk28_2,
     forward_kinematics_pos_nqk28_2},
    {4,
     false,
     {0, -90, 0, 90, -90, 90},
     forward_kinematics_e_nqk28_3,
     forward_kinematics_rotate_nqk28_3,
     forward_kinematics_pos_nqk28_3},
    {5,
     false,
     {0, -90, 0, 0, 90, -90},
     forward_kinematics_e_zev4,
     forward_kinematics_rotate_zev4,
     forward_kinematics_pos_zev4},
    {6,
     false,
     {0, -90, 0, 0, 90, -90},
     forward_kinematics_e_zev4,
     forward_kinematics_rotate_zev4,
     forward_kinematics_pos_zev4},
    {7,
     false,
     {0, -90, 90, 90, -90, 90, 90},
     forward_kinematics_e_mor5,
     forward_kinematics_rotate_mor5,
     forward_kinematics_pos_mor5},
    {8,
     false,
     {0, -90, 0, 0, 90, -90},
     forward_kinematics_e_zev4,
     forward_kinematics_rotate_zev4,
     forward_kinematics_pos_zev4},
    {9,
     false,
     {0, 90, 0, 90, -90, 90},
     forward_kinematics_e_nq41,
     forward_kinematics_rotate_nq41,
     forward_kinematics_pos_nq41},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModelForm; otherwise failures would print the parameter as raw bytes.
void PrintTo(const ModelForm& f, std::ostream* os) { *os << "robot type " << f.type; }

// The flange in base coordinates from the stored DH values, by KDL.
KDL::Frame kdl_flange(const ModelForm& f, const float q[8]) {
    // Lengths and offsets come from the store, so the model must be loaded before this is called.
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    KDL::Frame t = KDL::Frame::Identity();
    for (std::size_t i = 0; i < f.twist_deg.size(); ++i) {
        // The twist comes from the table and not from dh.alpha, because the forms have their
        // twists built in and ignore the stored ones.
        const double alpha = f.twist_deg[i] * kRadiansPerDegree;
        // Classic DH turns and shifts about z first and then applies a and alpha; the modified
        // form applies a and alpha first. The same numbers thus give different chains, and only
        // the modified branch adds the stored offset to the joint angle.
        if (f.classic)
            t = t * KDL::Frame::DH(dh.a[i], alpha, dh.d[i], q[i]);
        else
            t = t * KDL::Frame::DH_Craig1989(dh.a[i], alpha, dh.d[i], static_cast<double>(q[i]) + dh.offset[i]);
    }
    return t;
}

// RPY turns about the fixed x, y and z axes in that order, the rotation Rz * Ry * Rx, which is the
// convention the library's frame angles must follow.
KDL::Frame kdl_frame(const float p[6]) {
    return KDL::Frame(KDL::Rotation::RPY(p[3], p[4], p[5]), KDL::Vector(p[0], p[1], p[2]));
}

// Only the upper 3x4 part is compared, so the same check serves 4x4 transforms and three-row
// rotations whose last column is zero.
void expect_matrix_eq_frame(const Matrix& m, const KDL::Frame& f, double tol) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.data[i][j], f.M(i, j), tol) << i << "," << j;
        EXPECT_NEAR(m.data[i][3], f.p(i), tol) << "position " << i;
    }
}

// Both orientations are compared as matrices, because a quaternion and its negative are the same
// rotation and Euler triples are not unique near a pitch of 90 degrees.
void expect_pose_eq_frame(const Pose& p, const KDL::Frame& f, double tol) {
    Matrix from_quat = quat_to_matrix(p.quaternion), from_euler = euler_to_matrix(p.euler);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p.position[i], f.p(i), tol);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(from_quat.data[i][j], f.M(i, j), tol);
            EXPECT_NEAR(from_euler.data[i][j], f.M(i, j), tol);
        }
    }
}

// Limits and dof are read from the store, so the wanted model must already be loaded. Entries past
// the dof stay zero, which lets callers pass the eight values for six and seven joints alike.
std::vector<std::array<float, 8>> random_configurations(std::mt19937& rng, int count) {
    float lo[8], hi[8];
    libalgo_get_jointlim_min(lo);
    libalgo_get_jointlim_max(hi);
    const int dof = libalgo_get_rbt_dof();
    std::vector<std::array<float, 8>> out(count);
    for (auto& q : out) {
        q.fill(0.0f);
        for (int j = 0; j < dof; ++j) q[j] = std::uniform_real_distribution<float>(lo[j], hi[j])(rng);
    }
    return out;
}

class FkForward : public ::testing::TestWithParam<ModelForm> {};

TEST_P(FkForward, RandomConfigurationsMatchKdlWithFrames) {
    const ModelForm& f = GetParam();
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(f.type, 0), 0);
    const float install[3] = {0.3f, -0.2f, 1.1f};
    const float tool[6] = {0.01f, -0.02f, 0.12f, 0.2f, -0.4f, 0.9f};
    const float work[6] = {0.4f, 0.1f, -0.05f, -0.3f, 0.1f, 2.0f};
    // The frames must be set after the load, since loading a model clears them.
    libalgo_set_robot_install_angle(install);
    libalgo_set_tool_cs_params(tool);
    libalgo_set_work_cs_params(work);
    // The install frame only rotates. The work frame is inverted because it leads from base
    // coordinates into work coordinates.
    const KDL::Frame kI(KDL::Rotation::RPY(install[0], install[1], install[2]));
    const KDL::Frame kT = kdl_frame(tool), kW = kdl_frame(work).Inverse();

    // A fixed seed per type, such as 1005 for type 5, makes a failing configuration reproducible.
    std::mt19937 rng(1000 + f.type);
    for (const auto& q : random_configurations(rng, 100)) {
        const KDL::Frame flange = kdl_flange(f, q.data());
        expect_matrix_eq_frame(forward_kinematics_e(q.data()), flange, 2e-5);
        // The general function picks the form from the loaded type; calling the form directly as
        // well separates a wrong choice from a wrong formula.
        expect_matrix_eq_frame(f.e(q.data()), flange, 2e-5);
        expect_matrix_eq_frame(forward_kinematics_world_to_flange(q.data()), kI * flange, 2e-5);
        // This result includes the install angles and the tool but not the work frame, and its
        // matrix and pose must describe the same transform.
        const Pose_Matrix unity = forward_kinematics_for_unity(q.data());
        expect_matrix_eq_frame(unity.matrix, kI * flange * kT, 2e-5);
        expect_pose_eq_frame(unity.pose, kI * flange * kT, 2e-5);
        // The full chain reads from right to left: tool to flange, flange to base, the install
        // turn, then into the work frame. The remaining checks leave out parts of it.
        const KDL::Frame in_work = kW * kI * flange * kT;
        expect_pose_eq_frame(forward_kinematics(q.data()), in_work, 2e-5);
        const Position3 p = forward_kinematics_pos(q.data());
        EXPECT_NEAR(p.x, in_work.p.x(), 2e-5);
        EXPECT_NEAR(p.z, in_work.p.z(), 2e-5);
        // The calibration position stays outside the work frame, so the expected value has no kW.
        const Position3 pc = forward_kinematics_pos_calibration(q.data());
        EXPECT_NEAR(pc.y, (kI * flange * kT).p.y(), 2e-5);
        // The rotation result has three rows and a zero last column, hence the zero vector in the
        // reference frame.
        const Matrix r = forward_kinematics_rotate(q.data());
        EXPECT_EQ(r.rows, 3);
        EXPECT_EQ(r.data[0][3], 0.0f);
        expect_matrix_eq_frame(r, KDL::Frame(in_work.M, KDL::Vector::Zero()), 2e-5);
        // This one keeps the work frame and the install turn but drops the tool rotation.
        const Matrix rf = forward_kinematics_rotate_flange(q.data());
        expect_matrix_eq_frame(rf, KDL::Frame((kW * kI * flange).M, KDL::Vector::Zero()), 2e-5);
    }
}

// The rotation-only and position-only variants are the blocks of the full form.
TEST_P(FkForward, PartialVariantsAreBlocksOfTheFullTransform) {
    const ModelForm& f = GetParam();
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(f.type, 0), 0);
    std::mt19937 rng(7);
    for (const auto& q : random_configurations(rng, 20)) {
        const Matrix full = f.e(q.data());
        const Matrix rot = f.rotate(q.data());
        const Position3 pos = f.pos(q.data());
        // The rotation form of type 7 reports three rows, the others four; code that multiplies
        // these matrices has to allow for both.
        EXPECT_EQ(rot.rows, f.type == 7 ? 3 : 4);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(rot.data[i][j], full.data[i][j]);
        EXPECT_FLOAT_EQ(pos.x, full.data[0][3]);
        EXPECT_FLOAT_EQ(pos.y, full.data[1][3]);
        EXPECT_FLOAT_EQ(pos.z, full.data[2][3]);
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and requires the
// names to be unique, hence type5 and the like.
INSTANTIATE_TEST_SUITE_P(EveryModel, FkForward, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return "type" + std::to_string(info.param.type); });

TEST(FkZeroJoints, FlangeTableOfEveryModel) {
    // Sensor 2 on type 0 lengthens the last link from 0.144 to 0.1725, so the flange height grows
    // by 0.0285, from 0.8505 to 0.879. Type 9 has all-zero lengths, so only its twists remain:
    // they add up to 180 degrees about x, which flips y and z.
    struct Case {
        int type, sensor;
        float rot[3][3];
        float pos[3];
    } cases[] = {
        {0, 0, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 0.8505f}},
        {0, 2, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 0.879f}},
        {1, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0.8505f}},
        {3, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-0.017f, 0, 1.072f}},
        {4, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-0.017f, -0.0084f, 1.062f}},
        {5, 0, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {-0.086f, 0.02062f, 0.7725f}},
        {6, 0, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {-0.07f, 0.0122f, 0.491f}},
        {7, 0, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {0.1115f, 0, 0.8175f}},
        {8, 0, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {-0.086f, 0.0206f, 1.0625f}},
        {9, 0, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 0, 0}},
    };
    const float zero[8] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " sensor " << c.sensor);
        // Each load also clears the frames left by earlier tests, which the composition checks
        // further down depend on.
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(c.type, c.sensor), 0);
        const Matrix f = forward_kinematics_e(zero);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.data[i][j], c.rot[i][j], 1e-6f);
            EXPECT_NEAR(f.data[i][3], c.pos[i], 1e-6f);
        }
        // No frames: every composition gives F.
        const Pose p = forward_kinematics(zero);
        EXPECT_NEAR(p.position[2], c.pos[2], 1e-6f);
        const Pose_Matrix u = forward_kinematics_for_unity(zero);
        EXPECT_NEAR(u.pose.position[0], c.pos[0], 1e-6f);
        // Exact equality is intended: composing with identity frames must not alter the value at
        // all.
        EXPECT_EQ(u.matrix.data[2][3], f.data[2][3]);
    }
}

TEST(FkCompositions, WorkShiftAndInstallTurn) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(5, 0), 0);
    const float q[8] = {0.1f, -0.3f, 0.4f, 0.2f, -0.5f, 0.6f, 0, 0};
    const Position3 before = forward_kinematics_pos(q), calib = forward_kinematics_pos_calibration(q);
    // Moving the work origin by +0.1 along x lowers the reported x by 0.1, while the calibration
    // position must stay exactly the same.
    const float shift[6] = {0.1f, 0, 0, 0, 0, 0};
    libalgo_set_work_cs_params(shift);
    const Position3 after = forward_kinematics_pos(q);
    EXPECT_NEAR(after.x, before.x - 0.1f, 1e-6f);
    EXPECT_NEAR(after.y, before.y, 1e-6f);
    EXPECT_EQ(forward_kinematics_pos_calibration(q).x, calib.x);

    // The shifted work frame is still set here, which does not matter because the world-to-flange
    // transform leaves it out.
    const Matrix flat = forward_kinematics_world_to_flange(q);
    // A quarter turn about x maps (x, y, z) to (x, -z, y): a flange at (0.2, 0.3, 0.5) would move
    // to (0.2, -0.5, 0.3).
    const float install[3] = {static_cast<float>(90 * kRadiansPerDegree), 0, 0};
    libalgo_set_robot_install_angle(install);
    const Matrix turned = forward_kinematics_world_to_flange(q);
    EXPECT_NEAR(turned.data[0][3], flat.data[0][3], 1e-6f);
    EXPECT_NEAR(turned.data[1][3], -flat.data[2][3], 1e-6f);
    EXPECT_NEAR(turned.data[2][3], flat.data[1][3], 1e-6f);
}

// Forms read the store at every call: no stale copy of the DH record.
TEST(FkStoreReads, FormsSeeCurrentDhAndIgnoreAlpha) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(0, 0), 0);
    const float q[8] = {0.2f, 0.1f, -0.4f, 0.3f, 0.5f, -0.6f, 0, 0};
    const Matrix before = forward_kinematics_e_nq41(q);
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    dh.alpha[1] = 0.3f;  // the twists are built into the form
    libalgo_set_dh_params(&dh);
    EXPECT_EQ(forward_kinematics_e_nq41(q).data[0][3], before.data[0][3]);
    // Joint 1 of this form turns about the vertical base axis, so 0.05 more on its d raises the
    // flange by exactly that height for any joint angles.
    dh.d[0] += 0.05f;
    libalgo_set_dh_params(&dh);
    EXPECT_NEAR(forward_kinematics_e_nq41(q).data[2][3], before.data[2][3] + 0.05f, 1e-6f);

    libalgo_set_dh_params_default();
    // Read again after the restore, so that the altered alpha and d above do not carry over into
    // the offset check.
    libalgo_get_dh_value(&dh);
    // An offset of 0.1 on joint 2 must act just like turning that joint by 0.1, so both ways are
    // computed and compared.
    dh.offset[1] += 0.1f;
    libalgo_set_dh_params(&dh);
    const Matrix shifted = forward_kinematics_e(q);
    libalgo_set_dh_params_default();
    float q2[8];
    std::copy(q, q + 8, q2);
    q2[1] += 0.1f;
    const Matrix turned = forward_kinematics_e(q2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(shifted.data[i][j], turned.data[i][j], 1e-6f);
}

// No model loaded (none yet, or a rejected pair): refused, never a zero-length chain.
TEST(FkRefusal, WithoutALoadedModelEveryResultIsNaN) {
    const float q[8] = {};
    // Covers the general functions as well as forms called directly, since each must notice the
    // missing model by itself.
    auto expect_refused = [&] {
        EXPECT_TRUE(std::isnan(forward_kinematics(q).position[2]));
        EXPECT_TRUE(std::isnan(forward_kinematics_e(q).data[0][0]));
        EXPECT_TRUE(std::isnan(forward_kinematics_e_nq41(q).data[2][3]));
        EXPECT_TRUE(std::isnan(forward_kinematics_rotate_mor5(q).data[0][0]));
        EXPECT_TRUE(std::isnan(forward_kinematics_pos_zev4(q).x));
        EXPECT_TRUE(std::isnan(forward_kinematics_pos_calibration(q).z));
        EXPECT_TRUE(std::isnan(forward_kinematics_rotate_flange(q).data[1][1]));
        EXPECT_TRUE(std::isnan(forward_kinematics_for_unity(q).matrix.data[0][3]));
    };
    // Other tests in the same process may have loaded a model already, so the initial state is
    // checked only if it is still there. Type 0 with dof 0 identifies it, because a loaded type 0
    // has six joints.
    if (libalgo_get_robot_type() == 0 && libalgo_get_rbt_dof() == 0) expect_refused();  // nothing loaded yet
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(0, 0), 0);
    // A finite result with a model loaded shows that the NaN values come from the refusal and not
    // from the joint angles.
    EXPECT_FALSE(std::isnan(forward_kinematics(q).position[2]));
    // Type 6 accepts sensor 0 only, so this pair is rejected and the model loaded just before must
    // no longer be used.
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(6, 1), -1);
    expect_refused();
    EXPECT_TRUE(std::isnan(forward_kinematics(nullptr).position[0]));
}

}  // namespace
