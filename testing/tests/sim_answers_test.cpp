// The default answers over the library: a test's script wins whatever the
// order it was installed in, settings are reported back, steps move the arm.
#include "sim_answers.h"

#include <gtest/gtest.h>

#include <memory>

#include "NQ_Service.h"
#include "link/shared_int.h"
#include "nq_status.h"
#include "sim_arm_profile.h"

namespace nq::sim {
namespace {

class SimAnswers : public ::testing::Test {
protected:
    void start() {
        arm_ = install_default_arm(sim_);
        NQ_API_Init(0, nullptr);
        sock_ = Arm_Socket_Start("127.0.0.1", sim_.port(), 3000);
        ASSERT_GT(sock_, 0);
        // Ample for an answer on a busy machine; the unanswered query waits it out.
        nq::store_shared(m_nOutTime, 3000);
    }
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
    }
    SimController sim_;
    std::unique_ptr<SimArm> arm_;
    int sock_ = -1;
};

TEST_F(SimAnswers, ScriptedRepliesWinOverTheDefaultsInEitherOrder) {
    sim_.on("get_joint_degree", no_answer());  // before the defaults
    start();
    sim_.on("get_arm_plan_num", answer("{\"state\":\"arm_plan_num\",\"plan_num\":42}"));  // after them
    float joints[7] = {};
    EXPECT_EQ(Get_Joint_Degree(sock_, joints), NQ_ERR_TIMEOUT);
    int plan = 0;
    EXPECT_EQ(Get_Arm_Plan_Num(sock_, &plan), NQ_OK);
    EXPECT_EQ(plan, 42);
}

TEST_F(SimAnswers, SettingsAreReportedBack) {
    start();
    ASSERT_EQ(Set_Arm_Line_Speed(sock_, 0.5f, true), NQ_OK);
    float speed = 0;
    ASSERT_EQ(Get_Arm_Line_Speed(sock_, &speed), NQ_OK);
    EXPECT_FLOAT_EQ(speed, 0.5f);

    ASSERT_EQ(Set_Joint_Drive_Speed(sock_, 2, 90.0f), NQ_OK);
    float drive[7] = {};
    ASSERT_EQ(Get_Joint_Drive_Speed(sock_, drive), NQ_OK);
    EXPECT_FLOAT_EQ(drive[1], 90.0f);
    EXPECT_FLOAT_EQ(drive[0], 180.0f);  // the others keep their limit

    ASSERT_EQ(Set_Arm_Power(sock_, false, true), NQ_OK);
    int power = 1;
    ASSERT_EQ(Get_Arm_Power_State(sock_, &power), NQ_OK);
    EXPECT_EQ(power, 0);

    Pose pose{};
    pose.position[2] = 0.1f;
    ASSERT_EQ(Manual_Set_Tool_Frame(sock_, "grip", pose, 1.5f, 0, 0, 0.05f, true), NQ_OK);
    FRAME frame{};
    ASSERT_EQ(Get_Given_Tool_Frame(sock_, "grip", &frame), NQ_OK);
    EXPECT_STREQ(frame.frame_name, "grip");
    EXPECT_FLOAT_EQ(frame.pose.position[2], 0.1f);
    EXPECT_FLOAT_EQ(frame.payload, 1.5f);
    EXPECT_EQ(Get_Given_Tool_Frame(sock_, "none", &frame), NQ_ERR_CONTROLLER_FALSE);
}

TEST_F(SimAnswers, JointStepMovesTheArmAndTheQueriesSeeIt) {
    start();
    const Joints before = arm_->joints();
    ASSERT_EQ(Joint_Step_Cmd(sock_, 2, 10.0f, 50, true), NQ_OK);
    EXPECT_NEAR(arm_->joints()[1], before[1] + 10.0, 1e-9);
    float joints[7] = {};
    ASSERT_EQ(Get_Joint_Degree(sock_, joints), NQ_OK);
    EXPECT_NEAR(joints[1], before[1] + 10.0, 1e-3);
    EXPECT_NEAR(joints[0], before[0], 1e-3);
}

}  // namespace
}  // namespace nq::sim
