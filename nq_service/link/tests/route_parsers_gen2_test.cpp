// Second-generation parsers: the twins answer exactly as their namesakes, and the
// variants differ only where they should.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nq_parsers.h"
#include "nq_parsers_struct.h"

namespace {

using Ack = int (*)(char*);

// Rows of the table are filled by position, so the _E parser goes first, its namesake second and
// the key last. The two parsers share one type, so the compiler does not notice a swap.
struct Twin {
    Ack second, first;
    const char* key;
};

// Each pair is run on the same lines built around its key.
const Twin twins[] = {
    {Parser_Joint_Speed_E, Parser_Joint_Speed, "joint_max_speed"},
    {Parser_Joint_Zero_Pos_E, Parser_Joint_Zero_Pos, "joint_zero_pos"},
    {Parser_Arm_Angular_Acc_E, Parser_Arm_Angular_Acc, "arm_angular_acc"},
    {Parser_Set_Hand_E, Parser_Set_Hand, "set_state"},
    {Parser_Move_Stop_E, Parser_Move_Stop, "arm_stop"},
    {Parser_Set_Gripper_Route_E, Parser_Set_Gripper_Route, "state"},
    {Parser_Set_Car_Station_E, Parser_Set_Car_Station, "navigation_state"},
    {Paser_Timer_E, Paser_Timer, "wait_time"},
    {Parser_Add_Waypoint_E, Parser_Add_Waypoint, "waypoint_state"},
    {Parser_Set_TEACH_FRAME_E, Parser_Set_TEACH_FRAME, "set_state"},
    {Parser_RunProject_E, Parser_RunProject, "project_state"},
    {Parser_Set_DO_State_E, Parser_Set_Online_Start, "state"},
    {Parser_Set_Net_State_E, Parser_Set_NetIP, "status"},
};

// Only agreement is checked: no status is written down here, so a change made to both parsers of a
// pair still passes. The six lines cover true, false, a number, null, a missing key and text that
// is not JSON.
TEST(Gen2Parsers, TwinsAnswerAsTheirNamesakes) {
    for (const Twin& t : twins) {
        const std::string key = t.key;
        for (std::string line : {"{\"" + key + "\":true}", "{\"" + key + "\":false}", "{\"" + key + "\":3}",
                                 "{\"" + key + "\":null}", std::string("{}"), std::string("nope")}) {
            // The parsers take a writable char*, so each gets its own buffer and neither can see
            // what the other did to the line.
            std::string copy = line;
            EXPECT_EQ(t.second(line.data()), t.first(copy.data())) << key << " " << line;
        }
    }
}

TEST(Gen2Parsers, ValueTwinsShareTheirBody) {
    float a = 0, b = 0;
    std::string line = R"({"arm_line_speed":2500})";
    EXPECT_EQ(Parser_Get_Arm_Line_Speed_E(line.data(), &a), Parser_Get_Arm_Line_Speed(line.data(), &b));
    EXPECT_EQ(a, b);
    // Both arrays start at zero because the line gives three joints and memcmp reads all seven.
    // The four untouched elements have to match as well.
    float j1[7] = {}, j2[7] = {};
    line = R"({"joint":[1000,2000,3000]})";
    EXPECT_EQ(Paser_Get_Joint_Degreee_E(line.data(), j1), Paser_Get_Joint_Degree(line.data(), j2));
    EXPECT_EQ(std::memcmp(j1, j2, sizeof j1), 0);
}

TEST(Gen2Parsers, Variants) {
    int value = -1;
    // The text "3" is not converted. The _E parser accepts the line and stores 0 over the -1,
    // while its namesake refuses the same line with 8.
    std::string line = R"({"collision_stage":"3"})";
    EXPECT_EQ(Parser_Get_Collision_Stage_E(&value, line.data()), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Parser_Get_Collision_Stage(&value, line.data()), 8);
    // The _E parser is paired with key "state" in the table above, so a line with only "set_state"
    // gives it 9, where the namesake finds its key and returns 0.
    line = R"({"set_state":true})";
    EXPECT_EQ(Parser_Set_DO_State_E(line.data()), 9);
    EXPECT_EQ(Parser_Set_DO_State(line.data()), 0);
    // A false read_state decides the status even though data is present. Without read_state, data
    // alone is enough, even as text, and a line with neither gives 8.
    line = R"({"read_state":false,"data":1})";
    EXPECT_EQ(Parser_Get_read_coils_E(line.data(), &value), 1);
    line = R"({"data":"7"})";
    EXPECT_EQ(Parser_Get_read_coils_E(line.data(), &value), 0);
    line = R"({})";
    EXPECT_EQ(Parser_Get_read_coils_E(line.data(), &value), 8);

    uint8_t di[4] = {};
    float ai[4] = {};
    // The outputs are bytes here, so 257 is stored as 257 - 256 = 1. The values are written
    // although the call ends in 9, whereas the int version accepts the same line with 0.
    line = R"({"DI":[1,0,257,0]})";
    EXPECT_EQ(Parser_IO_Input_E(line.data(), di, ai), 9);
    EXPECT_EQ(di[2], 1);
    int dig[4] = {};
    EXPECT_EQ(Parser_IO_Input(line.data(), dig, ai), 0);

    int mode = -1, state = -1;
    // A fraction is cut, not rounded, so 2.9 becomes 2, and true is stored as 1.
    line = R"({"IO_Mode":2.9,"IO_state":true})";
    EXPECT_EQ(Parser_Get_IO_State_NC_E(line.data(), &mode, &state), 0);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(state, 1);

    // The seventh element is a guard: eight values arrive, six are stored divided by 1000 (6000
    // becomes 6.0), and force[6] must keep its zero.
    float force[7];
    std::memset(force, 0, sizeof force);
    line = R"({"force_data":[1000,2000,3000,4000,5000,6000,7000,8000]})";
    EXPECT_EQ(Parser_Get_Force_Data_E(line.data(), force), 0);
    EXPECT_FLOAT_EQ(force[5], 6.0f);
    EXPECT_EQ(force[6], 0.0f) << "at most six values";

    float fz = 0;
    line = R"({"set_state":false,"Fz":1})";
    EXPECT_EQ(Parser_Get_Fz_E(line.data(), &fz), 9);
    line = R"({"Fz":12.5})";
    EXPECT_EQ(Parser_Get_Fz_E(line.data(), &fz), 0);
    EXPECT_FLOAT_EQ(fz, 12.5f);
    line = R"({})";
    EXPECT_EQ(Parser_Get_Fz_E(line.data(), &fz), 8);

    int h = 0, c = 0, e = 0;
    // A failing call can leave some outputs written: err_flag is text and gives 11, yet current
    // has already been stored.
    line = R"({"height":1,"current":2,"err_flag":"x"})";
    EXPECT_EQ(Parser_Get_Lift_Speed_E(&h, &c, &e, line.data()), 11);
    EXPECT_EQ(c, 2);
}

// The second row holds the word true in another field, so a plain text search would take it for
// success. The last row has the word without an object and fails too. A refused line is echoed to
// stdout, an accepted one prints nothing.
TEST(Gen2Parsers, SendFileLooksAtTheVerdict) {
    struct Case {
        const char* line;
        int status;
        bool printed;
    } cases[] = {
        {R"({"project_state":true})", 0, false},
        {R"({"project_state":false,"note":"true"})", 16, true},
        {R"({"project_state":false})", 16, true},
        {"true", 16, true},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        testing::internal::CaptureStdout();
        EXPECT_EQ(Parser_SendFile_E(line.data()), c.status) << c.line;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.printed ? "Parser_SendFile: " + line + "\r\n" : "") << c.line;
    }
}

