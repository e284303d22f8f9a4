// Moves against the simulated arm, end to end: a connection started the usual
// way, replies through the whole receive path, the arm moving over time.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "eventually.h"
#include "link/shared_int.h"
#include "motion_poses.h"
#include "nq_commands.h"
#include "nq_ikine.h"
#include "nq_kinematics.h"
#include "nq_link.h"
#include "nq_motion.h"
#include "nq_status.h"
#include "sim_arm_profile.h"

namespace {

using namespace std::chrono_literals;
using nq::test::pose_of;

// Each test gets its own simulated controller and arm and a real loopback connection. The arm's
// state can be read directly through arm_, which lets a test compare what the driver reports with
// where the arm is.
class SimArmMoves : public ::testing::Test {
protected:
    void SetUp() override {
        NQ_API_Init(0, nullptr);
        nq::sim::SimArmConfig cfg;
        cfg.joint_speed = 100.0;  // degrees per second at v = 100
        // profile() is virtual and is called here, not in the constructor, so a derived fixture
        // can change the arm before the connection starts.
        arm_ = nq::sim::install_default_arm(sim_, profile(), cfg);
        sock_ = Arm_Socket_Start("127.0.0.1", sim_.port(), 3000);
        ASSERT_GT(sock_, 0);
    }
    virtual nq::sim::StartupProfile profile() const { return {}; }
    // This runs even when SetUp failed, hence the check on sock_. The connection is closed before
    // the arm goes away, so the driver is not left talking to a controller without an arm.
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
        arm_.reset();
    }

    // Declared before arm_, which is installed on it, so the controller is destroyed after the
    // arm.
    nq::sim::SimController sim_;
    std::unique_ptr<nq::sim::SimArm> arm_;
    int sock_ = -1;
};

TEST_F(SimArmMoves, JointMoveWaitsUntilTheArmHasArrived) {
    const float target[7] = {20, -10, 5, 0, 0, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Movej_Cmd(sock_, target, 100, 0, 0, true), NQ_OK);
    // The longest joint path takes 20 / 100 = 0.2 s. The limit of 150 ms leaves some slack but
    // still fails a call that returns on acceptance.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);  // 20 degrees at 100 deg/s
    EXPECT_DOUBLE_EQ(arm_->joints()[0], 20.0);
    EXPECT_DOUBLE_EQ(arm_->joints()[1], -10.0);
    EXPECT_FALSE(sim_.requests("get_arm_current_trajectory").empty());
}

