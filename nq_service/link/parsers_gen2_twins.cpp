// Second-generation parsers that behave exactly as a first-generation one: each
// is its own exported function sharing that parser's body.
#include "nq_parsers.h"
#include "nq_parsers_struct.h"

// Forwards each second-generation call to a first-generation parser with its arguments unchanged,
// so key, form, stored outputs and status are those of the target. Nothing is added on the way: no
// check, no log and no state. A change to a first-generation parser therefore changes its twin
// too; if the two generations ever have to differ, the twin needs a body of its own. Most targets
// carry the same name without the suffix, but a few forward to a differently named parser because
// the key they need is read there.
int Parser_Joint_Zero_Pos_E(char* line) { return Parser_Joint_Zero_Pos(line); }
int Parser_Joint_Speed_E(char* line) { return Parser_Joint_Speed(line); }
int Parser_Joint_Acc_E(char* line) { return Parser_Joint_Acc(line); }
int Parser_Joint_Min_Pos_E(char* line) { return Parser_Joint_Min_Pos(line); }
int Parser_Joint_Max_Pos_E(char* line) { return Parser_Joint_Max_Pos(line); }
int Parser_Joint_EN_State_E(char* line) { return Parser_Joint_EN_State(line); }
int Parser_Joint_Err_Clear_E(char* line) { return Parser_Joint_Err_Clear(line); }
int Parser_Start_Calibrate_E(char* line) { return Parser_Start_Calibrate(line); }
int Parser_Arm_Line_Speed_E(char* line) { return Parser_Arm_Line_Speed(line); }
int Parser_Arm_Line_Acc_E(char* line) { return Parser_Arm_Line_Acc(line); }
int Parser_Arm_Angular_Speed_E(char* line) { return Parser_Arm_Angular_Speed(line); }
int Parser_Arm_Angular_Acc_E(char* line) { return Parser_Arm_Angular_Acc(line); }
int Parser_Arm_Tip_Init_E(char* line) { return Parser_Arm_Tip_Init(line); }
// Inherits form B on "collision_state": true gives 0, false 1, any other kind 11 and a missing key
// 9.
int Parser_Set_Collision_Stage_E(char* line) { return Parser_Set_Collision_Stage(line); }
int Parser_Set_DH_Data_E(char* line) { return Parser_Set_DH_Data(line); }
int Parser_Set_Joint_Zero_Offset_E(char* line) { return Parser_Set_Joint_Zero_Offset(line); }
int Parser_Set_Hand_E(char* line) { return Parser_Set_Hand(line); }
int Parser_Set_High_Speed_Eth_E(char* line) { return Parser_Set_High_Speed_Eth(line); }
// This one still reads "set_state", unlike Parser_Set_Tool_DO_State_2_E below, which reads
// "state". Swapping the two makes a good reply come back as 9.
int Parser_Set_Tool_DO_State_E(char* line) { return Parser_Set_Tool_DO_State(line); }
int Parser_Arm_Servo_State_E(char* line) { return Parser_Arm_Servo_State(line); }
int Parser_Set_System_State_Servo_E(char* line) { return Parser_Set_System_State_Servo(line); }
int Parser_Auto_Set_Tool_Frame_E(char* line) { return Parser_Auto_Set_Tool_Frame(line); }
int Parser_Manual_Set_Tool_Frame_E(char* line) { return Parser_Manual_Set_Tool_Frame(line); }
int Parser_Change_Tool_Frame_E(char* line) { return Parser_Change_Tool_Frame(line); }
int Parser_Delete_Tool_Frame_E(char* line) { return Parser_Delete_Tool_Frame(line); }
int Parser_Auto_Set_Work_Frame_E(char* line) { return Parser_Auto_Set_Work_Frame(line); }
int Parser_Manual_Set_Work_Frame_E(char* line) { return Parser_Manual_Set_Work_Frame(line); }
int Parser_Delete_Work_Frame_E(char* line) { return Parser_Delete_Work_Frame(line); }
int Parser_Change_Work_Frame_E(char* line) { return Parser_Change_Work_Frame(line); }
int Parser_Set_Arm_Init_Pose_E(char* line) { return Parser_Set_Arm_Init_Pose(line); }
int Parser_Move_Stop_E(char* line) { return Parser_Move_Stop(line); }
int Parser_Move_Pause_E(char* line) { return Parser_Move_Pause(line); }
int Parser_Move_Continue_E(char* line) { return Parser_Move_Continue(line); }
int Parser_Clear_Current_Trajectory_E(char* line) { return Parser_Clear_Current_Trajectory(line); }
int Parser_Clear_All_Trajectory_E(char* line) { return Parser_Clear_All_Trajectory(line); }
// The verdict is read from "waypoint_state", as in the first generation, and has to be true or
// false; a number gives 11.
int Parser_Set_Gripper_E(char* line) { return Parser_Set_Gripper(line); }
int Paser_Timer_E(char* line) { return Paser_Timer(line); }
int Parser_Joint_Teach_E(char* line) { return Parser_Joint_Teach(line); }
int Parser_Pos_Teach_E(char* line) { return Parser_Pos_Teach(line); }
int Parser_Ort_Teach_E(char* line) { return Parser_Ort_Teach(line); }
int Parser_Teach_Stop_E(char* line) { return Parser_Teach_Stop(line); }
int Parser_Set_Arm_Power_E(char* line) { return Parser_Set_Arm_Power(line); }
int Parser_Clear_System_Err_E(char* line) { return Parser_Clear_System_Err(line); }
int Parser_Clear_Force_Data_E(char* line) { return Parser_Clear_Force_Data(line); }
int Parser_Set_Popup_E(char* line) { return Parser_Set_Popup(line); }
int Parser_Set_AO_State_E(char* line) { return Parser_Set_AO_State(line); }
int Parser_Set_Tool_Voltage_E(char* line) { return Parser_Set_Tool_Voltage(line); }
int Parser_Set_Gripper_Route_E(char* line) { return Parser_Set_Gripper_Route(line); }
int Parser_Drag_Teach_E(char* line) { return Parser_Drag_Teach(line); }
int Parser_Run_Drag_Trajectory_E(char* line) { return Parser_Run_Drag_Trajectory(line); }
int Parser_Pause_Drag_Trajectory_E(char* line) { return Parser_Pause_Drag_Trajectory(line); }
int Parser_Continue_Drag_Trajectory_E(char* line) { return Parser_Continue_Drag_Trajectory(line); }
int Parser_Stop_Drag_Trajectory_E(char* line) { return Parser_Stop_Drag_Trajectory(line); }
int Parser_Stop_Force_Sensor_E(char* line) { return Parser_Stop_Force_Sensor(line); }
int Parser_Write_single_coil_E(char* line) { return Parser_Write_single_coil(line); }
int Parser_Set_Car_Station_E(char* line) { return Parser_Set_Car_Station(line); }
// Keeps the lenient form C, so any present value but false is success.
int Parser_Add_Waypoint_E(char* line) { return Parser_Add_Waypoint(line); }
// Keeps form D: a reply without "set_state" gives 8, while a line that is not JSON gives 9.
int Parser_Set_TEACH_FRAME_E(char* line) { return Parser_Set_TEACH_FRAME(line); }
// A refused project gives 16 here too, not 1.
int Parser_RunProject_E(char* line) { return Parser_RunProject(line); }
// The namesakes of these read "set_state"; the second generation answers in "state".
int Parser_Set_DO_State_E(char* line) { return Parser_Set_Online_Start(line); }
// Forwarding to the namesake would look up "set_state" and turn {"state":true} into 9. The online
// start parser is borrowed only because it reads "state" under form B.
int Parser_Set_Tool_DO_State_2_E(char* line) { return Parser_Set_Online_Start(line); }
// Borrowed for its key "status": {"status":true} gives 0, and {"state":true} gives 9.
int Parser_Set_Net_State_E(char* line) { return Parser_Set_NetIP(line); }

