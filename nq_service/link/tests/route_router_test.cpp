// Reply routing: marking rules, payloads, notices, side effects and the
// pending-request list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "link/reply_slot.h"
#include "link/router_drag_teach.h"
#include "nq_commands.h"
#include "nq_kinematics.h"
#include "nq_link.h"
#include "nq_routing.h"

namespace {

// Nothing is opened under these numbers. They only have to differ, so that a reply can be tied to
// connection 0 or 3.
constexpr int sock0 = 301, sock3 = 304;

// Puts a six-joint arm on connection 0 and a seven-joint arm on connection 3, then feeds lines
// straight to the router without threads. Reply slots are global and are not cleared here, so a
// test that checks a counted mark relies on no earlier test in the same process having sent that
// reply to the same index.
class Router : public ::testing::Test {
protected:
    void SetUp() override {
        SockInfo[0] = {sock0, 6, 41};
        SockInfo[3] = {sock3, 7, 51};
    }
    // The callback and the pending count are global too. Left set, they would let the lines of a
    // later test reach this test's recorder or its list entries.
    void TearDown() override {
        SockInfo[0] = SockInfo[3] = {};
        callback1 = nullptr;
        m_nSockeRIinfosLen = 0;
    }
    // The line is taken by value to give the router a buffer it may write to. The router returns 0
    // for bad replies as well, so a test has to look at the slot for the outcome.
    static void route(int index, std::string line) { EXPECT_EQ(handle_Recv_Json(index, line.data()), 0); }
};

// A set-one slot stays at 1 after two replies and keeps the later result. An add-one slot counts
// both. Either way the newest payload wins: 2000 becomes 2000 / 1000 * 6 = 12.
TEST_F(Router, SetOneAndAddOneMarks) {
    route(3, R"({"command":"set_joint_max_speed","joint_max_speed":true})");
    route(3, R"({"command":"set_joint_max_speed","joint_max_speed":false})");
    EXPECT_EQ(Set_Joint_Max_Speed_Cmd[3].mark, 1);
    EXPECT_EQ(Set_Joint_Max_Speed_Cmd[3].result, 1);

    route(0, R"({"command":"joint_max_speed","joint_speed":[1000,1000,1000,1000,1000,1000]})");
    route(0, R"({"command":"joint_max_speed","joint_speed":[2000,1000,1000,1000,1000,1000]})");
    EXPECT_EQ(Joint_Max_Speed_Cmd[0].mark, 2);
    EXPECT_EQ(Joint_Max_Speed_Cmd[0].result, 0);
    EXPECT_FLOAT_EQ(Joint_Max_Speed_Cmd[0].payload[0], 12.0f);
    EXPECT_EQ(Joint_Max_Speed_Cmd[3].mark, 0) << "only the connection the line came on";
}

// One reply of each shape lands in its own slot with its result and payload.
TEST_F(Router, RepliesFillTheirSlots) {
    route(0, R"({"command":"get_DO_state","IO_state":3})");
    EXPECT_EQ(Get_DO_State_Cmd[0].mark, 1);
    EXPECT_EQ(Get_DO_State_Cmd[0].payload, 3);
    // The value is taken from IO_state, 5, and not from DI_state, 1.
    route(0, R"({"command":"get_DI_state","DI_state":1,"IO_state":5})");
    EXPECT_EQ(Get_DI_State_Cmd[0].payload, 5);
    EXPECT_EQ(Get_DO_State_Cmd[0].mark, 1) << "DI leaves DO alone";
    EXPECT_EQ(Get_DO_State_Cmd[0].payload, 3);

    // One reply marks two slots with the same outcome, since both commands wait for this answer.
    route(0, R"({"command":"set_force_sensor","set_state":false})");
    EXPECT_EQ(Set_Force_Sensor_Cmd[0].mark, 1);
    EXPECT_EQ(Auto_Set_Fz_Cmd[0].mark, 1);
    EXPECT_EQ(Auto_Set_Fz_Cmd[0].result, 1);

    route(3, R"({"command":"movel","receive_state":true})");
    EXPECT_EQ(Move_Receive_Cmd[3].mark, 1);
    EXPECT_EQ(Move_Receive_Cmd[3].payload, 2);

    route(3, R"({"current_trajectory_state":{},"trajectory_state":true,"device":0,"trajectory_connect":0})");
    EXPECT_EQ(Move_Cmd[3].mark, 1);
    EXPECT_EQ(Move_Cmd[3].payload.trajectory_connect, 0);

    // The seventh joint is read because connection 3 has a seven-joint arm, and 7000 becomes 7.0.
    // The entry in err does not make the reply itself a failure.
    route(3,
          R"({"state":"current_arm_state","arm_state":{"pose":[1,2,3,4,5,6],"joint":[1,2,3,4,5,6,7000],"err":[3]}})");
    EXPECT_EQ(Arm_Current_State_Cmd[3].result, 0);
    EXPECT_FLOAT_EQ(Arm_Current_State_Cmd[3].payload.joint[6], 7.0f);

    route(0, R"({"command":"get_tool_envelope","velope":1,"tool_name":"t","list":[]})");
    EXPECT_EQ(Get_Tool_Envelope_Cmd[0].mark, 1);

    route(0, R"({"command":"set_arm_stop","arm_stop":"x"})");
    EXPECT_EQ(Set_Arm_Stop_Cmd[0].result, 11) << "a bad reply still marks, with its status";
    EXPECT_EQ(Set_Arm_Stop_Cmd[0].mark, 1);
}

// The first-generation slot and its NC twin are both filled from one line, so either kind of
// command can wait for it. The IO state reply also marks the DIO slot.
TEST_F(Router, SecondGenerationSlotsGetTheirReplies) {
    route(0, R"({"command":"set_IO_mode","set_state":true})");
    EXPECT_EQ(Set_IO_Mode_Cmd[0].mark, 1);
    EXPECT_EQ(Set_IO_Mode_NC_Cmd[0].mark, 1);
    route(0, R"({"command":"set_NetIP","status":false})");
    EXPECT_EQ(Set_Controller_IP_NC_Cmd[0].result, 1);
    route(0, R"({"command":"get_IO_state","IO_state":1,"IO_Mode":2})");
    EXPECT_EQ(Get_IO_State_NC_Cmd[0].mark, 1);
    EXPECT_EQ(Get_IO_State_NC_Cmd[0].payload.io_mode, 2);
    EXPECT_EQ(Get_DIO_State_Cmd[0].mark, 1);
}

TEST_F(Router, FrameRepliesRefreshTheToolMatrixOnlyWhenGood) {
    // The matrix is global. Emptying it lets rows == 0 prove that the short pose, three values of
    // six, did not touch it.
    Tool_Matrix = Matrix{};
    route(0, R"({"command":"current_tool_frame","tool_name":"t","pose":[1,2,3]})");
    EXPECT_EQ(Current_Tool_Cmd[0].result, 10);
    EXPECT_EQ(Current_Tool_Cmd[0].mark, 1);
    EXPECT_EQ(Tool_Matrix.rows, 0) << "a failed frame leaves the matrix";

    // Positions are divided by 1000000 and land in the last column: x = 100000 gives 0.1 in row 0.
    // The mark is 2 because the failed reply before it was counted as well.
    route(
        0,
        R"({"command":"current_tool_frame","tool_name":"t","pose":[100000,0,0,0,0,0],"payload":0,"position":[0,0,0]})");
    EXPECT_EQ(Current_Tool_Cmd[0].result, 0);
    EXPECT_EQ(Current_Tool_Cmd[0].mark, 2);
    EXPECT_EQ(Tool_Matrix.rows, 4);
    EXPECT_FLOAT_EQ(Tool_Matrix.data[0][3], 0.1f);

    route(0, R"({"command":"current_work_frame","frame_name":"w","pose":[0,200000,0,0,0,0]})");
    EXPECT_FLOAT_EQ(Frame_Matrix.data[1][3], 0.2f);
}

// Angles are passed on in degrees without scaling. They live in the kinematics module, so the 90
// from the first reply has to survive the malformed second one.
TEST_F(Router, InstallAnglesReachTheKinematics) {
    route(0, R"({"command":"install_pose","pose":[0,90,0]})");
    EXPECT_EQ(Get_Install_Pose_Cmd[0].mark, 1);
    float x = -1, y = -1, z = -1;
    Algo_Get_Angle(&x, &y, &z);
    EXPECT_FLOAT_EQ(y, 90.0f);
    route(0, R"({"command":"install_pose","pose":5})");
    Algo_Get_Angle(&x, &y, &z);
    EXPECT_FLOAT_EQ(y, 90.0f) << "a bad reply changes nothing";
}

// Global because the callback is a plain function with no argument through which a test could hand
// it a container.
std::vector<CallbackData> notices;
void record(CallbackData data) { notices.push_back(data); }

TEST_F(Router, NoticesReachTheCallback) {
    // Must pass quietly with a null callback. The list is cleared afterwards, so the count of
    // three covers only what comes once the recorder is set.
    route(3, R"({"joint_state":1,"arm_err":0,"joint":[1,2,3,4,5,6,7]})");  // no callback: dropped
    notices.clear();
    callback1 = record;
    route(3, R"({"joint_state":1,"arm_err":2,"joint":[1,2,3,4,5,6,7]})");
    route(0, R"({"pose_state":1,"arm_err":0,"pose":[1,2,3,4,5,6]})");
    route(0, R"({"Force_Position_State":1,"state":1,"joint":[1,2,3,4,5,6],"force":25})");
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].codeKey, 1);
    EXPECT_EQ(notices[0].sockhand, sock3);
    EXPECT_EQ(notices[0].errCode, 2);
    EXPECT_FLOAT_EQ(notices[0].joint[6], 7.0f);
    EXPECT_EQ(notices[1].codeKey, 2);
    EXPECT_FLOAT_EQ(notices[1].pose.euler.rz, 6.0f);
    EXPECT_EQ(notices[1].arm_err, 0);
    EXPECT_EQ(notices[2].codeKey, 3);
    // The force of 25 arrives as 2: a tenth of it, with the fraction dropped.
    EXPECT_EQ(notices[2].nforce, 2);
    EXPECT_EQ(notices[2].arm_err, 8) << "a field the notice does not carry keeps its start value";
}

