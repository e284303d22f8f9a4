// Jogging, stepping and the teach frame.
#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "command_fixture.h"
#include "nq_motion.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

using Jog = Connected;

// Builds the request with its tabs and line breaks, because the tests compare whole texts.
// Non-empty members must start with a comma, a line break and a tab; an empty string gives a
// request that holds only the command.
std::string text(const std::string& word, const std::string& members) {
    return "{\n\t\"command\":\t\"" + word + "\"" + members + "\n}";
}

// All requests are sent first and compared afterwards. Where a word is sent twice, the index given
// to request_text picks the first or second, so the order of the calls matters.
TEST_F(Jog, Requests) {
    ASSERT_EQ(Joint_Teach_Cmd(sock_, 3, 0, 40, false), NQ_OK);
    ASSERT_EQ(Pos_Teach_Cmd(sock_, POS_TEACH_Z, 2, 10, false), NQ_OK);  // any non-zero direction is "pos"
    ASSERT_EQ(Pos_Teach_Cmd(sock_, static_cast<POS_TEACH_MODES>(3), 1, 10, false), NQ_OK);  // no axis member
    ASSERT_EQ(Ort_Teach_Cmd(sock_, ORT_TEACH_RY, 0, 5, false), NQ_OK);
    ASSERT_EQ(Teach_Stop_Cmd(sock_, false), NQ_OK);
    // Steps are scaled by 1000 for joints and orientation and by 1000000 for positions. 0.5
    // becomes 500, -0.0000015 gives -1.5 and is cut towards zero to -1, and 0.0125 gives 12.5 and
    // is sent as 12.
    ASSERT_EQ(Joint_Step_Cmd(sock_, 2, 0.5f, 20, false), NQ_OK);
    ASSERT_EQ(Pos_Step_Cmd(sock_, POS_TEACH_X, -0.0000015f, 20, false), NQ_OK);
    ASSERT_EQ(Ort_Step_Cmd(sock_, ORT_TEACH_RZ, 0.0125f, 20, false), NQ_OK);
    // A value outside the enum is not refused: the request still goes out, without step_type but
    // with its step and speed.
    ASSERT_EQ(Ort_Step_Cmd(sock_, static_cast<ORT_TEACH_MODES>(-1), 0.0125f, 20, false), NQ_OK);
    ASSERT_EQ(Set_Teach_Frame(sock_, 1, false), NQ_OK);

    EXPECT_EQ(request_text("set_joint_teach"),
              text("set_joint_teach", ",\n\t\"teach_joint\":\t3,\n\t\"direction\":\t\"neg\",\n\t\"v\":\t40"));
    EXPECT_EQ(request_text("set_pos_teach", 0),
              text("set_pos_teach", ",\n\t\"teach_type\":\t\"z\",\n\t\"direction\":\t\"pos\",\n\t\"v\":\t10"));
    EXPECT_EQ(request_text("set_pos_teach", 1), text("set_pos_teach", ",\n\t\"direction\":\t\"pos\",\n\t\"v\":\t10"));
    EXPECT_EQ(request_text("set_ort_teach"),
              text("set_ort_teach", ",\n\t\"teach_type\":\t\"ry\",\n\t\"direction\":\t\"neg\",\n\t\"v\":\t5"));
    EXPECT_EQ(request_text("set_stop_teach"), text("set_stop_teach", ""));
    EXPECT_EQ(request_text("set_joint_step"), text("set_joint_step", ",\n\t\"joint_step\":\t[2, 500],\n\t\"v\":\t20"));
    EXPECT_EQ(request_text("set_pos_step"),
              text("set_pos_step", ",\n\t\"step_type\":\t\"x_step\",\n\t\"step\":\t-1,\n\t\"v\":\t20"));
    EXPECT_EQ(request_text("set_ort_step", 0),
              text("set_ort_step", ",\n\t\"step_type\":\t\"rz_step\",\n\t\"step\":\t12,\n\t\"v\":\t20"));
    EXPECT_EQ(request_text("set_ort_step", 1), text("set_ort_step", ",\n\t\"step\":\t12,\n\t\"v\":\t20"));
    EXPECT_EQ(request_text("set_teach_frame"), text("set_teach_frame", ",\n\t\"frame_type\":\t1"));
}

