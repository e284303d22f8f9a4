// Reply classification and the acknowledgement, value and per-joint reply
// parsers of the controller link.
//
// Every parser returns a status (nq_status.h): 0 success, 1 the controller
// answered false, 8 or 11 an item of the wrong kind, 9 not JSON or a required key
// missing, 10 an array of the wrong length. Outputs are written in the order the
// keys are read; after a failure, what was written before it stays written.
// Per-joint parsers take the connection's TCP socket first: its joint count (6 or
// 7) sets the array length; a socket that is not a complete connection of the
// table has no joint count and its arrays are refused.
#ifndef NQ_PARSERS_H
#define NQ_PARSERS_H

#include <stdint.h>

#include "nq_export.h"

// Reply key code of a received line: the code of the first protocol word found
// in it (case-sensitive substring), 0 when none.
NQ_API int Get_Json_KeyCode(const char* line);

// Acknowledgements: one boolean key; true gives 0, false 1 (16 for the project
// replies); another kind 8, 11 or 0 and a missing key 9 or 8, by reply kind.
NQ_API int Parser_Joint_Speed(char* line);
NQ_API int Parser_Joint_Acc(char* line);
NQ_API int Parser_Joint_Min_Pos(char* line);
NQ_API int Parser_Joint_Max_Pos(char* line);
NQ_API int Parser_Joint_EN_State(char* line);
NQ_API int Parser_Joint_Zero_Pos(char* line);
NQ_API int Parser_Joint_Err_Clear(char* line);
NQ_API int Parser_Start_Calibrate(char* line);
NQ_API int Parser_Arm_Line_Speed(char* line);
NQ_API int Parser_Arm_Line_Acc(char* line);
NQ_API int Parser_Arm_Angular_Speed(char* line);
NQ_API int Parser_Arm_Angular_Acc(char* line);
NQ_API int Parser_Set_DH_Data(char* line);
NQ_API int Parser_Set_Joint_Zero_Offset(char* line);
NQ_API int Parser_Set_Hand(char* line);
NQ_API int Parser_Set_High_Speed_Eth(char* line);
NQ_API int Parser_Set_DO_State(char* line);
NQ_API int Parser_Set_Tool_DO_State(char* line);
NQ_API int Parser_Set_Tool_DO_State_2(char* line);
NQ_API int Parser_Set_Force_Sensor(char* line);
NQ_API int Parser_Set_IO_Mode(char* line);
NQ_API int Parser_Set_Electronic_Fence_Enable(char* line);
NQ_API int Parser_Set_Modbustcp_Mode(char* line);
NQ_API int Parser_Close_Modbustcp_Mode(char* line);
NQ_API int Parser_Set_Self_Collision_Enable(char* line);
NQ_API int Parser_Set_Online_Start(char* line);
NQ_API int Parser_Set_AO_State(char* line);
NQ_API int Parser_Set_Tool_Voltage(char* line);
NQ_API int Parser_Set_Gripper_Route(char* line);
NQ_API int Parser_Set_High_Ethernet(char* line);
NQ_API int Parser_Set_Voltage(char* line);
NQ_API int Parser_Set_Realtime_Push(char* line);
NQ_API int Parser_Clear_System_Err(char* line);
NQ_API int Parser_Clear_Force_Data(char* line);
NQ_API int Parser_Stop_Drag_Trajectory(char* line);
NQ_API int Parser_Stop_Force_Sensor(char* line);
NQ_API int Parser_Write_single_coil(char* line);
NQ_API int Parser_Write_Multiple_Coils(char* line);
NQ_API int Parser_Set_Config(char* line);
NQ_API int Parser_Set_Electronic_Fence_Config(char* line);
NQ_API int Parser_Update_State(char* line);
NQ_API int Parser_Delete_State(char* line);
NQ_API int Parser_Add_State(char* line);
NQ_API int Parser_Arm_Tip_Init(char* line);
NQ_API int Parser_Set_Collision_Stage(char* line);
NQ_API int Parser_Arm_Servo_State(char* line);
NQ_API int Parser_Set_System_State_Servo(char* line);
NQ_API int Parser_Auto_Set_Tool_Frame(char* line);
NQ_API int Parser_Manual_Set_Tool_Frame(char* line);
NQ_API int Parser_Change_Tool_Frame(char* line);
NQ_API int Parser_Delete_Tool_Frame(char* line);
NQ_API int Parser_Auto_Set_Work_Frame(char* line);
NQ_API int Parser_Manual_Set_Work_Frame(char* line);
NQ_API int Parser_Change_Work_Frame(char* line);
NQ_API int Parser_Delete_Work_Frame(char* line);
NQ_API int Parser_Set_Arm_Init_Pose(char* line);
NQ_API int Parser_Move_Slow_Stop(char* line);
NQ_API int Parser_Move_Stop(char* line);
NQ_API int Parser_Move_Pause(char* line);
NQ_API int Parser_Move_Continue(char* line);
NQ_API int Parser_Clear_Current_Trajectory(char* line);
NQ_API int Parser_Clear_All_Trajectory(char* line);
NQ_API int Parser_Set_Gripper(char* line);
NQ_API int Paser_Timer(char* line);
NQ_API int Parser_Joint_Teach(char* line);
NQ_API int Parser_Pos_Teach(char* line);
NQ_API int Parser_Ort_Teach(char* line);
NQ_API int Parser_Teach_Stop(char* line);
NQ_API int Parser_Set_Arm_Power(char* line);
NQ_API int Parser_Set_Joint_Limit(char* line);
NQ_API int Parser_Drag_Teach(char* line);
NQ_API int Parser_Run_Drag_Trajectory(char* line);
NQ_API int Parser_Pause_Drag_Trajectory(char* line);
NQ_API int Parser_Continue_Drag_Trajectory(char* line);
NQ_API int Parser_Expand_Set_Version(char* line);
NQ_API int Parser_Expand_Config(char* line);
NQ_API int Parser_Set_Car_Station(char* line);
NQ_API int Parser_Set_Plan_Speed(char* line);
NQ_API int Parser_Set_Popup(char* line);
NQ_API int Parser_Set_Program_ID_Start(char* line);
NQ_API int Parser_Save_Device_Info_All(char* line);
NQ_API int Parser_Set_NetIP(char* line);
NQ_API int Parser_Set_Net_Default_Cmd(char* line);
NQ_API int Parser_init_force_drag_threshold(char* line);
NQ_API int Parser_Add_Electronic_Fence_Config(char* line);
NQ_API int Parser_Update_Electronic_Fence_Config(char* line);
NQ_API int Parser_delete_Electronic_Fence_Config(char* line);
NQ_API int Parser_Set_Joint_Drive_Max_Speed(char* line);
NQ_API int Parser_Set_Joint_Drive_Max_Acc(char* line);
NQ_API int Parser_Set_Joint_Drive_Max_Pos(char* line);
NQ_API int Parser_Set_Joint_Drive_Min_Pos(char* line);
NQ_API int Parser_Add_Waypoint(char* line);
NQ_API int Parser_Set_TEACH_FRAME(char* line);
NQ_API int Parser_RunProject(char* line);
// "project_state" false gives 16 and stores a numeric "err_line" first (when
// err_line is not null).
NQ_API int Parser_SendFile(char* line, int* err_line);