// From here on the parsers deliver values through output pointers. The twins pass these on
// untested, so whatever the first-generation parser asks of them holds here as well.
int Parser_Get_Arm_Line_Speed_E(char* line, float* out) { return Parser_Get_Arm_Line_Speed(line, out); }
int Parser_Get_Arm_Line_Acc_E(char* line, float* out) { return Parser_Get_Arm_Line_Acc(line, out); }
int Parser_Get_Arm_Angular_Speed_E(char* line, float* out) { return Parser_Get_Arm_Angular_Speed(line, out); }
int Parser_Get_Arm_Angular_Acc_E(char* line, float* out) { return Parser_Get_Arm_Angular_Acc(line, out); }
// The output comes first and the line last, the reverse of the speed and acceleration getters
// above. The order is part of each signature and differs from one getter to the next.
int Parser_Get_Arm_Plan_Num_E(int* out, char* line) { return Parser_Get_Arm_Plan_Num(out, line); }
int Parser_Get_Arm_Power_State_E(int* out, char* line) { return Parser_Get_Arm_Power_State(out, line); }
int Parser_Get_DO_State_E(char* line, uint8_t* out) { return Parser_Get_DO_State(line, out); }
int Parser_Get_DI_State_E(char* line, uint8_t* out) { return Parser_Get_DI_State(line, out); }
int Parser_Get_AO_State_E(char* line, uint8_t* out) { return Parser_Get_AO_State(line, out); }
int Parser_Get_AI_State_E(char* line, uint8_t* out) { return Parser_Get_AI_State(line, out); }
int Parser_Get_Tool_Voltage_E(char* line, uint8_t* out) { return Parser_Get_Tool_Voltage(line, out); }
int Parser_Controller_State_E(char* line, float* voltage, float* current, float* temperature, int16_t* err_flag) {
    return Parser_Controller_State(line, voltage, current, temperature, err_flag);
}
// The five outputs share one type, so two of them swapped would still compile and simply land in
// each other's place. Keep them in the order of the declaration.
int Parser_Get_DH_Data_E(char* line, float* d1, float* d2, float* d3, float* d4, float* d5) {
    return Parser_Get_DH_Data(line, d1, d2, d3, d4, d5);
}
int Parser_Get_Install_Pose_E(char* line, float* x, float* y, float* z) {
    return Parser_Get_Install_Pose(line, x, y, z);
}
// Both state and line are char*, so the compiler cannot catch an exchange of the two: state is the
// first argument and line the last.
int Parser_Get_System_Runtime_E(char* state, int* day, int* hour, int* min, int* sec, char* line) {
    return Parser_Get_System_Runtime(state, day, hour, min, sec, line);
}
int Parser_Get_Joint_Odom_E(char* state, float* odom, char* line) { return Parser_Get_Joint_Odom(state, odom, line); }
// Modes come before states, and both are float arrays although they describe I/O; the compiler
// does not notice if they are exchanged.
int Parser_Get_Tool_IO_State_E(float* modes, float* states, char* line) {
    return Parser_Get_Tool_IO_State(modes, states, line);
}
// Six int outputs in a row precede the line. A new value added to the first-generation parser has
// to be added here at the same position, or the values behind it shift.
int Parser_Get_Car_State_E(int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                           int* station_num, char* line) {
    return Parser_Get_Car_State(battery_volume, voltage, current, car_err, car_state, station_num, line);
}
// Callers bind to this exact spelling, which differs from the target's in more than the suffix, so
// renaming it would break them.
int Paser_Get_Joint_Degreee_E(char* line, float* joint) { return Paser_Get_Joint_Degree(line, joint); }
