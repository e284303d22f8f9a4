// Acknowledgement parsers: every parser against its key and form, with true,
// false, another kind, the key missing, and a line that is not JSON.
#include <gtest/gtest.h>

#include <string>

#include "nq_parsers.h"

namespace {

// The enumerators double as indexes into kForms, so their order has to match the order of its
// rows. Form D, for example, has the value 3 and selects {0, 1, 0, 8}.
enum Form { A, B, C, D, E };

// Expected statuses by what the reply holds at the key. on_other stands for a number, a text and
// null alike. on_missing applies to a line that parses as JSON but lacks the key at its top level;
// a line that does not parse is expected to give 9 whatever the form.
struct FormStatuses {
    int on_true, on_false, on_other, on_missing;
};

// Nothing ties a row to its letter except position, so a new form goes at the same place here and
// in the enum. The forms agree that true gives 0 and differ elsewhere: A and B part on another
// kind (8 against 11), C and D accept another kind as success, D reports a missing key as 8, and E
// answers false with 16.
constexpr FormStatuses kForms[] = {
    /*A*/ {0, 1, 8, 9},
    /*B*/ {0, 1, 11, 9},
    /*C*/ {0, 1, 0, 9},
    /*D*/ {0, 1, 0, 8},
    /*E*/ {0, 16, 11, 9},
};

// Ties one parser to the key it reads and to the form its statuses follow. The name serves just to
// identify the row in a failure message, since the loop runs over the whole table within one test.
struct AckParser {
    const char* name;
    // The argument is a non-const char*, so a string literal cannot be passed directly; run()
    // supplies a writable copy.
    int (*parse)(char*);
    const char* key;
    Form form;
};

// The form belongs to the parser and not to the key. "joint_max_speed" follows A in
// Parser_Joint_Speed but B in Parser_Set_Joint_Drive_Max_Speed, "waypoint_state" follows B or C,
// and "set_state" follows B or D. When adding a parser, take its form from its own behaviour, not
// from another row with the same key.
const AckParser kParsers[] = {
    {"Parser_Joint_Speed", Parser_Joint_Speed, "joint_max_speed", A},
    {"Parser_Joint_Acc", Parser_Joint_Acc, "joint_max_acc", A},
    {"Parser_Joint_Min_Pos", Parser_Joint_Min_Pos, "joint_min_pos", A},
    {"Parser_Joint_Max_Pos", Parser_Joint_Max_Pos, "joint_max_pos", A},
    {"Parser_Joint_EN_State", Parser_Joint_EN_State, "joint_en_state", A},
    {"Parser_Joint_Zero_Pos", Parser_Joint_Zero_Pos, "joint_zero_pos", A},
    {"Parser_Joint_Err_Clear", Parser_Joint_Err_Clear, "joint_clear_err", A},
    {"Parser_Start_Calibrate", Parser_Start_Calibrate, "calibrate_state", A},
    {"Parser_Arm_Line_Speed", Parser_Arm_Line_Speed, "arm_line_speed", A},
    {"Parser_Arm_Line_Acc", Parser_Arm_Line_Acc, "arm_line_acc", A},
    {"Parser_Arm_Angular_Speed", Parser_Arm_Angular_Speed, "arm_angular_speed", A},
    {"Parser_Arm_Angular_Acc", Parser_Arm_Angular_Acc, "arm_angular_acc", A},
    {"Parser_Set_DH_Data", Parser_Set_DH_Data, "set_state", B},
    {"Parser_Set_Joint_Zero_Offset", Parser_Set_Joint_Zero_Offset, "set_state", B},
    {"Parser_Set_Hand", Parser_Set_Hand, "set_state", B},
    {"Parser_Set_High_Speed_Eth", Parser_Set_High_Speed_Eth, "set_state", B},
    {"Parser_Set_DO_State", Parser_Set_DO_State, "set_state", B},
    {"Parser_Set_Tool_DO_State", Parser_Set_Tool_DO_State, "set_state", B},
    {"Parser_Set_Tool_DO_State_2", Parser_Set_Tool_DO_State_2, "set_state", B},
    {"Parser_Set_Force_Sensor", Parser_Set_Force_Sensor, "set_state", B},
    {"Parser_Set_IO_Mode", Parser_Set_IO_Mode, "set_state", B},
    {"Parser_Set_Electronic_Fence_Enable", Parser_Set_Electronic_Fence_Enable, "set_state", B},
    {"Parser_Set_Modbustcp_Mode", Parser_Set_Modbustcp_Mode, "set_state", B},
    {"Parser_Close_Modbustcp_Mode", Parser_Close_Modbustcp_Mode, "set_state", B},
    {"Parser_Set_Self_Collision_Enable", Parser_Set_Self_Collision_Enable, "set_state", B},
    {"Parser_Set_Online_Start", Parser_Set_Online_Start, "state", B},
    {"Parser_Set_AO_State", Parser_Set_AO_State, "state", B},
    {"Parser_Set_Tool_Voltage", Parser_Set_Tool_Voltage, "state", B},
    {"Parser_Set_Gripper_Route", Parser_Set_Gripper_Route, "state", B},
    {"Parser_Set_High_Ethernet", Parser_Set_High_Ethernet, "state", B},
    {"Parser_Set_Voltage", Parser_Set_Voltage, "state", B},
    {"Parser_Set_Realtime_Push", Parser_Set_Realtime_Push, "state", B},
    {"Parser_Clear_System_Err", Parser_Clear_System_Err, "clear_state", B},
    {"Parser_Clear_Force_Data", Parser_Clear_Force_Data, "clear_state", B},
    {"Parser_Stop_Drag_Trajectory", Parser_Stop_Drag_Trajectory, "stop_state", B},
    {"Parser_Stop_Force_Sensor", Parser_Stop_Force_Sensor, "stop_state", B},
    {"Parser_Write_single_coil", Parser_Write_single_coil, "write_state", B},
    {"Parser_Write_Multiple_Coils", Parser_Write_Multiple_Coils, "write_state", B},
    {"Parser_Set_Config", Parser_Set_Config, "set_config", B},
    {"Parser_Set_Electronic_Fence_Config", Parser_Set_Electronic_Fence_Config, "set_config", B},
    {"Parser_Update_State", Parser_Update_State, "update_state", B},
    {"Parser_Delete_State", Parser_Delete_State, "delete_state", B},
    {"Parser_Add_State", Parser_Add_State, "add_state", B},
    {"Parser_Arm_Tip_Init", Parser_Arm_Tip_Init, "arm_init", B},
    {"Parser_Set_Collision_Stage", Parser_Set_Collision_Stage, "collision_state", B},
    {"Parser_Arm_Servo_State", Parser_Arm_Servo_State, "arm_servo", B},
    {"Parser_Set_System_State_Servo", Parser_Set_System_State_Servo, "servo_state", B},
    {"Parser_Auto_Set_Tool_Frame", Parser_Auto_Set_Tool_Frame, "auto_tool_frame", B},
    {"Parser_Manual_Set_Tool_Frame", Parser_Manual_Set_Tool_Frame, "manual_tool_frame", B},
    {"Parser_Change_Tool_Frame", Parser_Change_Tool_Frame, "change_tool_frame", B},
    {"Parser_Delete_Tool_Frame", Parser_Delete_Tool_Frame, "delete_tool_frame", B},
    {"Parser_Auto_Set_Work_Frame", Parser_Auto_Set_Work_Frame, "auto_work_frame", B},
    {"Parser_Manual_Set_Work_Frame", Parser_Manual_Set_Work_Frame, "manual_work_frame", B},
    {"Parser_Change_Work_Frame", Parser_Change_Work_Frame, "change_work_frame", B},
    {"Parser_Delete_Work_Frame", Parser_Delete_Work_Frame, "delete_work_frame", B},
    {"Parser_Set_Arm_Init_Pose", Parser_Set_Arm_Init_Pose, "init_pose", B},
    {"Parser_Move_Slow_Stop", Parser_Move_Slow_Stop, "arm_slow_stop", B},
    {"Parser_Move_Stop", Parser_Move_Stop, "arm_stop", B},
    {"Parser_Move_Pause", Parser_Move_Pause, "arm_pause", B},
    {"Parser_Move_Continue", Parser_Move_Continue, "arm_continue", B},
    {"Parser_Clear_Current_Trajectory", Parser_Clear_Current_Trajectory, "delete_current_trajectory", B},
    {"Parser_Clear_All_Trajectory", Parser_Clear_All_Trajectory, "arm_delete_trajectory", B},
    {"Parser_Set_Gripper", Parser_Set_Gripper, "waypoint_state", B},
    {"Paser_Timer", Paser_Timer, "wait_time", B},
    {"Parser_Joint_Teach", Parser_Joint_Teach, "joint_teach", B},
    {"Parser_Pos_Teach", Parser_Pos_Teach, "pos_teach", B},
    {"Parser_Ort_Teach", Parser_Ort_Teach, "ort_teach", B},
    {"Parser_Teach_Stop", Parser_Teach_Stop, "stop_teach", B},
    {"Parser_Set_Arm_Power", Parser_Set_Arm_Power, "arm_power", B},
    {"Parser_Set_Joint_Limit", Parser_Set_Joint_Limit, "limit_mode", B},
    {"Parser_Drag_Teach", Parser_Drag_Teach, "drag_teach", B},
    {"Parser_Run_Drag_Trajectory", Parser_Run_Drag_Trajectory, "run_state", B},
    {"Parser_Pause_Drag_Trajectory", Parser_Pause_Drag_Trajectory, "pause_state", B},
    {"Parser_Continue_Drag_Trajectory", Parser_Continue_Drag_Trajectory, "continue_state", B},
    {"Parser_Expand_Set_Version", Parser_Expand_Set_Version, "expand_version", B},
    {"Parser_Expand_Config", Parser_Expand_Config, "config_state", B},
    {"Parser_Set_Car_Station", Parser_Set_Car_Station, "navigation_state", B},
    {"Parser_Set_Plan_Speed", Parser_Set_Plan_Speed, "plan_state", B},
    {"Parser_Set_Popup", Parser_Set_Popup, "popup_result", B},
    {"Parser_Set_Program_ID_Start", Parser_Set_Program_ID_Start, "start_state", B},
    {"Parser_Save_Device_Info_All", Parser_Save_Device_Info_All, "model", B},
    {"Parser_Set_NetIP", Parser_Set_NetIP, "status", B},
    {"Parser_Set_Net_Default_Cmd", Parser_Set_Net_Default_Cmd, "net_default_state", B},
    {"Parser_init_force_drag_threshold", Parser_init_force_drag_threshold, "init_state", B},
    {"Parser_Add_Electronic_Fence_Config", Parser_Add_Electronic_Fence_Config, "add_config", B},
    {"Parser_Update_Electronic_Fence_Config", Parser_Update_Electronic_Fence_Config, "update_config", B},
    {"Parser_delete_Electronic_Fence_Config", Parser_delete_Electronic_Fence_Config, "delete_config", B},
    {"Parser_Set_Joint_Drive_Max_Speed", Parser_Set_Joint_Drive_Max_Speed, "joint_max_speed", B},
    {"Parser_Set_Joint_Drive_Max_Acc", Parser_Set_Joint_Drive_Max_Acc, "joint_max_acc", B},
    {"Parser_Set_Joint_Drive_Max_Pos", Parser_Set_Joint_Drive_Max_Pos, "joint_max_pos", B},
    {"Parser_Set_Joint_Drive_Min_Pos", Parser_Set_Joint_Drive_Min_Pos, "joint_min_pos", B},
    {"Parser_Add_Waypoint", Parser_Add_Waypoint, "waypoint_state", C},
    {"Parser_Set_TEACH_FRAME", Parser_Set_TEACH_FRAME, "set_state", D},
    {"Parser_RunProject", Parser_RunProject, "project_state", E},
};

// Copies the line so that the parser gets a writable, null-terminated buffer that lives until the
// call returns. An empty string arrives as a pointer to a terminator, never as a null pointer.
int run(int (*parse)(char*), const std::string& line) {
    std::string copy = line;
    return parse(copy.data());
}

// Builds the same set of lines for every row and looks up the expected statuses through the row's
// form, so a new parser needs a table row and no new test code.
TEST(AcknowledgementParsers, EveryParserMapsItsKeyByItsForm) {
    // Pins the table size so that a row lost in an edit does not pass unnoticed. Adding or
    // removing a parser means changing this number too.
    ASSERT_EQ(std::size(kParsers), 94u);
    for (const AckParser& p : kParsers) {
        const FormStatuses& f = kForms[p.form];
        // The piece ends after the colon, so a value and the closing brace can be appended. With
        // "arm_stop" and "true}" the full line becomes {"command":"x","arm_stop":true}.
        const std::string key = std::string("\"") + p.key + "\":";
        // Another member stands ahead of the key, so the parser has to find the key by name and
        // cannot rely on it coming first.
        const std::string cmd = "{\"command\":\"x\",";
        EXPECT_EQ(run(p.parse, cmd + key + "true}"), f.on_true) << p.name;
        EXPECT_EQ(run(p.parse, cmd + key + "false}"), f.on_false) << p.name;
        // A number is not taken as a boolean: 1 gets on_other, even though it would count as true
        // in C.
        EXPECT_EQ(run(p.parse, cmd + key + "1}"), f.on_other) << p.name;
        EXPECT_EQ(run(p.parse, cmd + key + "\"ok\"}"), f.on_other) << p.name;
        // A key holding null is present. Form A shows the difference: null gives 8, while a
        // missing key gives 9.
        EXPECT_EQ(run(p.parse, cmd + key + "null}"), f.on_other) << p.name;
        EXPECT_EQ(run(p.parse, "{\"command\":\"x\"}"), f.on_missing) << p.name;
        // The key sits one level down here, and that counts as missing, because the lookup covers
        // the top-level members and does not descend into objects.
        EXPECT_EQ(run(p.parse, "{\"command\":\"x\",\"nested\":{" + key + "true}}"), f.on_missing) << p.name;
        // Empty text, cut-off JSON and a null pointer give 9 in every form. Form D is where this
        // matters, since its missing key gives 8 and so stays distinct from an unreadable line.
        EXPECT_EQ(run(p.parse, ""), 9) << p.name;
        EXPECT_EQ(run(p.parse, "{\"command\":"), 9) << p.name;
        // Called without run(), because a std::string cannot be used to produce a null pointer.
        EXPECT_EQ(p.parse(nullptr), 9) << p.name;
    }
}

TEST(AcknowledgementParsers, KeyLookupIgnoresCaseAndTakesTheFirstMember) {
    EXPECT_EQ(run(Parser_Set_DH_Data, "{\"Set_State\":true}"), 0);
    // The first member wins although the second matches the key's case exactly. Taking the last or
    // the exact match would read true and return 0 instead of 1.
    EXPECT_EQ(run(Parser_Set_DH_Data, "{\"SET_STATE\":false,\"set_state\":true}"), 1);
    // A top-level array has no keys.
    EXPECT_EQ(run(Parser_Set_DH_Data, "[true]"), 9);
}

TEST(AcknowledgementParsers, SendFileStoresTheFailingLine) {
    // The starting value differs from the line numbers used below, so an unchanged -5 proves that
    // nothing was stored.
    int err_line = -5;
    std::string refused = "{\"project_state\":false,\"err_line\":12}";
    EXPECT_EQ(Parser_SendFile(refused.data(), &err_line), 16);
    EXPECT_EQ(err_line, 12);
    // The output pointer may be null: the refusal is still reported as 16 and the line number is
    // dropped.
    EXPECT_EQ(Parser_SendFile(refused.data(), nullptr), 16);

    // Reset is needed because the 12 stored above would look the same as the text "12" converted
    // to a number.
    err_line = -5;
    std::string text_line = "{\"project_state\":false,\"err_line\":\"12\"}";
    // A line number of the wrong kind does not change the status; it is just not stored.
    EXPECT_EQ(Parser_SendFile(text_line.data(), &err_line), 16);
    EXPECT_EQ(err_line, -5);
    std::string accepted = "{\"project_state\":true,\"err_line\":3}";
    // An accepted reply leaves the output alone even when it carries "err_line", so callers may
    // read it only after a 16.
    EXPECT_EQ(Parser_SendFile(accepted.data(), &err_line), 0);
    EXPECT_EQ(err_line, -5);
    // Same statuses as form E in the table: 11 for a value that is not a boolean, and 9 for a
    // missing key.
    std::string odd = "{\"project_state\":1}";
    EXPECT_EQ(Parser_SendFile(odd.data(), &err_line), 11);
    std::string none = "{}";
    EXPECT_EQ(Parser_SendFile(none.data(), &err_line), 9);
}

}  // namespace
