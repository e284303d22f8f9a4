// The Algo_* face: unit conversions, defaults after a model load, frames,
// null pointers and the refused model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "float_pi.h"
#include "nq_kinematics.h"

namespace {

class CoreAlgoInterface : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Algo_Init_Sys_Data(0, 0), 0); }
};

TEST_F(CoreAlgoInterface, NullJointsGiveTheZeroPoseAndIdentity) {
    const Pose p = Algo_Forward_Kinematics(nullptr);
    const Pose zero{};
    EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0);
    const Matrix m = Forward_Kinematics_e(nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.data[i][j], i == j ? 1.0f : 0.0f);
}

TEST_F(CoreAlgoInterface, ZeroJointsOfTheDefaultModel) {
    const float joints[6] = {};
    const Pose p = Algo_Forward_Kinematics(joints);
    EXPECT_NEAR(p.position[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p.position[2], 0.8505f, 1e-6f);
    EXPECT_NEAR(std::fabs(p.quaternion.z), 1.0f, 1e-6f);
    EXPECT_NEAR(p.quaternion.w, 0.0f, 1e-6f);
    EXPECT_NEAR(p.euler.rx, 0.0f, 1e-6f);
    EXPECT_NEAR(p.euler.ry, 0.0f, 1e-6f);
    EXPECT_NEAR(p.euler.rz, kPi, 1e-6f);
    const Matrix e = invoke_forward_kinematics_e(joints);
    EXPECT_NEAR(e.data[0][0], -1.0f, 1e-6f);
}

// Degrees in, radians stored: the read-back is exact for the sequence used.
TEST_F(CoreAlgoInterface, InstallAngleRoundTrips) {
    struct Case {
        float in, back;
    } cases[] = {
        {90.0f, 90.0f},
        {-45.0f, -45.0f},
        {0.0f, 0.0f},
        {7.783f, std::nextafter(7.783f, 0.0f)},  // one unit in the last place lower
    };
    for (const auto& c : cases) {
        Algo_Set_Angle(c.in, 0.0f, 0.0f);
        float x = -1, y = -1, z = -1;
        Algo_Get_Angle(&x, &y, &z);
        EXPECT_EQ(x, c.back) << c.in;
        EXPECT_EQ(y, 0.0f);
    }
    Algo_Set_Angle(0.0f, 90.0f, 0.0f);
    EXPECT_EQ(angleV, 1.5707964f);
    float g[3];
    libalgo_get_robot_gravity_acc(g);
    EXPECT_NEAR(g[0], 9.81f, 1e-6f);
    EXPECT_NEAR(g[1], 0.0f, 1e-6f);
    EXPECT_NEAR(g[2], 0.0f, 1e-6f);

    float x = 5, y = 6;
    Algo_Get_Angle(&x, &y, nullptr);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 6.0f);
}

TEST_F(CoreAlgoInterface, LimitsAndRatesInUserUnits) {
    float v[8] = {};
    Algo_Get_Joint_Max_Speed(v);
    const float speed[6] = {30, 30, 37.5f, 37.5f, 37.5f, 37.5f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v[i], speed[i]);
    Algo_Get_Joint_Max_Acc(v);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v[i], 166.66667f);
    Algo_Get_Joint_Max_Limit(v);
    const float upper[6] = {178, 130, 135, 178, 128, 360};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v[i], upper[i]);

    const float thirty[6] = {30, 30, 30, 30, 30, 30};
    Algo_Set_Joint_Max_Speed(thirty);
    float stored[8];
    libalgo_get_joint_vel_maxlim(stored);
    EXPECT_EQ(stored[0], 3.1415927f);
    EXPECT_EQ(stored[6], 0.0f);  // beyond the joint count
    Algo_Get_Joint_Max_Speed(v);
    EXPECT_EQ(v[5], 30.0f);

    const float lower[6] = {-10, -20, -30, -40, -50, -60};
    Algo_Set_Joint_Min_Limit(lower);
    float out[8] = {};
    out[6] = 99.0f;
    Algo_Get_Joint_Min_Limit(out);
    EXPECT_FLOAT_EQ(out[3], -40.0f);
    EXPECT_EQ(out[6], 99.0f);  // only dof values written

    // Null arrays are ignored.
    Algo_Set_Joint_Max_Limit(nullptr);
    Algo_Set_Joint_Max_Acc(nullptr);
    Algo_Get_Joint_Max_Acc(nullptr);
    Algo_Get_Joint_Max_Limit(v);
    EXPECT_FLOAT_EQ(v[0], 178.0f);
}

