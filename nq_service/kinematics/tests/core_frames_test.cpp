// Frame transforms and pose moves.
#include <gtest/gtest.h>

#include <cmath>

#include "float_pi.h"
#include "nq_kinematics.h"

namespace {

const float kDeg = kPi / 180.0f;

void expect_same_pose(const Pose& a, const Pose& b, float tol) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.position[i], b.position[i], tol) << "position " << i;
    const Matrix ra = euler_to_matrix(a.euler), rb = euler_to_matrix(b.euler);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(ra.data[i][j], rb.data[i][j], tol) << i << "," << j;
}

// The rotation of a pose's Euler angles.
Matrix rot(const Pose& p) { return euler_to_matrix(p.euler); }

Matrix axis_turn(int axis, float angle) { return axis == 0 ? rotx(angle) : axis == 1 ? roty(angle) : rotz(angle); }

FRAME frame_of(Pose p) {
    FRAME f{};
    f.pose = p;
    return f;
}

class CoreFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Algo_Init_Sys_Data(5, 0), 0);
        FRAME none{};
        Algo_Set_ToolFrame(&none);
        Algo_Set_WorkFrame(&none);
    }
    const Pose p_{{0.3f, -0.2f, 0.5f}, {}, {0.4f, -0.3f, 1.2f}};
};

TEST_F(CoreFrames, FramePassagesAndTheirInverses) {
    expect_same_pose(Algo_End2Tool(p_), p_, 1e-6f);
    expect_same_pose(Algo_Tool2End(p_), p_, 1e-6f);

    FRAME tool = frame_of({{0.01f, 0.02f, 0.12f}, {}, {0.3f, 0.1f, -0.5f}});
    FRAME work = frame_of({{0.5f, -0.4f, 0.1f}, {}, {0.0f, 0.2f, 2.0f}});
    Algo_Set_ToolFrame(&tool);
    Algo_Set_WorkFrame(&work);
    const Pose through = Algo_End2Tool(p_);
    // W * T(p) * Tt with W the work frame's own transform.
    const Matrix expected =
        matrix_m(matrix_m(Algo_Pos2Matrix(work.pose), Algo_Pos2Matrix(p_)), Algo_Pos2Matrix(tool.pose));
    expect_same_pose(through, Algo_Matrix2Pos(expected), 2e-6f);
    expect_same_pose(Algo_Tool2End(through), p_, 2e-6f);

    const Matrix m = Algo_Pos2Matrix(work.pose);
    expect_same_pose(Algo_WorkFrame2Base(m, Algo_Base2WorkFrame(m, p_)), p_, 2e-6f);
}

TEST_F(CoreFrames, PoseMoveTranslations) {
    const Pose turned{{0.1f, 0.2f, 0.3f}, {}, {0, 0, kPi / 2}};
    const float step[6] = {0.01f, 0, 0, 0, 0, 0};
    const Pose work = Algo_PoseMove(turned, step, 0);
    EXPECT_NEAR(work.position[0], 0.11f, 1e-6f);
    EXPECT_NEAR(work.position[1], 0.2f, 1e-6f);
    const Pose tool = Algo_PoseMove(turned, step, 1);
    EXPECT_NEAR(tool.position[0], 0.1f, 1e-6f);
    EXPECT_NEAR(tool.position[1], 0.21f, 1e-6f);

    const float none[6] = {};
    for (int frame : {0, 1}) {
        const Pose same = Algo_PoseMove(p_, none, frame);
        expect_same_pose(same, p_, 1e-6f);
        EXPECT_NEAR(std::fabs(same.quaternion.w), std::fabs(euler_to_quat(p_.euler).w), 1e-6f);
    }
    const Pose wz = dPosMoveWork(p_, step);
    EXPECT_EQ(wz.euler.rz, 0.0f);
    EXPECT_EQ(wz.quaternion.w, 0.0f);
}

// An unknown frame moves nothing: the position is kept, never zeroed.
TEST_F(CoreFrames, UnknownFrameLeavesThePose) {
    const float step[6] = {0.01f, 0.02f, 0.03f, 10, 20, 30};
    for (int frame : {2, -1, 5}) {
        const Pose moved = Algo_PoseMove(p_, step, frame);
        EXPECT_EQ(moved.position[0], p_.position[0]);
        EXPECT_EQ(moved.euler.rz, p_.euler.rz);
        const Pose t = dPosMove(p_, step, frame);
        EXPECT_EQ(t.position[2], p_.position[2]);
    }
    const Pose unchanged = Algo_PoseMove(p_, nullptr, 0);
    EXPECT_EQ(unchanged.position[1], p_.position[1]);
}

TEST_F(CoreFrames, PoseMoveTurnsAboutWorkOrOwnAxes) {
    FRAME work = frame_of({{0, 0, 0}, {}, {0, 0, kPi / 2}});
    Algo_Set_WorkFrame(&work);
    const float step[6] = {0, 0, 0, 10, 0, 0};
    // The work frame's x axis is the base y axis.
    const Pose w = Algo_PoseMove(p_, step, 0);
    const Matrix want_w = matrix_m(roty(10 * kDeg), rot(p_));
    const Matrix got_w = rot(w);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got_w.data[i][j], want_w.data[i][j], 2e-6f);
    const Pose t = Algo_PoseMove(p_, step, 1);
    const Matrix want_t = matrix_m(rot(p_), rotx(10 * kDeg)), got_t = rot(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got_t.data[i][j], want_t.data[i][j], 2e-6f);
    EXPECT_EQ(t.position[2], p_.position[2]);
}

