// Arm state, install angles, push settings and the controller system commands.
#include <cstring>
#include <functional>
#include <string>

#include "command_fixture.h"
#include "nq_gen2.h"
#include "nq_kinematics.h"

using namespace nq::test;

using State = Connected;

// Each pass has the controller answer with a slot full of codes and its own claimed count, and
// expects the smaller of that count and the slot's room back. With count 3 the caller gets n = 3
// and err[2] = 102.
TEST_F(State, ErrorCodesAreCountedAndCappedAtTheSlotsRoom) {
    for (int count : {3, 200}) {
        Slot_Arm_State s{};
        // The whole array is filled whatever the count says, so codes past the count are there to
        // be copied by mistake. Index i holds 100 + i, which lets a value show where it came from.
        for (int i = 0; i < NQ_ERROR_CODE_CAPACITY; ++i) s.err[i] = static_cast<uint16_t>(100 + i);
        s.err_count = static_cast<uint8_t>(count);
        s.joint[0] = 12.5f;
        s.pose.position[2] = 0.4f;
        // The handler takes its own copy of s, because the loop's local ends with each pass.
        answer("get_current_arm_state", [this, s] { publish(Arm_Current_State_Cmd, idx_, 0, s); });
        float joint[7] = {};
        Pose pose{};
        // One element more than the slot's room: when the count is capped, err[expect] is this
        // extra element, and it must still be 0 to show nothing was written past the end.
        uint16_t err[NQ_ERROR_CODE_CAPACITY + 1] = {};
        uint8_t n = 0;
        ASSERT_EQ(Get_Current_Arm_State(sock_, joint, &pose, err, &n), NQ_OK);
        const int expect = count < NQ_ERROR_CODE_CAPACITY ? count : NQ_ERROR_CODE_CAPACITY;
        EXPECT_EQ(n, expect);
        EXPECT_EQ(err[expect - 1], 100 + expect - 1);
        EXPECT_EQ(err[expect], 0);
        EXPECT_EQ(joint[0], 12.5f);
        EXPECT_FLOAT_EQ(pose.position[2], 0.4f);
    }
}

// A successful Get_Install_Pose does more than fill the caller's three floats: it also hands the
// angles to the kinematics, which is why they are read back through Algo_Get_Angle.
TEST_F(State, InstallAnglesGoIntoTheKinematicsWithinATolerance) {
    ASSERT_EQ(Algo_Init_Sys_Data(0, 0), 0);
    answer("get_install_pose", [this] {
        publish(Get_Install_Pose_Cmd, idx_, 0, Slot_Install_Pose{7.783f, -90.0f, 0.1f});
    });
    // Zeros here and in the kinematics' own output cannot be mistaken for the published 7.783 and
    // -90.
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(Get_Install_Pose(sock_, &x, &y, &z), NQ_OK);
    float kx = 0, ky = 0, kz = 0;
    Algo_Get_Angle(&kx, &ky, &kz);
    EXPECT_NEAR(kx, 7.783f, 1e-4f);
    EXPECT_NEAR(ky, -90.0f, 1e-4f);
}

// No answer is registered, so the query runs into its timeout. The kinematics start at 90 and the
// caller's floats at 1; had the failed call stored zeros or the caller's values, ky would read 0
// or 1 instead of 90.
TEST_F(State, UnansweredInstallQueryLeavesTheKinematics) {
    ASSERT_EQ(Algo_Init_Sys_Data(0, 0), 0);
    Algo_Set_Angle(0, 90, 0);
    float x = 1, y = 1, z = 1;
    EXPECT_EQ(Get_Install_Pose(sock_, &x, &y, &z), NQ_ERR_TIMEOUT);
    float kx = 0, ky = 0, kz = 0;
    Algo_Get_Angle(&kx, &ky, &kz);
    EXPECT_NEAR(ky, 90.0f, 1e-4f);
}

TEST_F(State, SettingInstallAnglesByForm) {
    ASSERT_EQ(Algo_Init_Sys_Data(0, 0), 0);
    float kx = 0, ky = 0, kz = 0;
    // The connection is checked before the kinematics are touched: 30 degrees for an unknown
    // socket must leave ky at 0.
    EXPECT_EQ(Set_Install_Pose(kStranger, 0, 30, 0, false), NQ_ERR_NO_CONNECTION);
    Algo_Get_Angle(&kx, &ky, &kz);
    EXPECT_NEAR(ky, 0.0f, 1e-4f);
    EXPECT_EQ(Set_Install_Pose(sock_, 0, 90, 0, false), NQ_OK);  // send-only: set at once
    Algo_Get_Angle(&kx, &ky, &kz);
    EXPECT_NEAR(ky, 90.0f, 1e-4f);
    EXPECT_EQ(request_text("set_install_pose"), "{\n\t\"command\":\t\"set_install_pose\",\n\t\"pose\":\t[0, 90, 0]\n}");
    // State 1 stands for the controller's refusal. The waiting form returns that state as it is
    // and keeps the earlier 90, so a refused mounting never enters the kinematics.
    answer("set_install_pose", [this] { publish(Set_Install_Pose_Cmd, idx_, 1); });
    EXPECT_EQ(Set_Install_Pose(sock_, 0, 45, 0, true), 1);  // refused: unchanged
    Algo_Get_Angle(&kx, &ky, &kz);
    EXPECT_NEAR(ky, 90.0f, 1e-4f);
}