// Two entries wait on the same socket for the same code, and each reply fills just the first one
// still open, so answers are handed out in the order the requests were added.
TEST_F(Router, PendingEntriesTakeOnlyTheirOwnSocketAndCode) {
    ASSERT_EQ(Add_List(SockeRIinfos, 0, sock0, 77, 0, 1), 0);
    ASSERT_EQ(Add_List(SockeRIinfos, 1, sock3, 77, 0, 1), 0);
    ASSERT_EQ(Add_List(SockeRIinfos, 2, sock3, 77, 0, 1), 0);
    // Add_List writes an entry but is not given the count, so the length has to be set by hand
    // before the router looks at the list.
    m_nSockeRIinfosLen = 3;
    route(3, R"({"command":"timer","wait_time":true})");
    EXPECT_EQ(SockeRIinfos[0].received, 0) << "another socket";
    EXPECT_EQ(SockeRIinfos[1].received, 1);
    EXPECT_STREQ(SockeRIinfos[1].text, R"({"command":"timer","wait_time":true})");
    EXPECT_EQ(SockeRIinfos[2].received, 0);
    route(3, R"({"command":"timer","wait_time":false})");
    EXPECT_EQ(SockeRIinfos[2].received, 1) << "the second reply goes to the later entry";
    route(3, R"({"nothing":"here"})");  // code 0
    route(3, std::string(R"({"command":"timer","x":")") + std::string(500, 'a') + "\"}");
    EXPECT_EQ(SockeRIinfos[0].received, 0);
}

