// Frame, name-list, arm-state and motion reply parsers against good and hostile replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "nq_link.h"
#include "nq_parsers_struct.h"

namespace {

// Feeds literal JSON replies to the parsers and checks both the status returned and what was
// stored in the caller's variables. Many outputs start with a marker value such as -5, 99 or
// "keep", so a test can tell a field that was written from one left alone. The fixture puts a
// six-joint and a seven-joint connection into SockInfo, and the parsers that take a socket are
// tried against either joint count. The expected statuses are part of the contract: the same fault
// can give a different number in another parser or generation, so they must not be made uniform.
constexpr int six_joint_sock = 1006;
constexpr int seven_joint_sock = 1007;

class StructParsers : public ::testing::Test {
protected:
    // The second member is the joint count that replies are measured against. The two sockets
    // differ in it, so one text can be valid on one and refused on the other.
    void SetUp() override {
        SockInfo[0] = {six_joint_sock, 6, 41};
        SockInfo[1] = {seven_joint_sock, 7, 51};
    }
    void TearDown() override { SockInfo[0] = SockInfo[1] = {}; }
};

// Chooses among four parsers with the same signature: given or current frame, first or second
// generation. The literal is copied first because they take a writable char pointer.
int tool(const char* line, FRAME* f, bool given = false, bool gen2 = false) {
    std::string text = line;
    if (gen2)
        return given ? Parser_Get_Given_Tool_Frame_E(text.data(), f) : Parser_Get_Current_Tool_Frame_E(text.data(), f);
    return given ? Parser_Get_Given_Tool_Frame(text.data(), f) : Parser_Get_Current_Tool_Frame(text.data(), f);
}

// First-generation scaling: pose positions and the tool's centre are divided by 1000000, angles
// and payload by 1000. So 100000 becomes 0.1, 1571 becomes 1.571, 500 becomes 0.5 and 50000
// becomes 0.05.
TEST_F(StructParsers, ToolFrameStoresScaledValues) {
    FRAME f{};
    EXPECT_EQ(tool(R"({"tool_name":"t1","pose":[100000,0,0,0,0,1571],"payload":500,"position":[0,0,50000]})", &f), 0);
    EXPECT_STREQ(f.frame_name, "t1");
    EXPECT_FLOAT_EQ(f.pose.position[0], 0.1f);
    EXPECT_FLOAT_EQ(f.pose.euler.rz, 1.571f);
    EXPECT_FLOAT_EQ(f.payload, 0.5f);
    EXPECT_FLOAT_EQ(f.z, 0.05f);
}

// Pins where the parsers disagree. A position that is a number and not an array gives 9 for the
// current frame but 11 for the given one, and a short pose gives 10 in the first generation but 12
// in the second. A given frame without a name is accepted in the second generation, while text
// that is no JSON object, the empty string included, gives 9.
TEST_F(StructParsers, FrameStatusesByGeneration) {
    // Left open on purpose: each row that uses it adds its last member and the closing brace.
    const std::string base = R"({"tool_name":"t1","pose":[1,2,3,4,5,6],"payload":500,)";
    struct Case {
        std::string line;
        bool given, gen2;
        int status;
    } cases[] = {
        {base + R"("position":[0,0]})", false, false, 11},
        {base + R"("position":5})", false, false, 9},
        {base + R"("position":5})", true, false, 11},
        {R"({"get_state":false,"tool_name":"x"})", true, false, 1},
        {R"({"tool_name":"t","pose":[1,2,3]})", false, false, 10},
        {R"({"tool_name":"t","pose":[1,2,3,4,5]})", false, true, 12},
        {R"({"tool_name":5,"pose":[1,2,3,4,5,6]})", false, false, 11},
        {R"({"pose":[1000,0,0,0,0,0],"payload":2000,"position":[0,0,1000]})", true, true, 0},
        {"not json", false, false, 9},
        {"", true, true, 9},
        {"[1,2]", false, false, 9},
    };
    for (const Case& c : cases) {
        FRAME f{};
        EXPECT_EQ(tool(c.line.c_str(), &f, c.given, c.gen2), c.status) << c.line;
    }
}

TEST_F(StructParsers, FrameNamesAreCutToTheirWidth) {
    FRAME f{};
    // Filled without a terminator, so the comparison below holds only if the parser ends the name
    // itself.
    std::memset(f.frame_name, 'z', sizeof f.frame_name);
    tool(R"({"tool_name":"abcdefghijkl","pose":[1,2,3,4,5,6],"payload":1,"position":[1,2,3]})", &f);
    EXPECT_STREQ(f.frame_name, "abcdefghij");
    // The second generation keeps nine characters where the first keeps ten. The pose has only
    // five values, yet the name is still replaced, so a failed parse can leave the frame partly
    // updated.
    tool(R"({"tool_name":"abcdefghijk","pose":[1,2,3,4,5]})", &f, false, true);
    EXPECT_STREQ(f.frame_name, "abcdefghi");

    FRAME given{};
    // In the second generation positions are divided by 1000, not 1000000: 1000 gives 1.0 for both
    // the pose and the tool's centre, and a payload of 2000 gives 2.0.
    EXPECT_EQ(tool(R"({"pose":[1000,0,0,0,0,0],"payload":2000,"position":[0,0,1000]})", &given, true, true), 0);
    EXPECT_FLOAT_EQ(given.pose.position[0], 1.0f);
    EXPECT_FLOAT_EQ(given.payload, 2.0f);
    EXPECT_FLOAT_EQ(given.z, 1.0f);
}

TEST_F(StructParsers, WorkFrames) {
    char name[12] = "keep";
    Pose pose{};
    std::string line = R"({"frame_name":7,"pose":[2000000,0,0,0,0,0]})";
    EXPECT_EQ(Parser_Get_Given_Work_Frame(line.data(), name, &pose), 0) << "a non-text name is skipped";
    EXPECT_STREQ(name, "keep");
    EXPECT_FLOAT_EQ(pose.position[0], 2.0f);
    line = R"({"get_state":false})";
    EXPECT_EQ(Parser_Get_Given_Work_Frame(line.data(), name, &pose), 1);
    FRAME f{};
    // A marker: the reply does carry a payload, and the 9 must survive it.
    f.payload = 9.0f;
    line = R"({"frame_name":"w","pose":[1,2,3,4,5,6],"payload":1})";
    EXPECT_EQ(Parser_Get_Current_Work_Frame(line.data(), &f), 0);
    EXPECT_EQ(f.payload, 9.0f) << "work frames carry no payload";
    line = R"({"pose":[1,2]})";
    EXPECT_EQ(Parser_Get_Given_Work_Frame_E(line.data(), &pose), 12);
}

TEST_F(StructParsers, NameListsStopAtNullAndAtCapacity) {
    FRAME_NAME names[11] = {};
    // A negative start shows whether the parser wrote the count. Two names before "NULL" give 2,
    // but a list that begins with "NULL" leaves the count untouched, so callers should set it to 0
    // beforehand.
    int count = -5;
    std::string line = R"({"tool_names":["a","b","NULL","c"]})";
    EXPECT_EQ(Parser_Get_All_Tool_Frame(line.data(), names, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(names[1].name, "b");
    count = -5;
    line = R"({"frame_names":["NULL"]})";
    EXPECT_EQ(Parser_Get_All_Work_Frame(line.data(), names, &count), 0);
    EXPECT_EQ(count, -5);

    FRAME_NAME guarded[12];
    // A non-zero fill makes a stray write visible, even one that only stores a terminator. The
    // reply has 31 names, of which ten are kept, each cut to nine characters: "name9xxxxxxxx"
    // becomes "name9xxxx".
    std::memset(guarded, 0x5a, sizeof guarded);
    std::string many = R"({"tool_names":[)";
    for (int i = 0; i < 30; ++i) many += "\"name" + std::to_string(i) + "xxxxxxxx\",";
    many += R"("last"]})";
    EXPECT_EQ(Parser_Get_All_Tool_Frame_E(many.data(), guarded, &count), 10) << "cut, and said so";
    EXPECT_EQ(count, 10);
    EXPECT_STREQ(guarded[9].name, "name9xxxx");
    EXPECT_EQ(static_cast<unsigned char>(guarded[10].name[0]), 0x5a) << "nothing past the list";

    ElectronicFenceNames zones[11] = {};
    line = R"({"name_list":5})";
    EXPECT_EQ(Parser_Get_Electronic_Fence_List_Names(line.data(), zones, &count), 11);
    line = R"({"other":1})";
    EXPECT_EQ(Parser_Get_Electronic_Fence_List_Names(line.data(), zones, &count), 9);
    // Fence names past the tenth are reported, not dropped silently; a "NULL"
    // right after the tenth ends the list as usual.
    const std::string ten = R"("a","b","c","d","e","f","g","h","i","j")";
    // The first element spells out its pair type so that the braced ones after it can be deduced.
    for (const auto& [tail, status] : {std::pair<std::string, int>{"", 0}, {R"(,"NULL","k")", 0}, {R"(,"k")", 10}}) {
        line = R"({"name_list":[)" + ten + tail + "]}";
        EXPECT_EQ(Parser_Get_Electronic_Fence_List_Names(line.data(), zones, &count), status) << tail;
        EXPECT_EQ(count, 10);
        EXPECT_STREQ(zones[9].name, "j");
    }
}

TEST_F(StructParsers, ArmStateAndErrorCounts) {
    float joint[7] = {};
    Pose pose{};
    uint16_t err[24] = {};
    uint8_t count = 99;
    std::string line = R"({"arm_state":{"pose":[0,0,0,0,0,0],"joint":[0,0,0,0,0,0],"err":[]}})";
    // An empty error list is refused with 11, but the count is still set from 99 to 0.
    EXPECT_EQ(Parser_Arm_State(six_joint_sock, line.data(), joint, &pose, err, &count), 11);
    EXPECT_EQ(count, 0);

    // 301 codes against room for 24. The count is a uint8_t, in which 301 would wrap to 45, so it
    // has to follow the codes stored and not the codes sent. Codes start at 1, which puts 24 into
    // err[23].
    std::string big = R"({"arm_state":{"pose":[1,2,3,4,5,6],"joint":[1000,2000,3000,4000,5000,6000,7000],"err":[)";
    for (int i = 0; i < 300; ++i) big += std::to_string(i + 1) + ",";
    big += "1]}}";
    EXPECT_EQ(Parser_Arm_State(seven_joint_sock, big.data(), joint, &pose, err, &count), 10) << "codes dropped";
    EXPECT_EQ(count, 24) << "the count never exceeds the codes stored";
    EXPECT_EQ(err[23], 24);
    EXPECT_FLOAT_EQ(joint[6], 7.0f);
    // The joint mismatch outranks the dropped codes: 11, not 10. The same buffer is parsed again
    // here, so a parser that altered its text would break this check.
    EXPECT_EQ(Parser_Arm_State(six_joint_sock, big.data(), joint, &pose, err, &count), 11) << "seven joints on six";
    EXPECT_EQ(Parser_Arm_State(4242, big.data(), joint, &pose, err, &count), 10) << "unknown socket";
    line = R"({"arm_state":[1]})";
    EXPECT_EQ(Parser_Arm_State(six_joint_sock, line.data(), joint, &pose, err, &count), 11);
}

TEST_F(StructParsers, AllState) {
    // The flags 257 and 65537 are both expected back as 1, the value of their lowest byte.
    JOINT_STATE s{};
    std::string line = R"({"all_state":{"temperature":[1,2,3,4,5,6],"current":[1,2,3,4,5,6],"voltage":[1,2,3,4,5,6],)"
                       R"("en_flag":[1,1,1,1,1,257],"err_flag":[0,0,0,0,0,65537],"err":[5,7]}})";
    EXPECT_EQ(Parser_Arm_All_State(six_joint_sock, line.data(), &s), 0);
    EXPECT_EQ(s.err_len, 2);
    EXPECT_EQ(s.err[1], 7);
    EXPECT_EQ(s.en_flag[5], 1);
    EXPECT_EQ(s.err_flag[5], 1);
    line = R"({"all_state":{"temperature":[1,2,3,4,5,6],"current":[1,2]}})";
    EXPECT_EQ(Parser_Arm_All_State(six_joint_sock, line.data(), &s), 11);
}

TEST_F(StructParsers, CurrentTrajectory) {
    int type = -1;
    float v[7] = {};
    // Cartesian data is scaled by position in the array: 1000000 becomes 1.0 in the first three
    // values, 4000 becomes 4.0 in the last three.
    std::string line = R"({"data":[1000000,2,3,4000,5,6],"type":"movel"})";
    EXPECT_EQ(Parser_Get_Current_Trajectory(six_joint_sock, line.data(), &type, v), 0);
    EXPECT_EQ(type, 2);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[3], 4.0f);
    // This parser refuses "movej_p" with 11, though Parser_Receive_State below accepts it.
    line = R"({"data":[1,2,3,4,5,6],"type":"movej_p"})";
    EXPECT_EQ(Parser_Get_Current_Trajectory(six_joint_sock, line.data(), &type, v), 11);
    line = R"({"data":[1,2,3],"type":"movej"})";
    EXPECT_EQ(Parser_Get_Current_Trajectory(seven_joint_sock, line.data(), &type, v), 10) << "short data";
}

TEST_F(StructParsers, MotionReplies) {
    int kind = -1, device = -1, connect = 5;
    std::string line = R"({"command":"movej_p","receive_state":true})";
    EXPECT_EQ(Parser_Receive_State(line.data(), &kind), 0);
    EXPECT_EQ(kind, 0);
    line = R"({"command":"movej","receive_state":false})";
    // A refusal returns 1 but still stores the kind, which goes from 0 to 1 here. Plan feedback
    // behaves differently: when refused it leaves the device as it was.
    EXPECT_EQ(Parser_Receive_State(line.data(), &kind), 1);
    EXPECT_EQ(kind, 1);
    line = R"({"command":"jump","receive_state":true})";
    EXPECT_EQ(Parser_Receive_State(line.data(), &kind), 11);

    line = R"({"trajectory_state":true,"device":1})";
    // The reply names no connection, so connect goes from 5 to -1 instead of keeping its old
    // value.
    EXPECT_EQ(Parser_Plan_Feedback(line.data(), &device, &connect), 0);
    EXPECT_EQ(device, 1);
    EXPECT_EQ(connect, -1);
    line = R"({"trajectory_state":false,"device":3})";
    EXPECT_EQ(Parser_Plan_Feedback(line.data(), &device, &connect), 1);
    EXPECT_EQ(device, 1) << "a refused notice stores nothing";
    EXPECT_EQ(Parser_Plan_Feedback_E(line.data()), 1);
    line = R"({"trajectory_state":true})";
    // The device is required here and its absence gives 9; the second-generation call has no
    // device output and accepts the same text.
    EXPECT_EQ(Parser_Drag_Trajectory_Origin(line.data(), &device), 9);
    EXPECT_EQ(Parser_Drag_Trajectory_Origin_E(line.data()), 0);
}

TEST_F(StructParsers, StreamingNotices) {
    Pose pose{};
    float joint[7] = {};
    int16_t err = 0;
    std::string line = R"({"arm_err":3})";
    // A non-zero arm_err is both stored and returned as the status, and joints and pose may then
    // be absent.
    EXPECT_EQ(Parser_Movej_CANFD(six_joint_sock, line.data(), &pose, joint, &err), 3);
    EXPECT_EQ(err, 3);
    line = R"({"arm_err":0,"joint":[1.5,2,3,4,5,6,7.5],"pose":[1,2,3,4,5,6]})";
    EXPECT_EQ(Parser_Movej_CANFD(seven_joint_sock, line.data(), &pose, joint, &err), 0);
    // Joints and pose arrive unscaled in this notice, unlike the integer replies above.
    EXPECT_FLOAT_EQ(joint[6], 7.5f);
    EXPECT_FLOAT_EQ(pose.euler.rz, 6.0f);
    line = R"({"arm_err":0,"joint":[1]})";
    EXPECT_EQ(Parser_Movej_CANFD(six_joint_sock, line.data(), &pose, joint, &err), 10)
        << "short arrays never read past";
    line = "garbage";
    EXPECT_EQ(Parser_Movej_CANFD(six_joint_sock, line.data(), &pose, joint, &err), 9);

    float force[7] = {};
    int value = 0;
    line = R"({"state":1,"joint":[1,2,3,4,5,6],"force":25})";
    EXPECT_EQ(Parser_Force_Position_Move(six_joint_sock, line.data(), joint, force, &value, &err), 0);
    // 25 comes back as 2: a tenth of the value, with the fraction dropped by the int.
    EXPECT_EQ(value, 2);
    EXPECT_FLOAT_EQ(joint[5], 6.0f);
    line = R"({"state":1,"joint":[1,2,3,4,5,6],"all_direction_force":[1]})";
    EXPECT_EQ(Parser_Force_Position_Move(six_joint_sock, line.data(), joint, force, &value, &err), 10);
    line = R"({"state":1})";
    EXPECT_EQ(Parser_Force_Position_Move(six_joint_sock, line.data(), joint, force, &value, &err), 11);
}

}  // namespace