// Single values.
NQ_API int Parser_Get_Arm_Line_Speed(char* line, float* out);
NQ_API int Parser_Get_Arm_Line_Acc(char* line, float* out);
NQ_API int Parser_Get_Arm_Angular_Speed(char* line, float* out);
NQ_API int Parser_Get_Arm_Angular_Acc(char* line, float* out);
NQ_API int Parser_Get_Arm_Plan_Num(int* out, char* line);
NQ_API int Parser_Get_Arm_Power_State(int* out, char* line);
NQ_API int Parser_Get_Voltage(int* out, char* line);
NQ_API int Parser_Get_DO_State(char* line, uint8_t* out);
NQ_API int Parser_Get_DI_State(char* line, uint8_t* out);
NQ_API int Parser_Get_Tool_Voltage(char* line, uint8_t* out);
NQ_API int Parser_Get_AO_State(char* line, uint8_t* out);
NQ_API int Parser_Get_AI_State(char* line, uint8_t* out);
NQ_API int Parser_Get_Collision_Stage(int* out, char* line);
NQ_API int Parser_Get_Drag_Teach_Sensitivity(int* out, char* line);
NQ_API int Parser_Get_Tool_Software_Version(int* out, char* line);
NQ_API int Parser_Expand_Get_Version(char* line, int* out);
NQ_API int Parser_Get_Teach_Frame(char* line, int* out);
NQ_API int Parser_Get_id(char* line, int* out);
NQ_API int Parser_Program_Run_Finish(char* line, int* out);
NQ_API int Parser_Get_Self_Collision_Enable(char* line, int* out);
NQ_API int Parser_Get_read_coils(char* line, int* out);