TEST(Gen2Parsers, WithoutCounterpart) {
    std::string line = R"({"lift_version":"x"})";
    EXPECT_EQ(Parser_Set_Lift_Version_E(line.data()), 0);
    line = R"({"sale_version":false})";
    EXPECT_EQ(Parser_Set_Sale_Version_E(line.data()), 1);
    line = R"({"update_state":false})";
    EXPECT_EQ(Parser_Run_UpdateSoftware_E(line.data()), 16);
    line = R"({})";
    EXPECT_EQ(Parser_Set_Arm_Run_Mode_NC_E(line.data()), 8);
    int mode = -1;
    line = R"({"mode":true})";
    EXPECT_EQ(Parser_Get_Arm_Run_Mode_NC_E(line.data(), &mode), 0);
    EXPECT_EQ(mode, 1);
    int scale = 42;
    // A missing scale is no error here: the status is 0 and the caller's 42 stays, so a caller has
    // to set a start value to tell the two cases apart.
    line = R"({})";
    EXPECT_EQ(Parser_Get_Update_scale_E(line.data(), &scale), 0);
    EXPECT_EQ(scale, 42);
    line = "x";
    EXPECT_EQ(Parser_Get_Popup_E(line.data(), &scale), 9);

    testing::internal::CaptureStdout();
    line = R"({"set_state":true})";
    EXPECT_EQ(Parser_Set_Force_Sensor_E(line.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " >>>>>>> Parser_Set_Force_Sensor:" + line + "\r\n");
}

// The total is stored before save_state is judged, so it changes even when the call fails: 5 with
// false gives status 1 and total 5. A total of 0 with false has its own status, 24. A missing or
// non-numeric total keeps the old value, and a save_state given as text passes like true.
TEST(Gen2Parsers, DragTeachSaveAnswer) {
    struct Case {
        const char* line;
        int before, status, after;
    } cases[] = {
        {R"({"total_num":0,"save_state":false})", 7, 24, 0},
        {R"({"total_num":5,"save_state":false})", 0, 1, 5},
        {R"({"save_state":true})", 3, 0, 3},
        {R"({"save_state":"yes"})", 3, 0, 3},
        {R"({"total_num":"5","save_state":true})", 3, 11, 3},
        {R"({"total_num":5})", 0, 9, 5},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        int total = c.before;
        EXPECT_EQ(Parser_Save_Drag_Teach_File_Block_NC_E(line.data(), &total), c.status) << c.line;
        EXPECT_EQ(total, c.after) << c.line;
    }
}

}  // namespace
