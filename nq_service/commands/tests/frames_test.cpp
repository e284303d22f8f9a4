// Tool and work frames: wire members, and the kinematics library loaded with
// the controller's frame only after a switch or deletion it accepted.
#include <cstring>

#include "command_fixture.h"
#include "nq_kinematics.h"

using namespace nq::test;

namespace {

// Members not set here stay zero because the frame is value-initialised. strcpy checks no bounds,
// so the name must fit frame_name together with its terminator.
FRAME frame_named(const char* name, float x, float rz, float payload) {
    FRAME f{};
    std::strcpy(f.frame_name, name);
    f.pose.position[0] = x;
    f.pose.euler.rz = rz;
    f.payload = payload;
    return f;
}

class Frames : public Connected {
protected:
    // The base connects first. A failed ASSERT in SetUp makes googletest skip the test body, so no
    // test reads frames from a kinematics library that did not initialise.
    void SetUp() override {
        Connected::SetUp();
        ASSERT_EQ(Algo_Init_Sys_Data(0, 0), 0);
    }
};

}  // namespace

TEST_F(Frames, ManualToolFrameMembersInBothForms) {
    Pose p{};
    p.position[0] = 0.1f;
    p.position[2] = 0.05f;
    p.euler.rz = 1.5708f;
    // Positions are scaled by 1000000, angles and payload by 1000: 0.1 becomes 100000 and 1.5
    // becomes 1500. The angle is cut, not rounded: 1.5708 gives 1570, where rounding would give
    // 1571.
    const std::string expected =
        "{\n\t\"command\":\t\"set_manual_tool_frame\",\n\t\"tool_name\":\t\"grip\",\n"
        "\t\"tool_pose\":\t[100000, 0, 50000, 0, 0, 1570],\n\t\"payload\":\t1500,\n"
        "\t\"position\":\t[0, 0, 20000]\n}";
    Manual_Set_Tool_Frame(sock_, "grip", p, 1.5f, 0.0f, 0.0f, 0.02f, true);
    Manual_Set_Tool_Frame(sock_, "grip", p, 1.5f, 0.0f, 0.0f, 0.02f, false);
    EXPECT_EQ(request_text("set_manual_tool_frame", 0), expected);
    EXPECT_EQ(request_text("set_manual_tool_frame", 1), expected);
}

TEST_F(Frames, AcceptedSwitchLoadsTheControllersFrame) {
    answer("set_change_tool_frame", [this] { publish(Change_Tool_Frame_Cmd, idx_, 0); });
    const FRAME tool = frame_named("grip", 0.1f, 1.5f, 2.0f);
    // The switch reply carries only a status, so the pose, angle and payload checked below can
    // come only from the reply to this follow-up query.
    answer("get_current_tool_frame", [this, tool] { publish(Current_Tool_Cmd, idx_, 0, tool); });
    ASSERT_EQ(Change_Tool_Frame(sock_, "grip", true), NQ_OK);
    FRAME k{};
    Algo_Get_Curr_ToolFrame(&k);
    EXPECT_FLOAT_EQ(k.pose.position[0], 0.1f);
    EXPECT_FLOAT_EQ(k.pose.euler.rz, 1.5f);
    EXPECT_FLOAT_EQ(k.payload, 2.0f);
    EXPECT_FLOAT_EQ(g_tool_pose.position[0], 0.1f);
}

TEST_F(Frames, RefusedSwitchChangesNothing) {
    FRAME before{};
    Algo_Get_Curr_WorkFrame(&before);
    // Status 1 is the refusal. It comes back as the call's result, and the follow-up query for the
    // current frame must not go out.
    answer("set_change_work_frame", [this] { publish(Change_Work_Frame_Cmd, idx_, 1); });
    EXPECT_EQ(Change_Work_Frame(sock_, "table", true), 1);
    EXPECT_TRUE(sim_.requests("get_current_work_frame").empty());
    FRAME after{};
    Algo_Get_Curr_WorkFrame(&after);
    EXPECT_EQ(std::memcmp(&before.pose, &after.pose, sizeof(Pose)), 0);
}