// Sets of values.
NQ_API int Parser_Controller_State(char* line, float* voltage, float* current, float* temperature, int16_t* err_flag);
NQ_API int Parser_Get_Force_Drag_Threshold(char* line, float* force, float* torque);
NQ_API int Parser_Get_Lift_Speed(int* height, int* current, int* err_flag, int* mode, char* line);
NQ_API int Parser_Expand_Get_State(char* line, int* pos, int* err_flag, int* current, int* mode);
NQ_API int Parser_Get_Car_State(int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                                int* station_num, char* line);
NQ_API int Parser_Get_Controller_RS485_Mode(char* line, int* mode, int* baudrate, int* modbus_timeout);
NQ_API int Parser_Get_Tool_RS485_Mode(char* line, int* mode, int* baudrate, int* modbus_timeout);
NQ_API int Parser_Get_Fz(char* line, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz);
NQ_API int Parser_Get_DH_Data(char* line, float* d1, float* d2, float* d3, float* d4, float* d5);
NQ_API int Parser_Get_Install_Pose(char* line, float* x, float* y, float* z);
NQ_API int Parser_Get_System_Runtime(char* state, int* day, int* hour, int* min, int* sec, char* line);
NQ_API int Parser_Get_Joint_Odom(char* state, float* odom, char* line);

// Arrays without a joint count; at most the output's capacity is stored:
// DI/DO and AI/AO 4, tool I/O 2, force data 6 each, joint degrees and odometry 7,
// multiple coils 15, multiple registers 16 (count never exceeds what was stored).
NQ_API int Parser_IO_Input(char* line, int* DI, float* AI);
NQ_API int Parser_IO_Output(char* line, int* DO, float* AO);
NQ_API int Parser_Get_Tool_IO_State(float* modes, float* states, char* line);
NQ_API int Parser_Get_Force_Data(char* line, float* force_data, float* zero_force_data, float* work_zero_force_data,
                                 float* tool_zero_force_data);
NQ_API int Paser_Get_Joint_Degree(char* line, float* joint);
NQ_API int Parser_Get_Read_Multiple_Coils(char* line, int* values, int* count);
NQ_API int Parser_Read_Multiple_Holding_Registers(int* values, int* count, char* line);
NQ_API int Parser_Get_IO_State(char* line, uint8_t* io_state, uint8_t* io_mode, uint8_t* speed, uint8_t* spare);

// Per-joint arrays (outputs have room for 7).
NQ_API int Parser_Get_Joint_Speed(int sock, char* line, float* out);
NQ_API int Parser_Get_Joint_Drive_Max_Speed(int sock, char* line, float* out);
NQ_API int Parser_Get_Joint_Acc(int sock, char* line, float* out);
NQ_API int Parser_Get_Joint_Drive_Max_Acc(int sock, char* line, float* out);
NQ_API int Parser_Get_Min_Pos(int sock, char* line, float* out);
NQ_API int Parser_Get_Joint_Drive_Min_Pos(int sock, char* line, float* out);
NQ_API int Parser_Get_Max_Pos(int sock, char* line, float* out);
NQ_API int Parser_Get_Joint_Drive_Max_Pos(int sock, char* line, float* out);
NQ_API int Parser_Get_Joint_EN_State(int sock, char* line, uint8_t* out);
NQ_API int Parser_Get_Joint_Software_Version(int sock, int* out, char* line);
NQ_API int Parser_Joint_Temperature(int sock, char* line, float* out);
NQ_API int Parser_Joint_Current(int sock, char* line, float* out);
NQ_API int Parser_Joint_Voltage(int sock, char* line, float* out);
NQ_API int Parser_Get_Arm_Init_Pose(int sock, char* line, float* out);
NQ_API int Parser_Get_Joint_Err_Flag(int sock, char* line, uint16_t* err_flag, uint16_t* brake_state);
// The third item, a number under "calibrate_state", goes into extra.
NQ_API int Parser_Get_Calibrate_State(int sock, char* line, float* joint_state, uint16_t* err, int* extra);

#endif  // NQ_PARSERS_H