TEST_F(CoreAlgoInterface, ToolAndWorkFrames) {
    FRAME tool{};
    std::strcpy(tool.frame_name, "grip");
    tool.pose = Pose{{0.01f, 0.02f, 0.15f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.3f}};
    tool.payload = 1.5f;
    tool.z = 0.1f;
    Algo_Set_ToolFrame(&tool);
    EXPECT_EQ(std::memcmp(&g_tool_pose, &tool.pose, sizeof(Pose)), 0);
    Payload_Params payload;
    libalgo_get_payload_params(&payload);
    EXPECT_EQ(payload.mass, 1.5f);
    EXPECT_EQ(payload.centre[2], 0.1f);
    for (float extra : payload.extra) EXPECT_EQ(extra, 0.0f);

    FRAME back{};
    std::strcpy(back.frame_name, "keep");
    back.pose.quaternion = Quat{9, 9, 9, 9};
    Algo_Get_Curr_ToolFrame(&back);
    EXPECT_STREQ(back.frame_name, "keep");
    EXPECT_EQ(back.pose.quaternion.w, 9.0f);
    EXPECT_EQ(back.pose.position[2], 0.15f);
    EXPECT_EQ(back.pose.euler.rz, 0.3f);
    EXPECT_EQ(back.payload, 1.5f);
    EXPECT_EQ(back.z, 0.1f);

    FRAME work{};
    work.pose = Pose{{0.3f, 0, 0}, {}, {0, 0, 0.5f}};
    Algo_Set_WorkFrame(&work);
    EXPECT_EQ(g_work_pose.position[0], 0.3f);
    FRAME wback{};
    wback.payload = 7.0f;
    Algo_Get_Curr_WorkFrame(&wback);
    EXPECT_EQ(wback.pose.euler.rz, 0.5f);
    EXPECT_EQ(wback.payload, 7.0f);  // payload is not part of a work frame

    Algo_Set_ToolFrame(nullptr);
    Algo_Set_WorkFrame(nullptr);
    Algo_Get_Curr_ToolFrame(nullptr);
    EXPECT_EQ(g_tool_pose.position[2], 0.15f);

    // The forward kinematics in degrees equals the radian form with the frames.
    const float deg[6] = {10, -20, 30, -40, 50, -60};
    float rad[8] = {};
    for (int i = 0; i < 6; ++i) rad[i] = static_cast<float>(deg[i] * 0.017453292519943295);
    const Pose a = Algo_Forward_Kinematics(deg), b = forward_kinematics(rad);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// A rejected pair leaves no usable model: getters write nothing, FK refuses.
TEST_F(CoreAlgoInterface, RejectedModelIsRefused) {
    EXPECT_EQ(Algo_Init_Sys_Data(2, 0), -1);
    EXPECT_EQ(libalgo_get_rbt_dof(), 0);
    float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Algo_Get_Joint_Max_Limit(v);
    EXPECT_EQ(v[0], 1.0f);
    const float joints[7] = {};
    EXPECT_TRUE(std::isnan(Algo_Forward_Kinematics(joints).position[2]));
    EXPECT_TRUE(std::isnan(Forward_Kinematics_e(joints).data[0][3]));
    EXPECT_TRUE(std::isnan(Algo_Cartesian_Tool(joints, 0, 0, 0).position[0]));
    EXPECT_TRUE(std::isnan(Algo_RotateMove(joints, 1, 10.0f, Pose{}).position[0]));

    // The defaults then hold robot type 0's tables.
    DH_Params def;
    libalgo_get_dh_params_default(&def);
    EXPECT_FLOAT_EQ(def.d[0], 0.2405f);
    EXPECT_EQ(Algo_Init_Sys_Data(7, 1), -1);
    EXPECT_EQ(Algo_Init_Sys_Data(7, 0), 0);
    EXPECT_FALSE(std::isnan(Algo_Forward_Kinematics(joints).position[2]));
}

}  // namespace