TEST_F(Frames, QueryAloneLeavesTheKinematicsFrame) {
    // The 0.3 differs from the 0 that the kinematics library holds after SetUp, so a query that
    // loaded its reply there would show in the last check.
    const FRAME tool = frame_named("other", 0.3f, 0.0f, 1.0f);
    answer("get_current_tool_frame", [this, tool] { publish(Current_Tool_Cmd, idx_, 0, tool); });
    FRAME out{};
    ASSERT_EQ(Get_Current_Tool_Frame(sock_, &out), NQ_OK);
    EXPECT_STREQ(out.frame_name, "other");
    FRAME k{};
    Algo_Get_Curr_ToolFrame(&k);
    EXPECT_FLOAT_EQ(k.pose.position[0], 0.0f);
}

TEST_F(Frames, NameListsStopAtTenAndEmptyListsTouchNothing) {
    Slot_Frame_Names eleven{};
    for (int i = 0; i < 11; ++i) {
        std::snprintf(eleven.names[i].name, sizeof eleven.names[i].name, "f%hhu", static_cast<unsigned char>(i));
    }
    eleven.count = 11;
    answer("get_total_tool_frame", [this, eleven] { publish(Get_All_Tool_Frame_Cmd, idx_, 0, eleven); });
    FRAME_NAME names[11] = {};
    // The array has one element more than the limit of ten. An eleventh name copied from the reply
    // would land on index 10 and overwrite this marker.
    std::strcpy(names[10].name, "guard");
    int count = -1;
    ASSERT_EQ(Get_All_Tool_Frame(sock_, names, &count), NQ_OK);
    EXPECT_EQ(count, 10);
    EXPECT_STREQ(names[9].name, "f9");
    EXPECT_STREQ(names[10].name, "guard");

    // count still holds 10 from the tool list, so reading 0 afterwards shows that an empty list
    // writes the count, though it leaves the name array alone.
    answer("get_total_work_frame", [this] { publish(Get_All_Work_Frame_Cmd, idx_, 0, Slot_Frame_Names{}); });
    FRAME_NAME work[10] = {};
    std::strcpy(work[0].name, "keep");
    ASSERT_EQ(Get_All_Work_Frame(sock_, work, &count), NQ_OK);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(work[0].name, "keep");
}

TEST_F(Frames, GivenWorkFrameRewritesTheCallersName) {
    Slot_Named_Pose reply{};
    std::strcpy(reply.frame_name, "Table_2");
    reply.pose.position[1] = 0.5f;
    answer("get_work_frame", [this, reply] { publish(Given_Work_Frame_Cmd, idx_, 0, reply); });
    // The buffer is both input and output: the request carries "table", then the reply's longer
    // "Table_2" replaces it. It therefore needs room for the reply's name, not just for the one
    // asked for.
    char name[12] = "table";
    Pose pose{};
    ASSERT_EQ(Get_Given_Work_Frame(sock_, name, &pose), NQ_OK);
    EXPECT_STREQ(name, "Table_2");
    EXPECT_FLOAT_EQ(pose.position[1], 0.5f);
    EXPECT_EQ(request_text("get_work_frame"),
              "{\n\t\"command\":\t\"get_work_frame\",\n\t\"frame_name\":\t\"table\"\n}");
}

TEST_F(Frames, MissingNamesAreRefused) {
    Pose p{};
    FRAME f{};
    int count = 0;
    EXPECT_EQ(Change_Tool_Frame(sock_, nullptr, true), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Manual_Set_Work_Frame(sock_, nullptr, p, false), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Given_Tool_Frame(sock_, "t", nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_All_Work_Frame(sock_, nullptr, &count), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Current_Work_Frame(sock_, nullptr), NQ_ERR_ARGUMENT);
    (void)f;
    // Checked once after all five calls: a single request from one of them within 100 ms would
    // fail the test.
    EXPECT_FALSE(sim_.wait_requests(1, 100ms));
}