// The run command's controller answers every command the driver sends, as it sends them.
TEST_F(SimArmMoves, DefaultProfileAnswersTheDriversOtherCommands) {
    // Both frame queries write to the same names and count, so the checks at the end see the
    // result of the later one, the work frames.
    FRAME_NAME names[10];
    int count = 0;
    int stage = -1;
    char text[5][50];
    const struct {
        const char* what;
        std::function<int()> call;
    } commands[] = {
        {"software version",
         [&] { return Get_Arm_Software_Version(sock_, text[0], text[1], text[2], text[3], text[4]); }},
        {"all tool frames", [&] { return Get_All_Tool_Frame(sock_, names, &count); }},
        {"all work frames", [&] { return Get_All_Work_Frame(sock_, names, &count); }},
        {"collision stage", [&] { return Get_Collision_Stage(sock_, &stage); }},
        {"set collision stage", [&] { return Set_Collision_Stage(sock_, 3, true); }},
        {"change work frame", [&] { return Change_Work_Frame(sock_, "World", true); }},
        {"clear system error", [&] { return Clear_System_Err(sock_, true); }},
        {"clear joint error", [&] { return Set_Joint_Err_Clear(sock_, 1, true); }},
        {"joint teach", [&] { return Joint_Teach_Cmd(sock_, 1, 0, 10, true); }},
        {"position teach", [&] { return Pos_Teach_Cmd(sock_, static_cast<POS_TEACH_MODES>(0), 0, 10, true); }},
        {"orientation teach", [&] { return Ort_Teach_Cmd(sock_, static_cast<ORT_TEACH_MODES>(0), 0, 10, true); }},
        {"stop teach", [&] { return Teach_Stop_Cmd(sock_, true); }},
    };
    // The order of the table matters: the collision stage is read before it is set to 3, which is
    // why 0 is expected below.
    for (const auto& c : commands) EXPECT_EQ(c.call(), NQ_OK) << c.what;
    EXPECT_STREQ(text[4], "NQ41-T");
    EXPECT_EQ(stage, 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(names[0].name, "World");
}

TEST_F(SimArmMoves, RefusedMoveReturnsAtOnce) {
    const float beyond[7] = {200, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Movej_Cmd(sock_, beyond, 100, 0, 0, true), 1);
    // The send-only form also waits for the controller's acceptance here, so it reports the
    // refusal too.
    EXPECT_EQ(Movej_Cmd(sock_, beyond, 100, 0, 0, false), 1);
    EXPECT_DOUBLE_EQ(arm_->joints()[0], 0.0);
}

TEST_F(SimArmMoves, BlendedMovesReturnOnAcceptanceAndTheLastOneWaits) {
    const float a[7] = {10, 0, 0, 0, 0, 0, 0};
    const float b[7] = {20, 0, 0, 0, 0, 0, 0};
    // The connect flag of 1 makes this call return on acceptance although it was asked to wait.
    // The next move, with flag 0, waits, so the arm must be at 20 degrees when it returns.
    EXPECT_EQ(Movej_Cmd(sock_, a, 100, 0, 1, true), NQ_OK);
    EXPECT_EQ(Movej_Cmd(sock_, b, 100, 0, 0, true), NQ_OK);
    EXPECT_DOUBLE_EQ(arm_->joints()[0], 20.0);
}

TEST_F(SimArmMoves, LinearMoveStoppedMidwayDidNotComplete) {
    const Pose far = pose_of(0.3f, 0.08f, 0.3f, {1, 0, 0, 0}, {3.14159f, 0, 0});
    // 0.08 m at 0.5 m/s x 2 %: 8 s, longer than a busy machine holds up the look below.
    auto move = std::async(std::launch::async, [&] { return Movel_Cmd(sock_, far, 2, 0, 0, true); });
    // The stop must not overtake the move: it is sent only once the arm is seen running, otherwise
    // there would be nothing to interrupt.
    EXPECT_TRUE(nq::sim::eventually([&] { return arm_->trajectory() == "movel"; }, 30s));
    EXPECT_EQ(Move_Stop_Cmd(sock_, true), NQ_OK);
    EXPECT_EQ(move.get(), NQ_ERR_NOT_COMPLETED);
    EXPECT_LT(arm_->pose()[1], 0.08);
}

TEST_F(SimArmMoves, CurrentTrajectoryTellsWhereTheArmIs) {
    // 30 degrees at 180 deg/s x 5 %: 3.3 s, longer than a busy machine holds up the query below.
    const float target[7] = {30, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(Movej_Cmd(sock_, target, 5, 0, 0, false), NQ_OK);
    // At 5 % of the configured 100 degrees per second the joint covers about 0.75 degrees in this
    // time, enough to be above 0 and far below 30.
    std::this_thread::sleep_for(150ms);
    ARM_CTRL_MODES type = ARM_CTRL_NONE;
    float data[7] = {};
    ASSERT_EQ(Get_Current_Trajectory(sock_, &type, data), NQ_OK);
    EXPECT_EQ(type, ARM_CTRL_MOVEJ);
    EXPECT_GT(data[0], 0.0f);
    EXPECT_LT(data[0], 30.0f);
}

TEST_F(SimArmMoves, StreamedSetPointsMoveTheArm) {
    const float joint[7] = {1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Movej_CANFD(sock_, joint, true, 0), NQ_OK);
    // The controller records a request before it handles it.
    ASSERT_TRUE(sim_.wait_request("movej_canfd", 30s, 9).has_value());
    EXPECT_TRUE(nq::sim::eventually([&] { return arm_->joints()[5] == 6.0; }, 30s)) << arm_->joints()[5];
}

// Runs the same arm set-up with seven joints, changing nothing but the start-up profile.
class SevenJointSimArmMoves : public SimArmMoves {
protected:
    nq::sim::StartupProfile profile() const override {
        nq::sim::StartupProfile p;
        p.product_version = "NQ51-T";
        p.joints = 7;
        return p;
    }
};

TEST_F(SevenJointSimArmMoves, TheSeventhJointMovesToo) {
    const float target[7] = {5, 0, 0, 0, 0, 0, -12};
    EXPECT_EQ(Movej_Cmd(sock_, target, 100, 0, 0, true), NQ_OK);
    EXPECT_DOUBLE_EQ(arm_->joints()[6], -12.0);
    // One degree from where the finished move left the seventh joint, with the others unchanged,
    // so a change of that joint can come only from the streamed set-point.
    const float step[7] = {5, 0, 0, 0, 0, 0, -11};
    ASSERT_EQ(Movej_CANFD(sock_, step, true, 0), NQ_OK);
    ASSERT_TRUE(sim_.wait_request("movej_canfd", 30s).has_value());
    EXPECT_TRUE(nq::sim::eventually([&] { return arm_->joints()[6] == -11.0; }, 30s)) << arm_->joints()[6];
}

}  // namespace