TEST(PendingList, AddAndClear) {
    Pending_Reply list[NQ_PENDING_CAPACITY] = {};
    // The capacity itself is one past the last valid index and is refused with 20.
    EXPECT_EQ(Add_List(list, NQ_PENDING_CAPACITY, 1, 2, 0, 1), 20);
    int count = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Add_List(list, count++, 10 + i, 5, 0, 1), 0);
    // An index beyond the count changes nothing while several entries remain. Removing entry 1
    // closes the gap, so socket 12 moves down from index 2 to 1. An empty list stays at 0.
    ClearList(list, &count, 5);
    EXPECT_EQ(count, 3);
    ClearList(list, &count, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[1].sock, 12);
    ClearList(list, &count, 1);
    EXPECT_EQ(count, 1);
    ClearList(list, &count, 7);
    EXPECT_EQ(count, 0) << "one entry goes whatever the index";
    EXPECT_EQ(list[0].sock, 0);
    ClearList(list, &count, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Router, DragTeachPointsUseTheAnnouncedTotal) {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name into it. Its
    // descriptor is closed at once, as drag_teach opens the file by path.
    char path[] = "/tmp/nq_route_drag_XXXXXX";
    ::close(mkstemp(path));
    ASSERT_TRUE(nq::drag_teach::open(0, path));
    // Has to come before the points: its total of 2 is what tells the router when the file is
    // complete. The second point closes it, so the third is not written.
    route(0, R"({"command":"save_trajectory","save_state":true,"total_num":2})");
    ASSERT_EQ(Save_Trajectory_Cmd[0].payload, 2);
    route(0, R"({"point":[1,2,3]})");
    EXPECT_TRUE(nq::drag_teach::is_open());
    route(0, R"({"point":[4,5,6]})");
    EXPECT_FALSE(nq::drag_teach::is_open());
    route(0, R"({"point":[7,8,9]})");
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "{\"point\":[1,2,3]}\n{\"point\":[4,5,6]}\n");
    std::remove(path);
}

// Valid indexes run from 0 to NQ_MAX_CONNECTIONS - 1, and both neighbours of that range are
// dropped, as is a null line. The last line is not JSON but has a command name in quotes, and must
// pass without failing.
TEST_F(Router, BadIndexesAndLinesAreIgnored) {
    std::string line = R"({"command":"set_arm_stop","arm_stop":true})";
    EXPECT_EQ(handle_Recv_Json(-1, line.data()), 0);
    EXPECT_EQ(handle_Recv_Json(NQ_MAX_CONNECTIONS, line.data()), 0);
    EXPECT_EQ(handle_Recv_Json(0, nullptr), 0);
    route(5, "");
    route(5, "step_replies \"set_joint_step\"");
}

}  // namespace
