// Arm-level settings: wire scales, round trips through their queries, and the
// DH value kept in lwt.
#include <cjson/cJSON.h>

#include <cmath>
#include <string>

#include "command_fixture.h"
#include "nq_motion.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

// Adds the expected request text to the connected fixture, so that the tests compare whole
// requests and notice a changed member order or layout as well as a wrong value.
class ArmSettings : public Connected {
protected:
    // members must bring its own leading comma, newline and tab; an empty string gives a request
    // with the command alone. The line ending is not part of the compared text.
    std::string text(const std::string& word, const std::string& members) {
        return "{\n\t\"command\":\t\"" + word + "\"" + members + "\n}";
    }
};

// Every setting is sent without waiting, so no answers have to be scripted; the texts that reached
// the simulator are compared afterwards.
TEST_F(ArmSettings, Requests) {
    ASSERT_EQ(Set_Arm_Line_Speed(sock_, 0.25f, false), NQ_OK);
    ASSERT_EQ(Set_Arm_Line_Acc(sock_, 1.5f, false), NQ_OK);
    // 0.0019 x 1000 is 1.9 and must arrive as 1, which tells truncation from rounding.
    ASSERT_EQ(Set_Arm_Angular_Speed(sock_, 0.0019f, false), NQ_OK);
    ASSERT_EQ(Set_Arm_Angular_Acc(sock_, 3.0f, false), NQ_OK);
    ASSERT_EQ(Set_Arm_Tip_Init(sock_, false), NQ_OK);
    ASSERT_EQ(Set_Collision_Stage(sock_, 4, false), NQ_OK);
    ASSERT_EQ(Set_DH_Data(sock_, 0.29f, 2, 3, 4.5f, 5, false), NQ_OK);
    ASSERT_EQ(Set_Arm_Servo_State(sock_, true, false), NQ_OK);
    // Seven values go in but six are expected out: the 9 must not be sent on a six-joint
    // connection.
    const float offsets[7] = {0.5f, -1, 2, 0, 0, 1.25f, 9};
    ASSERT_EQ(Set_Joint_Zero_Offset(sock_, offsets, false), NQ_OK);

    EXPECT_EQ(request_text("set_arm_max_line_speed"), text("set_arm_max_line_speed", ",\n\t\"arm_line_speed\":\t250"));
    EXPECT_EQ(request_text("set_arm_max_line_acc"), text("set_arm_max_line_acc", ",\n\t\"arm_line_acc\":\t1500"));
    EXPECT_EQ(request_text("set_arm_max_angular_speed"),
              text("set_arm_max_angular_speed", ",\n\t\"arm_angular_speed\":\t1"));
    EXPECT_EQ(request_text("set_arm_max_angular_acc"),
              text("set_arm_max_angular_acc", ",\n\t\"arm_angular_acc\":\t3000"));
    EXPECT_EQ(request_text("set_arm_init"), text("set_arm_init", ""));
    EXPECT_EQ(request_text("set_collision_stage"), text("set_collision_stage", ",\n\t\"collision_stage\":\t4"));
    // 0.29 x 10 in single precision lies just below 2.9 and is truncated.
    EXPECT_EQ(request_text("set_DH_data"), text("set_DH_data", ",\n\t\"data\":\t[2, 20, 30, 45, 50]"));
    EXPECT_EQ(request_text("set_arm_servo"), text("set_arm_servo", ",\n\t\"arm_servo\":\t1"));
    EXPECT_EQ(request_text("set_joint_zero_offset"),
              text("set_joint_zero_offset", ",\n\t\"offset\":\t[500, -1000, 2000, 0, 0, 1250]"));
}

