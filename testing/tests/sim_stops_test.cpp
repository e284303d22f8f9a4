// Stops of the simulated arm brought about during a move, seen through the
// library: the waiting move learns it did not complete, the arm stays where it
// stopped, the push says why, every kind of motion command is refused until
// the stop is cleared the way it is cleared, and then the arm moves again.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <future>
#include <string>

#include "library_arm_fixture.h"

namespace nq::sim {
namespace {

using test::LibraryArm;
using namespace std::chrono_literals;

constexpr int kFaultyJoint = 3;

struct StopCase {
    const char* name;
    std::function<void(SimArm&)> stop;
    int error;  // the pushed system error
    int joint;  // the faulty joint (from 1); 0: none
    // What does not clear it yet.
    std::function<void(int sock, SimArm&)> not_yet;
    // What clears it; returns the status of the last call.
    std::function<int(int sock, SimArm&)> clear;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStops[] = {
    {"collision", [](SimArm& a) { a.collision_stop(); }, kSimErrCollision, 0,
     [](int sock, SimArm&) {  // another joint's clear, and time
         EXPECT_EQ(Set_Joint_Err_Clear(sock, 1, true), NQ_OK);
     },
     [](int sock, SimArm&) { return Clear_System_Err(sock, true); }},
    {"joint_error", [](SimArm& a) { a.joint_error(kFaultyJoint); }, kSimErrJointFault, kFaultyJoint,
     [](int sock, SimArm&) {  // another joint's clear and the system's
         EXPECT_EQ(Set_Joint_Err_Clear(sock, kFaultyJoint + 1, true), NQ_OK);
         EXPECT_EQ(Clear_System_Err(sock, true), NQ_OK);
     },
     [](int sock, SimArm&) { return Set_Joint_Err_Clear(sock, kFaultyJoint, true); }},
    {"emergency_stop", [](SimArm& a) { a.emergency_stop(true); }, kSimErrEmergencyStop, 0,
     [](int sock, SimArm&) {  // still pressed: the clear is refused
         EXPECT_EQ(Clear_System_Err(sock, true), NQ_ERR_CONTROLLER_FALSE);
     },
     [](int sock, SimArm& a) {
         a.emergency_stop(false);
         return Clear_System_Err(sock, true);
     }},
};

class ArmStop : public LibraryArm, public ::testing::WithParamInterface<StopCase> {
protected:
    // Whether every motion command is refused and none moves the arm.
    void expect_motion_refused(const std::string& when) {
        const Joints before = arm_->joints();
        const float far[7] = {-20, 10, 0, 0, 0, 0, 0};
        EXPECT_EQ(Movej_Cmd(sock_, far, 100, 0, 0, true), NQ_ERR_CONTROLLER_FALSE) << when;
        // The step's refusal reaches no waiting call: it learns that the arm stood still.
        EXPECT_EQ(Joint_Step_Cmd(sock_, 1, 5, 100, true), NQ_ERR_NOT_COMPLETED) << when;
        ASSERT_EQ(Movej_CANFD(sock_, far, false, 0), NQ_OK) << when;
        // Answered in order: once the state query is, the set-point was handled.
        float joints[7] = {};
        Pose pose{};
        uint16_t err[24] = {};
        uint8_t count = 0;
        ASSERT_EQ(Get_Current_Arm_State(sock_, joints, &pose, err, &count), NQ_OK) << when;
        EXPECT_EQ(count, 1) << when;
        EXPECT_EQ(err[0], GetParam().error) << when;
        EXPECT_TRUE(eventually([] { return arm_err() != -1; }, 5s)) << when;
        EXPECT_EQ(arm_err(), GetParam().error) << when;
        EXPECT_EQ(arm_->joints(), before) << when;
    }
};

TEST_P(ArmStop, DropsTheMoveHoldsTheArmAndRefusesMotionUntilCleared) {
    const StopCase& c = GetParam();
    start();
    // 90 degrees at 180 deg/s x 10 %: 5 s.
    const float target[7] = {90, 0, 0, 0, 0, 0, 0};
    auto move = std::async(std::launch::async, [&] { return Movej_Cmd(sock_, target, 10, 0, 0, true); });
    ASSERT_TRUE(eventually([&] { return arm_->joints()[0] > 1; }, 5s));
    c.stop(*arm_);
    EXPECT_EQ(move.get(), NQ_ERR_NOT_COMPLETED);
    const Joints held = arm_->joints();
    EXPECT_GT(held[0], 1);
    EXPECT_LT(held[0], 90);
    EXPECT_EQ(arm_->trajectory(), "none");

    RobotStatus s = pushed([](const RobotStatus& r) { return r.arm_current_status == ARM_STOP; });
    EXPECT_EQ(s.arm_current_status, ARM_STOP);
    ASSERT_EQ(s.err_len, 1);
    EXPECT_EQ(s.err[0], c.error);
    for (int j = 1; j <= 6; ++j) {
        const bool faulty = j == c.joint;
        EXPECT_EQ(s.joint_err_code[j - 1], faulty ? kSimJointErrFault : 0) << "joint " << j;
        EXPECT_EQ(s.joint_en_flag[j - 1], faulty ? 0 : 1) << "joint " << j;
    }
    EXPECT_NEAR(s.joint_position[0], held[0], 1e-3);
    expect_motion_refused("stopped");

    c.not_yet(sock_, *arm_);
    expect_motion_refused("after what does not clear it");

    ASSERT_EQ(c.clear(sock_, *arm_), NQ_OK);
    s = pushed([](const RobotStatus& r) { return r.arm_current_status == ARM_IDLE; });
    EXPECT_EQ(s.arm_current_status, ARM_IDLE);
    EXPECT_EQ(s.err[0], 0);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(s.joint_err_code[j], 0) << j;
        EXPECT_EQ(s.joint_en_flag[j], 1) << j;
    }
    const float back[7] = {0, 5, 0, 0, 0, 0, 0};
    EXPECT_EQ(Movej_Cmd(sock_, back, 100, 0, 0, true), NQ_OK);
    EXPECT_EQ(arm_->joints()[1], 5.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArmStop, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

class DisabledJoint : public LibraryArm {};

TEST_F(DisabledJoint, RefusesMotionUntilEnabledAgain) {
    start();
    const float target[7] = {0, 5, 0, 0, 0, 0, 0};
    ASSERT_EQ(Set_Joint_EN_State(sock_, 2, false, true), NQ_OK);
    EXPECT_EQ(pushed([](const RobotStatus& r) { return r.joint_en_flag[1] == 0; }).joint_en_flag[1], 0);
    EXPECT_EQ(Movej_Cmd(sock_, target, 100, 0, 0, true), NQ_ERR_CONTROLLER_FALSE);
    ASSERT_EQ(Set_Joint_EN_State(sock_, 2, true, true), NQ_OK);
    EXPECT_EQ(Movej_Cmd(sock_, target, 100, 0, 0, true), NQ_OK);
    EXPECT_EQ(arm_->joints()[1], 5.0);
}

TEST(SimArmFaults, AJointErrorNamesAJointOfTheArm) {
    SimController sim;
    SimArm arm(sim);
    for (int joint : {0, 7}) EXPECT_THROW(arm.joint_error(joint), std::invalid_argument) << joint;
    arm.joint_error(6);
    EXPECT_EQ(arm.motion()->faults().joint_err[5], kSimJointErrFault);
}

}  // namespace
}  // namespace nq::sim