// A joint step is not cut to a whole number as the other steps are: 0.0005 times 1000 has to
// arrive as 0.5. Cutting it would send a step of 0.
TEST_F(Jog, SmallJointStepKeepsItsFraction) {
    ASSERT_EQ(Joint_Step_Cmd(sock_, 1, 0.0005f, 20, false), NQ_OK);
    auto r = sim_.wait_request("set_joint_step", kWait);
    ASSERT_TRUE(r);
    // Element 0 of joint_step is the joint number, element 1 the scaled step.
    const cJSON* step = cJSON_GetArrayItem(r->member("joint_step"), 1);
    ASSERT_TRUE(cJSON_IsNumber(step));
    // A tolerance is needed because 0.0005f is not exactly 0.0005.
    EXPECT_NEAR(step->valuedouble, 0.5, 1e-6);
    EXPECT_NE(step->valuedouble, 0.0);
}

// The status published for each command must come back unchanged from the waiting call, which is
// why 0, 1 and 11 are mixed. The answers are set up before the calls, as each call blocks until
// its own command is acknowledged.
TEST_F(Jog, JogsWaitForTheirAcknowledgement) {
    answer("set_joint_teach", [this] { publish(Joint_Teach_Cmd_Cmd, idx_, 0); });
    answer("set_pos_teach", [this] { publish(Pos_Teach_Cmd_Cmd, idx_, 1); });
    answer("set_ort_teach", [this] { publish(Ort_Teach_Cmd_Cmd, idx_, 11); });
    answer("set_stop_teach", [this] { publish(Teach_Stop_Cmd_Cmd, idx_, 0); });
    answer("set_teach_frame", [this] { publish(Set_Teach_Frame_Cmd, idx_, 0); });
    EXPECT_EQ(Joint_Teach_Cmd(sock_, 1, 1, 10, true), NQ_OK);
    EXPECT_EQ(Pos_Teach_Cmd(sock_, POS_TEACH_X, 1, 10, true), 1);
    EXPECT_EQ(Ort_Teach_Cmd(sock_, ORT_TEACH_RX, 1, 10, true), 11);
    EXPECT_EQ(Teach_Stop_Cmd(sock_, true), NQ_OK);
    EXPECT_EQ(Set_Teach_Frame(sock_, 0, true), NQ_OK);
}

TEST_F(Jog, TeachFrameQuery) {
    answer("get_teach_frame", [this] { publish(Get_Teach_Frame_Cmd, idx_, 0, 1, Mark::set_one); });
    // -1 is neither the published frame nor zero, so finding 1 proves the query wrote it.
    int frame = -1;
    EXPECT_EQ(Get_Teach_Frame(sock_, &frame), NQ_OK);
    EXPECT_EQ(frame, 1);
    EXPECT_EQ(Get_Teach_Frame(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Teach_Frame_Block(sock_, nullptr), NQ_ERR_ARGUMENT);
    // One request in total shows that both null calls were refused before sending.
    EXPECT_EQ(sim_.requests("get_teach_frame").size(), 1u);
}

// A step on an arm that cannot move: the first sample (after m_nOutTime_max)
// differs from the all-zero start, then five stalled samples end it with 14.
TEST_F(Jog, StepOnAnArmThatStandsStillStalls) {
    // The limit also sets the pause between samples, so a short one keeps the six samples quick.
    nq::store_shared(m_nOutTime_max, 200);
    answer("get_current_arm_state", [this] {
        Slot_Arm_State s{};
        // The same angle is given on each query, so after the first sample no later one shows
        // movement.
        s.joint[0] = 12.0f;
        s.err_count = 1;
        publish(Arm_Current_State_Cmd, idx_, 0, s);
    });
    EXPECT_EQ(Pos_Step_Cmd(sock_, POS_TEACH_Y, 0.01f, 10, true), NQ_ERR_NOT_COMPLETED);
    // One sample that differs from the start plus five that repeat it make six.
    EXPECT_EQ(sim_.requests("get_current_arm_state").size(), 6u);
    ASSERT_EQ(sim_.requests("set_pos_step").size(), 1u);
}

// Only the finish notice is published, with no acknowledgement before it. Its first field decides
// the result: 0 ends the step with NQ_OK, 1 is taken as another device's and gives
// NQ_ERR_OTHER_DEVICE.
TEST_F(Jog, StepEndsWithTheArmsNotice) {
    answer("set_joint_step", [this] { publish(Move_Cmd, idx_, 0, Slot_Plan_Feedback{0, 0}, Mark::set_one); });
    answer("set_ort_step", [this] { publish(Move_Cmd, idx_, 0, Slot_Plan_Feedback{1, 0}, Mark::set_one); });
    EXPECT_EQ(Joint_Step_Cmd(sock_, 1, 1.0f, 10, true), NQ_OK);
    EXPECT_EQ(Ort_Step_Cmd(sock_, ORT_TEACH_RX, 0.1f, 10, true), NQ_ERR_OTHER_DEVICE);
}

}  // namespace