// Optional settings are left out of the request when unset: a cycle of 0, an address that is empty
// or malformed ("1.2.3.", "192.168.100.1001"), and a custom value of -1. Other custom values
// become booleans: in the second case 2 and 1 print as true and 0 as false. The custom object
// itself is sent even when empty.
TEST_F(State, PushSettingsSendOnlyWhatIsSet) {
    struct Case {
        Realtime_Push_Config cfg;
        // Stored in Curr_Senser_Type before the call, since it decides with the setting whether
        // force_coordinate is sent. Sensor 1 with value 1 sends it; sensor 0 with value 1, or
        // sensor 1 with value -1, does not.
        int sensor;
        const char* members;
    } cases[] = {
        {{0, false, 8089, 5, "", -1, -1, -1, -1, -1, -1},
         0,
         "{\"command\":\"set_realtime_push\",\"enable\":false,\"port\":8089,\"custom\":{}}"},
        {{2, true, 8089, 1, "1.2.3.4", 2, 0, -1, 1, -1, -1},
         1,
         "{\"command\":\"set_realtime_push\",\"cycle\":2,\"enable\":true,\"port\":8089,\"force_coordinate\":1,"
         "\"ip\":\"1.2.3.4\",\"custom\":{\"joint_speed\":true,\"lift_state\":false,\"hand\":true}}"},
        {{0, true, 1, 1, "1.2.3.", -1, -1, -1, -1, 1, 1},
         0,
         "{\"command\":\"set_realtime_push\",\"enable\":true,\"port\":1,\"custom\":{\"arm_current_status\":true,"
         "\"aloha_state\":true}}"},
        {{0, true, 65535, -1, "192.168.100.1001", -1, -1, -1, -1, -1, -1},
         2,
         "{\"command\":\"set_realtime_push\",\"enable\":true,\"port\":65535,\"custom\":{}}"},
        // A port of 0 or less is not given: the controller keeps its own.
        {{0, true, 0, -1, "", -1, -1, -1, -1, -1, -1},
         1,
         "{\"command\":\"set_realtime_push\",\"enable\":true,\"custom\":{}}"},
        {{0, false, -1, -1, "", -1, -1, -1, -1, -1, -1},
         0,
         "{\"command\":\"set_realtime_push\",\"enable\":false,\"custom\":{}}"},
    };
    answer("set_realtime_push", [this] { publish(Set_Realtime_Push_Cmd, idx_, 0); });
    std::size_t nth = 0;
    for (const Case& c : cases) {
        nq::store_shared(Curr_Senser_Type, c.sensor);
        EXPECT_EQ(Set_Realtime_Push(sock_, c.cfg), NQ_OK) << c.members;
        // Earlier requests of the same command stay recorded, so nth picks the one this pass sent.
        auto r = sim_.wait_request("set_realtime_push", kWait, nth++);
        ASSERT_TRUE(r && r->json);
        // Printing the parsed request again without white space makes the comparison cover
        // members, values and order, but not layout. The text is allocated by cJSON and must go
        // back through cJSON_free.
        char* text = cJSON_PrintUnformatted(r->json.get());
        EXPECT_EQ(std::string(text), c.members);
        cJSON_free(text);
    }
}

TEST_F(State, PushSettingsQueryClearsItsRecord) {
    Realtime_Push_Config cfg{5, true, 9000, -1, "10.0.0.1", 1, 0, 0, 0, 1, 0};
    answer("get_realtime_push", [this, cfg] { publish(Get_Realtime_Push_Cmd, idx_, 0, cfg); });
    Realtime_Push_Config out{};
    ASSERT_EQ(Get_Realtime_Push(sock_, &out), NQ_OK);
    EXPECT_EQ(out.port, 9000);
    EXPECT_STREQ(out.ip, "10.0.0.1");
    // The getter empties the slot once the record is copied out, so a later query cannot pick up
    // the 9000 of this answer.
    EXPECT_EQ(Get_Realtime_Push_Cmd[idx_].payload.port, 0);
    EXPECT_EQ(Get_Realtime_Push(sock_, nullptr), NQ_ERR_ARGUMENT);
}

TEST_F(State, NoPushedStateIsTwentyFiveAfterTheFreshnessWait) {
    // Nothing is pushed in this test, so the getter waits out this limit in full; the small value
    // keeps the test short.
    nq::store_shared(m_nOutTime_max, 100);
    RobotStatus s;
    EXPECT_EQ(Get_Realtime_Arm_Joint_State(&s), NQ_ERR_REALTIME);
}

