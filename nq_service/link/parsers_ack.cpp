// Acknowledgement parsers: one row per parser (name, key, form); the forms are
// shared rules (parser_rules.h).
#include <cjson/cJSON.h>

#include "link/parser_rules.h"
#include "nq_parsers.h"

using nq::AckForm;
using nq::parse_ack;
using nq::Status;

// Each parser here hands its reply line, one key and one form to parse_ack, which parses the line,
// finds the key and turns its value into a status; no state is kept between calls. Only the JSON
// literals true and false count as a verdict, and the form decides what any other value or a
// missing key means. Several parsers share a key, so a status says nothing about which command was
// answered: the caller has to pair each reply with its parser. A null line or one that is not JSON
// gives 9 throughout. The project-file parser at the end also reports an error line.
int Parser_Joint_Speed(char* line) { return parse_ack(line, "joint_max_speed", AckForm::A); }
int Parser_Joint_Acc(char* line) { return parse_ack(line, "joint_max_acc", AckForm::A); }
int Parser_Joint_Min_Pos(char* line) { return parse_ack(line, "joint_min_pos", AckForm::A); }
int Parser_Joint_Max_Pos(char* line) { return parse_ack(line, "joint_max_pos", AckForm::A); }
int Parser_Joint_EN_State(char* line) { return parse_ack(line, "joint_en_state", AckForm::A); }
int Parser_Joint_Zero_Pos(char* line) { return parse_ack(line, "joint_zero_pos", AckForm::A); }
int Parser_Joint_Err_Clear(char* line) { return parse_ack(line, "joint_clear_err", AckForm::A); }
int Parser_Start_Calibrate(char* line) { return parse_ack(line, "calibrate_state", AckForm::A); }
int Parser_Arm_Line_Speed(char* line) { return parse_ack(line, "arm_line_speed", AckForm::A); }
int Parser_Arm_Line_Acc(char* line) { return parse_ack(line, "arm_line_acc", AckForm::A); }
int Parser_Arm_Angular_Speed(char* line) { return parse_ack(line, "arm_angular_speed", AckForm::A); }
int Parser_Arm_Angular_Acc(char* line) { return parse_ack(line, "arm_angular_acc", AckForm::A); }
// From here on form B applies: a present item that is neither true nor false gives 11, where the
// form A parsers above give 8. A caller that tells these codes apart has to know which group its
// parser is in.
int Parser_Set_DH_Data(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Joint_Zero_Offset(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Hand(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_High_Speed_Eth(char* line) { return parse_ack(line, "set_state", AckForm::B); }
// {"set_state":true} satisfies every parser on this key, so a reply meant for another command
// would pass here as well.
int Parser_Set_DO_State(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Tool_DO_State(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Tool_DO_State_2(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Force_Sensor(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_IO_Mode(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Electronic_Fence_Enable(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Modbustcp_Mode(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Close_Modbustcp_Mode(char* line) { return parse_ack(line, "set_state", AckForm::B); }
int Parser_Set_Self_Collision_Enable(char* line) { return parse_ack(line, "set_state", AckForm::B); }
// The key is "state" alone, and lookup matches whole names, so a reply that carries only
// "set_state" gives 9 here. The second-generation digital output parsers forward to this one for
// its key.
int Parser_Set_Online_Start(char* line) { return parse_ack(line, "state", AckForm::B); }
int Parser_Set_AO_State(char* line) { return parse_ack(line, "state", AckForm::B); }
int Parser_Set_Tool_Voltage(char* line) { return parse_ack(line, "state", AckForm::B); }
int Parser_Set_Gripper_Route(char* line) { return parse_ack(line, "state", AckForm::B); }
int Parser_Set_High_Ethernet(char* line) { return parse_ack(line, "state", AckForm::B); }
int Parser_Set_Voltage(char* line) { return parse_ack(line, "state", AckForm::B); }
int Parser_Set_Realtime_Push(char* line) { return parse_ack(line, "state", AckForm::B); }
int Parser_Clear_System_Err(char* line) { return parse_ack(line, "clear_state", AckForm::B); }
int Parser_Clear_Force_Data(char* line) { return parse_ack(line, "clear_state", AckForm::B); }
// Shares "stop_state" with the force sensor stop below; {"stop_state":false} gives 1 from either
// of them.
int Parser_Stop_Drag_Trajectory(char* line) { return parse_ack(line, "stop_state", AckForm::B); }
int Parser_Stop_Force_Sensor(char* line) { return parse_ack(line, "stop_state", AckForm::B); }
int Parser_Write_single_coil(char* line) { return parse_ack(line, "write_state", AckForm::B); }
int Parser_Write_Multiple_Coils(char* line) { return parse_ack(line, "write_state", AckForm::B); }
// Setting a configuration answers in "set_config", whereas adding, updating and deleting a fence
// configuration each have a key of their own further down.
int Parser_Set_Config(char* line) { return parse_ack(line, "set_config", AckForm::B); }
int Parser_Set_Electronic_Fence_Config(char* line) { return parse_ack(line, "set_config", AckForm::B); }
int Parser_Update_State(char* line) { return parse_ack(line, "update_state", AckForm::B); }
int Parser_Delete_State(char* line) { return parse_ack(line, "delete_state", AckForm::B); }
int Parser_Add_State(char* line) { return parse_ack(line, "add_state", AckForm::B); }
int Parser_Arm_Tip_Init(char* line) { return parse_ack(line, "arm_init", AckForm::B); }
int Parser_Set_Collision_Stage(char* line) { return parse_ack(line, "collision_state", AckForm::B); }
int Parser_Arm_Servo_State(char* line) { return parse_ack(line, "arm_servo", AckForm::B); }
int Parser_Set_System_State_Servo(char* line) { return parse_ack(line, "servo_state", AckForm::B); }
int Parser_Auto_Set_Tool_Frame(char* line) { return parse_ack(line, "auto_tool_frame", AckForm::B); }
int Parser_Manual_Set_Tool_Frame(char* line) { return parse_ack(line, "manual_tool_frame", AckForm::B); }
int Parser_Change_Tool_Frame(char* line) { return parse_ack(line, "change_tool_frame", AckForm::B); }
int Parser_Delete_Tool_Frame(char* line) { return parse_ack(line, "delete_tool_frame", AckForm::B); }
int Parser_Auto_Set_Work_Frame(char* line) { return parse_ack(line, "auto_work_frame", AckForm::B); }
int Parser_Manual_Set_Work_Frame(char* line) { return parse_ack(line, "manual_work_frame", AckForm::B); }
int Parser_Change_Work_Frame(char* line) { return parse_ack(line, "change_work_frame", AckForm::B); }
int Parser_Delete_Work_Frame(char* line) { return parse_ack(line, "delete_work_frame", AckForm::B); }
int Parser_Set_Arm_Init_Pose(char* line) { return parse_ack(line, "init_pose", AckForm::B); }
int Parser_Move_Slow_Stop(char* line) { return parse_ack(line, "arm_slow_stop", AckForm::B); }
int Parser_Move_Stop(char* line) { return parse_ack(line, "arm_stop", AckForm::B); }
int Parser_Move_Pause(char* line) { return parse_ack(line, "arm_pause", AckForm::B); }
int Parser_Move_Continue(char* line) { return parse_ack(line, "arm_continue", AckForm::B); }
int Parser_Clear_Current_Trajectory(char* line) { return parse_ack(line, "delete_current_trajectory", AckForm::B); }
int Parser_Clear_All_Trajectory(char* line) { return parse_ack(line, "arm_delete_trajectory", AckForm::B); }
// Reads the same key as Parser_Add_Waypoint but more strictly: {"waypoint_state":5} gives 11 here
// and 0 there.
int Parser_Set_Gripper(char* line) { return parse_ack(line, "waypoint_state", AckForm::B); }
// The key reads like a duration, yet only true passes: {"wait_time":3} gives 11.
int Paser_Timer(char* line) { return parse_ack(line, "wait_time", AckForm::B); }
int Parser_Joint_Teach(char* line) { return parse_ack(line, "joint_teach", AckForm::B); }
int Parser_Pos_Teach(char* line) { return parse_ack(line, "pos_teach", AckForm::B); }
int Parser_Ort_Teach(char* line) { return parse_ack(line, "ort_teach", AckForm::B); }
int Parser_Teach_Stop(char* line) { return parse_ack(line, "stop_teach", AckForm::B); }
int Parser_Set_Arm_Power(char* line) { return parse_ack(line, "arm_power", AckForm::B); }
// A mode sent as a number is not taken as a verdict: cJSON tells true from 1 by the item's type,
// so {"limit_mode":1} gives 11.
int Parser_Set_Joint_Limit(char* line) { return parse_ack(line, "limit_mode", AckForm::B); }
int Parser_Drag_Teach(char* line) { return parse_ack(line, "drag_teach", AckForm::B); }
int Parser_Run_Drag_Trajectory(char* line) { return parse_ack(line, "run_state", AckForm::B); }
int Parser_Pause_Drag_Trajectory(char* line) { return parse_ack(line, "pause_state", AckForm::B); }
int Parser_Continue_Drag_Trajectory(char* line) { return parse_ack(line, "continue_state", AckForm::B); }
int Parser_Expand_Set_Version(char* line) { return parse_ack(line, "expand_version", AckForm::B); }
int Parser_Expand_Config(char* line) { return parse_ack(line, "config_state", AckForm::B); }
int Parser_Set_Car_Station(char* line) { return parse_ack(line, "navigation_state", AckForm::B); }
int Parser_Set_Plan_Speed(char* line) { return parse_ack(line, "plan_state", AckForm::B); }
int Parser_Set_Popup(char* line) { return parse_ack(line, "popup_result", AckForm::B); }
int Parser_Set_Program_ID_Start(char* line) { return parse_ack(line, "start_state", AckForm::B); }
// Only the literal true under "model" is success; a reply that holds a model name as text gives
// 11.
int Parser_Save_Device_Info_All(char* line) { return parse_ack(line, "model", AckForm::B); }
// Reads "status", not "state"; Parser_Set_Net_State_E relies on this key too.
int Parser_Set_NetIP(char* line) { return parse_ack(line, "status", AckForm::B); }
int Parser_Set_Net_Default_Cmd(char* line) { return parse_ack(line, "net_default_state", AckForm::B); }
int Parser_init_force_drag_threshold(char* line) { return parse_ack(line, "init_state", AckForm::B); }
int Parser_Add_Electronic_Fence_Config(char* line) { return parse_ack(line, "add_config", AckForm::B); }
int Parser_Update_Electronic_Fence_Config(char* line) { return parse_ack(line, "update_config", AckForm::B); }
int Parser_delete_Electronic_Fence_Config(char* line) { return parse_ack(line, "delete_config", AckForm::B); }
// These four read the same keys as Parser_Joint_Speed, Parser_Joint_Acc, Parser_Joint_Max_Pos and
// Parser_Joint_Min_Pos, but under form B. A reply like {"joint_max_speed":180} gives 11 here and 8
// there, so the two sets are not interchangeable for a caller that looks at the code.
int Parser_Set_Joint_Drive_Max_Speed(char* line) { return parse_ack(line, "joint_max_speed", AckForm::B); }
int Parser_Set_Joint_Drive_Max_Acc(char* line) { return parse_ack(line, "joint_max_acc", AckForm::B); }
int Parser_Set_Joint_Drive_Max_Pos(char* line) { return parse_ack(line, "joint_max_pos", AckForm::B); }
int Parser_Set_Joint_Drive_Min_Pos(char* line) { return parse_ack(line, "joint_min_pos", AckForm::B); }
// Form C refuses only an explicit false. A number, a text or null under the key counts as success,
// and only a missing key gives 9.
int Parser_Add_Waypoint(char* line) { return parse_ack(line, "waypoint_state", AckForm::C); }
// Form D is as lenient as C about the kind, but a missing key gives 8 instead of 9. A 9 therefore
// means that the line itself was not JSON.
int Parser_Set_TEACH_FRAME(char* line) { return parse_ack(line, "set_state", AckForm::D); }
// Under form E a false gives 16, the invalid path status, instead of 1, so a caller that tests for
// 1 would not notice the refusal.
int Parser_RunProject(char* line) { return parse_ack(line, "project_state", AckForm::E); }

// Parses the line itself instead of calling parse_ack, because two members of one reply are
// needed. {"project_state":false,"err_line":12} stores 12 and returns 16.
int Parser_SendFile(char* line, int* err_line) {
    nq::ParsedReply reply(line);
    if (!reply) return nq::kParseMissing;
    const cJSON* state = nq::member(reply.root(), "project_state");
    // The error line is looked for only after an explicit false. On success, on a missing verdict
    // and on a line that is not JSON, *err_line keeps what the caller put there, so a preset value
    // shows whether a line was reported.
    if (cJSON_IsFalse(state) && err_line) {
        const cJSON* at = nq::member(reply.root(), "err_line");
        // A non-number is skipped without changing the status, since the verdict alone decides
        // what is returned.
        if (cJSON_IsNumber(at)) *err_line = nq::int_value(at);
    }
    // Both item pointers belong to reply, so the verdict has to be mapped before it goes out of
    // scope. A null state is allowed and gives 9.
    return nq::ack_status(state, AckForm::E);
}