TEST_F(CoreFrames, SelectorsOfTheOrientationSteps) {
    const Pose base{};  // identity frame
    const float theta = 0.4f;
    struct Case {
        int sel[3];
        int axis;  // the axis turned about, -1 for none
    } cases[] = {{{1, 0, 0}, 0}, {{-1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{1, 0, 1}, 2}, {{0, 0, 0}, -1}, {{2, 0, 3}, -1}};
    for (const auto& c : cases) {
        const Euler out = Rodrigues_rotate_simplify(c.sel, p_.euler, theta, base);
        const Euler own = Rodrigues_rotate_simplify_tool(c.sel, p_.euler, theta, base);
        if (c.axis < 0) {
            EXPECT_EQ(out.rx, p_.euler.rx);
            EXPECT_EQ(own.rz, p_.euler.rz);
            continue;
        }
        const Matrix want = matrix_m(axis_turn(c.axis, theta), rot(p_)), got = euler_to_matrix(out);
        const Matrix want_own = matrix_m(rot(p_), axis_turn(c.axis, theta)), got_own = euler_to_matrix(own);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(got.data[i][j], want.data[i][j], 2e-6f);
                EXPECT_NEAR(got_own.data[i][j], want_own.data[i][j], 2e-6f);
            }
    }
    // Without an axis a large angle also leaves the orientation alone.
    const int none[3] = {0, 0, 0};
    const Euler big = Rodrigues_rotate_simplify(none, p_.euler, 120 * kDeg, base);
    EXPECT_EQ(big.ry, p_.euler.ry);
    EXPECT_EQ(Rodrigues_rotate_simplify(nullptr, p_.euler, 1.0f, base).rz, p_.euler.rz);
}

// A step that ends at ry = +-pi/2 reports the combined turn in rx.
TEST_F(CoreFrames, StepIntoTheGimbalLock) {
    const int about_y[3] = {0, 1, 0};
    const Euler e = Rodrigues_rotate_simplify(about_y, Euler{0.2f, 0, 0}, kPi / 2, Pose{});
    EXPECT_NEAR(e.ry, kPi / 2, 1e-3f);
    EXPECT_EQ(e.rz, 0.0f);
    EXPECT_NEAR(e.rx, 0.2f, 2e-3f);
    const Matrix want = matrix_m(roty(kPi / 2), euler_to_matrix({0.2f, 0, 0})), got = euler_to_matrix(e);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.data[i][j], want.data[i][j], 2e-3f);
}

class CoreFramesFromJoints : public CoreFrames {
protected:
    void SetUp() override {
        CoreFrames::SetUp();
        Algo_Set_Angle(20.0f, -35.0f, 60.0f);
        FRAME tool = frame_of({{0.01f, -0.02f, 0.1f}, {}, {0.1f, 0.2f, -0.3f}});
        FRAME work = frame_of({{0.2f, 0.1f, -0.05f}, {}, {0.3f, -0.1f, 0.7f}});
        Algo_Set_ToolFrame(&tool);
        Algo_Set_WorkFrame(&work);
    }
    const float joints_[6] = {10, -30, 45, 20, -60, 80};
};

// A zero shift returns the forward-kinematics pose, also on a tilted base.
TEST_F(CoreFramesFromJoints, CartesianToolStartsAtTheForwardKinematicsPose) {
    const Pose fk = Algo_Forward_Kinematics(joints_);
    expect_same_pose(Algo_Cartesian_Tool(joints_, 0, 0, 0), fk, 2e-6f);
    const Pose moved = Algo_Cartesian_Tool(joints_, 0, 0, 0.1f);
    const Matrix r = rot(fk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(moved.position[i], fk.position[i] + 0.1f * r.data[i][2], 2e-6f);
    expect_same_pose(Pose{{moved.position[0], moved.position[1], moved.position[2]}, {}, moved.euler},
                     Pose{{moved.position[0], moved.position[1], moved.position[2]}, {}, fk.euler}, 2e-6f);
}

TEST_F(CoreFramesFromJoints, RotateMoveAndStepAttitude) {
    const Pose fk = Algo_Forward_Kinematics(joints_);
    for (int axis : {0, 4}) {
        const Pose same = Algo_RotateMove(joints_, axis, 30.0f, Pose{});
        expect_same_pose(same, fk, 1e-6f);
    }
    const Pose z = Algo_RotateMove(joints_, 3, 30.0f, Pose{});
    const Matrix want = matrix_m(rotz(30 * kDeg), rot(fk)), got = rot(z);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.data[i][j], want.data[i][j], 2e-6f);
    EXPECT_EQ(z.position[0], fk.position[0]);

    float rad[6];
    for (int i = 0; i < 6; ++i) rad[i] = joints_[i] * kDeg;
    const Pose own = step_attitude(rad, 0.25f, 1, 3);  // about the tool's own x axis
    const Matrix want_own = matrix_m(rot(fk), rotx(0.25f)), got_own = rot(own);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got_own.data[i][j], want_own.data[i][j], 1e-5f);
    expect_same_pose(step_attitude(rad, 0.25f, 0, 9), fk, 1e-5f);
    EXPECT_TRUE(std::isnan(Algo_RotateMove(nullptr, 1, 1.0f, Pose{}).position[0]));
    EXPECT_TRUE(std::isnan(Algo_Cartesian_Tool(nullptr, 0, 0, 0).position[0]));
}

}  // namespace