// Getters of values the library keeps itself refuse a null record as every
// command does, whether or not a state is there to copy.
TEST_F(State, LocalGettersRefuseANullRecord) {
    // Get_Popup_State_E takes two pointers. Its two calls pass n for one and null for the other,
    // so each pointer's check is tested alone.
    int n = 0;
    const std::function<int()> calls[] = {
        [] { return Get_Realtime_Arm_Joint_State(nullptr); }, [] { return Get_Update_Scale_E(nullptr); },
        [] { return Get_Save_Trajectory_Flag_E(nullptr); },   [&] { return Get_Popup_State_E(nullptr, &n); },
        [&] { return Get_Popup_State_E(&n, nullptr); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), NQ_ERR_ARGUMENT) << "call " << i;
}

TEST_F(State, ArmPowerOffIsSentAsSixtyFour) {
    // Both calls are send-only and need no registered answer. Their order matters, because the
    // requests are looked up by index below: off is 0, on is 1.
    Set_Arm_Power(sock_, false, false);
    Set_Arm_Power(sock_, true, false);
    EXPECT_EQ(request_text("set_arm_power", 0), "{\n\t\"command\":\t\"set_arm_power\",\n\t\"arm_power\":\t64\n}");
    EXPECT_EQ(request_text("set_arm_power", 1), "{\n\t\"command\":\t\"set_arm_power\",\n\t\"arm_power\":\t1\n}");
}

TEST_F(State, VersionTextsAreAlwaysTerminatedInFiftyBytes) {
    Slot_Software_Version v{};
    std::memset(v.plan, 'A', sizeof v.plan);  // 50 characters, no terminator
    std::strcpy(v.product, "NQ41");
    answer("get_arm_software_version", [this, v] { publish(Get_Arm_Software_Version_Cmd, idx_, 0, v); });
    char plan[50], ctrl[50], k1[50], k2[50], product[50];
    // Filled with a non-zero byte so that the terminator can only come from the call. The 50
    // characters of the slot are cut to 49 to make room for it.
    std::memset(plan, 'x', sizeof plan);
    ASSERT_EQ(Get_Arm_Software_Version(sock_, plan, ctrl, k1, k2, product), NQ_OK);
    EXPECT_EQ(std::strlen(plan), 49u);
    EXPECT_STREQ(product, "NQ41");
    EXPECT_EQ(Get_Arm_Software_Version(sock_, plan, ctrl, nullptr, k2, product), NQ_ERR_ARGUMENT);
}

TEST_F(State, ControllerStateAndOdometryOnASixJointArm) {
    answer("get_controller_state", [this] {
        publish(Get_Controller_State_Cmd, idx_, 0, Slot_Controller_State{24.0f, 1.5f, 40.0f, 3});
    });
    float v = 0, i = 0, t = 0;
    uint16_t err = 0;
    ASSERT_EQ(Get_Controller_State(sock_, &v, &i, &t, &err), NQ_OK);
    EXPECT_EQ(v, 24.0f);
    EXPECT_EQ(err, 3);
    Slot_Joint_Odom odom{};
    // The slot carries seven values, 1 to 7, even though this arm has six joints.
    for (int j = 0; j < 7; ++j) odom.odom[j] = j + 1.0f;
    answer("get_joint_odom", [this, odom] { publish(Get_Joint_Odom_Cmd, idx_, 0, odom); });
    // The -1 marks the seventh element: on six joints the getter writes out[0] to out[5] and
    // leaves the rest of the caller's array alone.
    float out[7] = {0, 0, 0, 0, 0, 0, -1};
    ASSERT_EQ(Get_Joint_Odom(sock_, out), NQ_OK);
    EXPECT_EQ(out[5], 6.0f);
    EXPECT_EQ(out[6], -1.0f);
}

class SevenJoints : public Connected {
protected:
    // Replaces the fixture's usual set-up, so the connection is made once, as a seven-joint arm.
    void SetUp() override { connect(1); }
};

TEST_F(SevenJoints, PerJointArraysCarryTheSeventhJoint) {
    // The seventh value has a fraction, so its 7500 on the wire shows both that it is sent and
    // that it is scaled to thousandths of a degree.
    const float joints[7] = {1, 2, 3, 4, 5, 6, 7.5f};
    Set_Arm_Init_Pose(sock_, joints, false);
    EXPECT_EQ(request_text("set_init_pose"),
              "{\n\t\"command\":\t\"set_init_pose\",\n\t\"init_pose\":\t[1000, 2000, 3000, 4000, 5000, 6000, 7500]\n}");
    Joint_Floats reply = {1, 2, 3, 4, 5, 6, 7};
    answer("get_joint_degree", [this, reply] { publish(Get_Joint_Degree_Cmd, idx_, 0, reply); });
    float out[7] = {};
    ASSERT_EQ(Get_Joint_Degree(sock_, out), NQ_OK);
    EXPECT_EQ(out[6], 7.0f);
}