// Fourteen parameters with fractions print far beyond 300 bytes; they still go
// out whole, each value unrounded.
TEST_F(ArmSettings, DynamicParametersOnSevenJointsKeepTheirFractions) {
    // The fixture's connection has six joints, so it is replaced by a seven-joint one before the
    // parameters are sent.
    Arm_Socket_Close(sock_);
    connect(1);
    float parms[14];
    // Gives values with long fractions: the first is 1.5 after scaling and the last about
    // 1606.441, so both rounding and cut-off text would show.
    for (int i = 0; i < 14; ++i) parms[i] = 0.0015f + 0.123457f * static_cast<float>(i);
    answer("set_arm_dynamic_parm", [this] { publish(Set_ARM_Dynamic_Parm_Cmd, idx_, 0); });
    ASSERT_EQ(Set_Arm_Dynamic_Parm(sock_, parms, true), NQ_OK);
    auto r = sim_.wait_request("set_arm_dynamic_parm", kWait);
    ASSERT_TRUE(r);
    // Proves that the sample is really long; with a short text the test would pass without
    // checking anything about size.
    EXPECT_GT(r->raw.size(), 297u);
    const cJSON* parm = r->member("parm");
    ASSERT_EQ(cJSON_GetArraySize(parm), 14);
    EXPECT_NEAR(cJSON_GetArrayItem(parm, 0)->valuedouble, 1.5, 1e-4);
    for (int i = 0; i < 14; ++i) EXPECT_NEAR(cJSON_GetArrayItem(parm, i)->valuedouble, parms[i] * 1000.0f, 1e-3) << i;

    // The same call that sent six offsets on the six-joint connection must now send all seven.
    const float offsets[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(Set_Joint_Zero_Offset(sock_, offsets, false), NQ_OK);
    EXPECT_EQ(request_text("set_joint_zero_offset"),
              text("set_joint_zero_offset", ",\n\t\"offset\":\t[1000, 2000, 3000, 4000, 5000, 6000, 7000]"));
}

// The controller's own codes, here 1 and 11, must reach the caller unchanged and not be folded
// into one general error.
TEST_F(ArmSettings, SettingsReturnTheControllersStatus) {
    answer("set_arm_max_line_speed", [this] { publish(Set_Arm_Max_Line_Speed_Cmd, idx_, 0); });
    answer("set_collision_stage", [this] { publish(Set_Collision_Stage_Cmd, idx_, 1); });
    answer("set_arm_servo", [this] { publish(Set_Arm_Servo_State_Cmd, idx_, 11); });
    EXPECT_EQ(Set_Arm_Line_Speed(sock_, 0.25f, true), NQ_OK);
    EXPECT_EQ(Set_Collision_Stage(sock_, 2, true), 1);
    EXPECT_EQ(Set_Arm_Servo_State(sock_, false, true), 11);
    EXPECT_EQ(Set_Arm_Tip_Init(sock_, true), NQ_ERR_TIMEOUT);  // nobody answers
}

TEST_F(ArmSettings, QueriesReadTheReplyBack) {
    // Replies are published in the caller's units, so 0.25 must come back as 0.25 with no second
    // scaling.
    answer("get_arm_max_line_speed", [this] { publish(Get_Arm_Max_Line_Speed_Cmd, idx_, 0, 0.25f); });
    answer("get_arm_max_angular_acc", [this] { publish(Get_Arm_Max_Angular_Acc_Cmd, idx_, 0, 2.5f); });
    answer("get_collision_stage", [this] { publish(Get_Collision_Stage_Cmd, idx_, 0, 6); });
    answer("get_tool_software_version", [this] { publish(Get_Tool_SoftWare_Version_Cmd, idx_, 0, 103); });
    float speed = 0, acc = 0;
    int stage = 0, version = 0;
    EXPECT_EQ(Get_Arm_Line_Speed(sock_, &speed), NQ_OK);
    EXPECT_FLOAT_EQ(speed, 0.25f);
    EXPECT_EQ(Get_Arm_Angular_Acc(sock_, &acc), NQ_OK);
    EXPECT_FLOAT_EQ(acc, 2.5f);
    EXPECT_EQ(Get_Collision_Stage(sock_, &stage), NQ_OK);
    EXPECT_EQ(stage, 6);
    EXPECT_EQ(Get_Tool_Software_Version(sock_, &version), NQ_OK);
    EXPECT_EQ(version, 103);
    // A null output is refused by the dispatching form and by the waiting form alike; the empty
    // request list further down shows that the first of them sent nothing.
    EXPECT_EQ(Get_Arm_Angular_Speed(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Arm_Line_Acc_Block(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_TRUE(sim_.requests("get_arm_max_angular_speed").empty());
    EXPECT_EQ(request_text("get_arm_max_line_speed"), text("get_arm_max_line_speed", ""));
}

// lwt keeps the fourth DH value: after a successful send-and-wait setting or
// query, at once for the send-only setting, never after a failure.
TEST_F(ArmSettings, DhValueKeptInLwt) {
    // Shared with the answer callback, so the test can change the controller's status between
    // calls without scripting the answer again.
    auto dh_status = std::make_shared<int>(0);
    answer("set_DH_data", [this, dh_status] { publish(Set_DH_Data_Cmd, idx_, *dh_status); });
    float d[5] = {};
    // lwt is global and may hold a value from an earlier test; starting at 0 shows that 4.5 comes
    // from the call below.
    nq::store_shared(lwt, 0.0f);

    EXPECT_EQ(Set_DH_Data(sock_, 1, 2, 3, 4.5f, 5, true), NQ_OK);
    EXPECT_FLOAT_EQ(nq::load_shared(lwt), 4.5f);
    *dh_status = 1;
    // The controller answers 1, so 7.0 must not replace the 4.5 that was accepted before.
    EXPECT_EQ(Set_DH_Data(sock_, 1, 2, 3, 7.0f, 5, true), 1);
    EXPECT_FLOAT_EQ(nq::load_shared(lwt), 4.5f);
    // The scripted status is still 1, yet 8.0 is kept: the send-only form stores the value without
    // learning of the refusal.
    EXPECT_EQ(Set_DH_Data(sock_, 1, 2, 3, 8.0f, 5, false), NQ_OK);
    EXPECT_FLOAT_EQ(nq::load_shared(lwt), 8.0f);

    // No answer is scripted for the query yet, so it times out and must leave 8.0 in place.
    EXPECT_EQ(Get_DH_Data(sock_, &d[0], &d[1], &d[2], &d[3], &d[4]), NQ_ERR_TIMEOUT);
    EXPECT_FLOAT_EQ(nq::load_shared(lwt), 8.0f);
    // Of the five values only the fourth, 3.25, may end up in lwt.
    answer("get_DH_data", [this] { publish(Get_DH_Data_Cmd, idx_, 0, Slot_DH_Data{{0.5f, 1, 2, 3.25f, 4}}); });
    EXPECT_EQ(Get_DH_Data(sock_, &d[0], &d[1], &d[2], &d[3], &d[4]), NQ_OK);
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_FLOAT_EQ(d[4], 4.0f);
    EXPECT_FLOAT_EQ(nq::load_shared(lwt), 3.25f);
    // One null among the five outputs is enough to refuse the call.
    EXPECT_EQ(Get_DH_Data(sock_, &d[0], &d[1], nullptr, &d[3], &d[4]), NQ_ERR_ARGUMENT);
}

TEST_F(ArmSettings, Guards) {
    EXPECT_EQ(Set_Joint_Zero_Offset(sock_, nullptr, true), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Arm_Dynamic_Parm(sock_, nullptr, false), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Arm_Line_Speed(sock_, std::nanf(""), false), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Arm_Line_Speed(kStranger, 0.1f, true), NQ_ERR_NO_CONNECTION);
    // While this flag is set, commands are turned away. The query below also passes a null
    // pointer, which shows that the file transfer error wins over the argument error.
    nq::store_shared(IsSendFile, 1);
    EXPECT_EQ(Set_Collision_Stage(sock_, 1, true), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Get_Collision_Stage(sock_, nullptr), NQ_ERR_FILE_TRANSFER);
    // The flag is shared by the whole process, so leaving it set would make later tests fail.
    nq::store_shared(IsSendFile, 0);
    // Waits a moment before concluding that none of the refused calls sent a request, since one
    // could still be on its way.
    EXPECT_FALSE(sim_.wait_requests(1, 200ms));
}

}  // namespace
