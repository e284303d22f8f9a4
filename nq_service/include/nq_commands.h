// Command interface of the library: connection start-up and the controller
// commands. A command is a dispatcher named after it (taking a final `block`
// flag where it has two forms) with a send-and-wait form (`_Block`) and a
// send-only form (`_NonBlock`). Every function returns a status of nq_status.h;
// results come back through the caller's pointers, written only when the answer
// arrived. Beyond the controller's own statuses: 5 for a socket that is not a
// started connection, 7 when no answer came in time, 18 while a file upload
// runs, 19 for a missing pointer or a request that cannot be sent (a value that
// is not a number or does not fit the wire, a text too long for the request).
#ifndef NQ_COMMANDS_H
#define NQ_COMMANDS_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_command_types.h"
#include "nq_parsers_struct.h"
#include "nq_realtime.h"
#include "nq_types.h"

// Arm model and end-sensor variant of the last connection started.
NQ_API int Curr_Robot_Type;
NQ_API int Curr_Senser_Type;
// 1 once any connection has been started: arm moves then wait for acceptance.
NQ_API uint8_t g_is_robot_type_i;
// Raised around the send-and-wait call of the pending-request dispatchers.
NQ_API int SuspendQueue;
// The controller's current tool and work frames as transforms.
NQ_API Matrix Tool_Matrix;
NQ_API Matrix Frame_Matrix;

// Connection start-up: the connected socket (32 and above), or a status: 4 no
// socket, 5 connect failed, -1 connection table full, -4 arm model not
// supported, 25 UDP push socket failed, or the first failed start-up query.
NQ_API int Arm_Socket_Start(const char* ip, int port, int timeout);

// Arm state, initial pose and install angles (degrees). Get_Current_Arm_State
// gives 10 with *err_count NQ_ERROR_CODE_CAPACITY when the controller reported
// more error codes than err holds: joints and pose were read all the same.
NQ_API int Get_Current_Arm_State(int sock, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count);
NQ_API int Get_Current_Arm_State_Block(int sock, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count);
NQ_API int Get_Joint_Temperature(int sock, float* temperature);
NQ_API int Get_Joint_Temperature_Block(int sock, float* temperature);
NQ_API int Get_Joint_Current(int sock, float* current);
NQ_API int Get_Joint_Current_Block(int sock, float* current);
NQ_API int Get_Joint_Voltage(int sock, float* voltage);
NQ_API int Get_Joint_Voltage_Blcok(int sock, float* voltage);
NQ_API int Get_Joint_Degree(int sock, float* joint);
NQ_API int Get_Joint_Degree_Block(int sock, float* joint);
NQ_API int Get_Arm_All_State(int sock, JOINT_STATE* state);
NQ_API int Get_Arm_All_State_Block(int sock, JOINT_STATE* state);
NQ_API int Get_Arm_Plan_Num(int sock, int* plan);
NQ_API int Get_Arm_Plan_Num_Block(int sock, int* plan);
NQ_API int Get_Arm_Init_Pose(int sock, float* joint);
NQ_API int Get_Arm_Init_Pose_Block(int sock, float* joint);
NQ_API int Get_Install_Pose(int sock, float* x, float* y, float* z);
NQ_API int Get_Install_Pose_Block(int sock, float* x, float* y, float* z);
NQ_API int Set_Arm_Init_Pose(int sock, const float* joint, bool block);
NQ_API int Set_Arm_Init_Pose_Block(int sock, const float* joint);
NQ_API int Set_Arm_Init_Pose_NonBlock(int sock, const float* joint);
NQ_API int Set_Install_Pose(int sock, float x, float y, float z, bool block);
NQ_API int Set_Install_Pose_Block(int sock, float x, float y, float z);
NQ_API int Set_Install_Pose_NonBlock(int sock, float x, float y, float z);

// Current trajectory: type, and a pose (lines, circles, splines) or joint angles.
NQ_API int Get_Current_Trajectory(int sock, ARM_CTRL_MODES* type, float* data);
NQ_API int Get_Current_Trajectory_Block(int sock, ARM_CTRL_MODES* type, float* data);

// Real-time push settings. A port of 0 or less is not sent (the controller
// keeps its own); one above 65535 gives 19 and nothing is sent.
NQ_API int Set_Realtime_Push(int sock, Realtime_Push_Config config);
NQ_API int Set_Realtime_Push_Block(int sock, Realtime_Push_Config config);
NQ_API int Get_Realtime_Push(int sock, Realtime_Push_Config* config);
NQ_API int Get_Realtime_Push_Block(int sock, Realtime_Push_Config* config);
// The callback the UDP thread hands every pushed state to (null: none); a
// start-up while no other connection is open clears it.
NQ_API void Realtime_Arm_Joint_State(void (*callback)(RobotStatus));
// The latest pushed state, current for its sender's freshness window from its
// arrival: 0, 19 for a null state, or 25 when none is current within
// m_nOutTime_max ms (1000).
NQ_API int Get_Realtime_Arm_Joint_State(RobotStatus* state);

// Joint limits (degrees per second, per second squared, degrees), drive limits,
// zero position, enable state, errors, versions, calibration, soft-limit fix.
NQ_API int Set_Joint_Zero_Pos(int sock, unsigned char joint, bool block);
NQ_API int Set_Joint_Zero_Pos_Block(int sock, unsigned char joint);
NQ_API int Set_Joint_Zero_Pos_NonBlock(int sock, unsigned char joint);
NQ_API int Set_Joint_Speed(int sock, unsigned char joint, float speed, bool block);
NQ_API int Set_Joint_Speed_Block(int sock, unsigned char joint, float speed);
NQ_API int Set_Joint_Speed_NonBlock(int sock, unsigned char joint, float speed);
NQ_API int Set_Joint_Acc(int sock, unsigned char joint, float acc, bool block);
NQ_API int Set_Joint_Acc_Block(int sock, unsigned char joint, float acc);
NQ_API int Set_Joint_Acc_NonBlock(int sock, unsigned char joint, float acc);
NQ_API int Set_Joint_Min_Pos(int sock, unsigned char joint, float position, bool block);
NQ_API int Set_Joint_Min_Pos_Block(int sock, unsigned char joint, float position);
NQ_API int Set_Joint_Min_Pos_NonBlock(int sock, unsigned char joint, float position);
NQ_API int Set_Joint_Max_Pos(int sock, unsigned char joint, float position, bool block);
NQ_API int Set_Joint_Max_Pos_Block(int sock, unsigned char joint, float position);
NQ_API int Set_Joint_Max_Pos_NonBlock(int sock, unsigned char joint, float position);
NQ_API int Set_Joint_EN_State(int sock, unsigned char joint, bool state, bool block);
NQ_API int Set_Joint_EN_State_Block(int sock, unsigned char joint, bool state);
NQ_API int Set_Joint_EN_State_NonBlock(int sock, unsigned char joint, bool state);
NQ_API int Set_Joint_Err_Clear(int sock, unsigned char joint, bool block);
NQ_API int Set_Joint_Err_Clear_Block(int sock, unsigned char joint);
NQ_API int Set_Joint_Err_Clear_NonBlock(int sock, unsigned char joint);
NQ_API int Set_Joint_Drive_Speed(int sock, unsigned char joint, float speed);
NQ_API int Set_Joint_Drive_Speed_Block(int sock, unsigned char joint, float speed);
NQ_API int Set_Joint_Drive_Acc(int sock, unsigned char joint, float acc);
NQ_API int Set_Joint_Drive_Acc_Block(int sock, unsigned char joint, float acc);
NQ_API int Set_Joint_Drive_Min_Pos(int sock, unsigned char joint, float position);
NQ_API int Set_Joint_Drive_Min_Pos_Block(int sock, unsigned char joint, float position);
NQ_API int Set_Joint_Drive_Max_Pos(int sock, unsigned char joint, float position);
NQ_API int Set_Joint_Drive_Max_Pos_Block(int sock, unsigned char joint, float position);
NQ_API int Get_Joint_Speed(int sock, float* speeds);
NQ_API int Get_Joint_Speed_Block(int sock, float* speeds);
NQ_API int Get_Joint_Acc(int sock, float* accs);
NQ_API int Get_Joint_Acc_Block(int sock, float* accs);
NQ_API int Get_Joint_Min_Pos(int sock, float* positions);
NQ_API int Get_Joint_Min_Pos_Block(int sock, float* positions);
NQ_API int Get_Joint_Max_Pos(int sock, float* positions);
NQ_API int Get_Joint_Max_Pos_Block(int sock, float* positions);
NQ_API int Get_Joint_EN_State(int sock, unsigned char* flags);
NQ_API int Get_Joint_EN_State_Block(int sock, unsigned char* flags);
NQ_API int Get_Joint_Err_Flag(int sock, unsigned short* errors, unsigned short* brakes);
NQ_API int Get_Joint_Err_Flag_Block(int sock, unsigned short* errors, unsigned short* brakes);
NQ_API int Get_Joint_Software_Version(int sock, int* versions);
NQ_API int Get_Joint_Software_Version_Block(int sock, int* versions);
NQ_API int Get_Joint_Drive_Speed(int sock, float* speeds);
NQ_API int Get_Joint_Drive_Speed_Block(int sock, float* speeds);
NQ_API int Get_Joint_Drive_Acc(int sock, float* accs);
NQ_API int Get_Joint_Drive_Acc_Block(int sock, float* accs);
NQ_API int Get_Joint_Drive_Min_Pos(int sock, float* positions);
NQ_API int Get_Joint_Drive_Min_Pos_Block(int sock, float* positions);
NQ_API int Get_Joint_Drive_Max_Pos(int sock, float* positions);
NQ_API int Get_Joint_Drive_Max_Pos_Block(int sock, float* positions);
NQ_API int Start_Calibrate(int sock, bool block);
NQ_API int Start_Calibrate_Block(int sock);
NQ_API int Start_Calibrate_NonBlock(int sock);
NQ_API int Stop_Calibrate(int sock, bool block);
NQ_API int Stop_Calibrate_Block(int sock);
NQ_API int Stop_Calibrate_NonBlock(int sock);
NQ_API int Get_Calibrate_State(int sock, float* states, short* errors, int* code);
NQ_API int Get_Calibrate_State_Block(int sock, float* states, short* errors, int* code);
NQ_API int Auto_Fix_Joint_Over_Soft_Limit(int sock, bool block);
NQ_API int Auto_Fix_Joint_Over_Soft_Limit_Block(int sock);
NQ_API int Auto_Fix_Joint_Over_Soft_Limit_NonBlock(int sock);

// Tool and work frames: positions in metres, angles in radians, payload in kg
// (Set_Payload: grams and millimetres).
NQ_API int Auto_Set_Tool_Frame(int sock, unsigned char point_num, bool block);
NQ_API int Auto_Set_Tool_Frame_Block(int sock, unsigned char point_num);
NQ_API int Auto_Set_Tool_Frame_NonBlock(int sock, unsigned char point_num);
NQ_API int Generate_Auto_Tool_Frame(int sock, const char* tool_name, float payload, float x, float y, float z,
                                    bool block);
NQ_API int Generate_Auto_Tool_Frame_Block(int sock, const char* tool_name, float payload, float x, float y, float z);
NQ_API int Generate_Auto_Tool_Frame_NonBlock(int sock, const char* tool_name, float payload, float x, float y, float z);
NQ_API int Manual_Set_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y,
                                 float z, bool block);
NQ_API int Manual_Set_Tool_Frame_Block(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y,
                                       float z);
NQ_API int Manual_Set_Tool_Frame_NonBlock(int sock, const char* tool_name, Pose tool_pose, float payload, float x,
                                          float y, float z);
NQ_API int Update_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y, float z);
NQ_API int Update_Tool_Frame_Block(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y,
                                   float z);
NQ_API int Change_Tool_Frame(int sock, const char* tool_name, bool block);
NQ_API int Change_Tool_Frame_Block(int sock, const char* tool_name);
NQ_API int Change_Tool_Frame_NonBlock(int sock, const char* tool_name);
NQ_API int Delete_Tool_Frame(int sock, const char* tool_name, bool block);
NQ_API int Delete_Tool_Frame_Block(int sock, const char* tool_name);
NQ_API int Delete_Tool_Frame_NonBlock(int sock, const char* tool_name);
NQ_API int Set_Payload_Block(int sock, int payload, float x, float y, float z);
NQ_API int Set_Payload_NonBlock(int sock, int payload, float x, float y, float z);
NQ_API int Set_None_Payload_Block(int sock);
NQ_API int Set_None_Payload_NonBlock(int sock);
NQ_API int Auto_Set_Work_Frame(int sock, const char* frame_name, unsigned char point_num, bool block);
NQ_API int Auto_Set_Work_Frame_Block(int sock, const char* frame_name, unsigned char point_num);
NQ_API int Auto_Set_Work_Frame_NonBlock(int sock, const char* frame_name, unsigned char point_num);
NQ_API int Manual_Set_Work_Frame(int sock, const char* frame_name, Pose frame_pose, bool block);
NQ_API int Manual_Set_Work_Frame_Block(int sock, const char* frame_name, Pose frame_pose);
NQ_API int Manual_Set_Work_Frame_NonBlock(int sock, const char* frame_name, Pose frame_pose);
NQ_API int Update_Work_Frame(int sock, const char* frame_name, Pose frame_pose);
NQ_API int Update_Work_Frame_Block(int sock, const char* frame_name, Pose frame_pose);
NQ_API int Change_Work_Frame(int sock, const char* frame_name, bool block);
NQ_API int Change_Work_Frame_Block(int sock, const char* frame_name);
NQ_API int Change_Work_Frame_NonBlock(int sock, const char* frame_name);
NQ_API int Delete_Work_Frame(int sock, const char* frame_name, bool block);
NQ_API int Delete_Work_Frame_Block(int sock, const char* frame_name);
NQ_API int Delete_Work_Frame_NonBlock(int sock, const char* frame_name);
NQ_API int Get_Current_Tool_Frame(int sock, FRAME* frame);
NQ_API int Get_Current_Tool_Frame_Block(int sock, FRAME* frame);
NQ_API int Get_Given_Tool_Frame(int sock, const char* tool_name, FRAME* frame);
NQ_API int Get_Given_Tool_Frame_Block(int sock, const char* tool_name, FRAME* frame);
// names holds 10 entries; a longer list fills them and gives 10.
NQ_API int Get_All_Tool_Frame(int sock, FRAME_NAME* names, int* count);
NQ_API int Get_All_Tool_Frame_Block(int sock, FRAME_NAME* names, int* count);
NQ_API int Get_Current_Work_Frame(int sock, FRAME* frame);
NQ_API int Get_Current_Work_Frame_Block(int sock, FRAME* frame);
// frame_name (11 bytes at least) is rewritten with the name of the reply.
NQ_API int Get_Given_Work_Frame(int sock, char* frame_name, Pose* pose);
NQ_API int Get_Given_Work_Frame_Block(int sock, char* frame_name, Pose* pose);
// names holds 10 entries; a longer list fills them and gives 10.
NQ_API int Get_All_Work_Frame(int sock, FRAME_NAME* names, int* count);
NQ_API int Get_All_Work_Frame_Blcok(int sock, FRAME_NAME* names, int* count);

// Controller system commands. Version texts: buffers of 50 bytes
// (NQ_HARDWARE_VERSION_BYTES for the hardware version), always terminated.
NQ_API int Get_Controller_State(int sock, float* voltage, float* current, float* temperature, uint16_t* err_flag);
NQ_API int Get_Controller_State_Block(int sock, float* voltage, float* current, float* temperature, uint16_t* err_flag);
NQ_API int Set_Arm_Power(int sock, bool power, bool block);
NQ_API int Set_Arm_Power_Block(int sock, bool power);
NQ_API int Set_Arm_Power_NonBlock(int sock, bool power);
NQ_API int Get_Arm_Power_State(int sock, int* power_state);
NQ_API int Get_Arm_Power_State_Block(int sock, int* power_state);
NQ_API int Clear_System_Err(int sock, bool block);
NQ_API int Clear_System_Err_Block(int sock);
NQ_API int Clear_System_Err_NonBlock(int sock);
NQ_API int Get_Arm_Hardware_Version(int sock, char* version);
NQ_API int Get_Arm_Hardware_Version_Block(int sock, char* version);
NQ_API int Get_Arm_Software_Version(int sock, char* plan_version, char* ctrl_version, char* kernal1, char* kernal2,
                                    char* product_version);
NQ_API int Get_Arm_Software_Version_Block(int sock, char* plan_version, char* ctrl_version, char* kernal1,
                                          char* kernal2, char* product_version);
NQ_API int Get_Log_File(int sock, bool block);
NQ_API int Get_Log_File_Block(int sock);
NQ_API int Get_Log_File_NonBlock(int sock);
NQ_API int Get_System_Runtime(int sock, int* day, int* hour, int* min, int* sec);
NQ_API int Get_System_Runtime_Block(int sock, int* day, int* hour, int* min, int* sec);
NQ_API int Clear_System_Runtime(int sock, bool block);
NQ_API int Clear_System_Runtime_Block(int sock);
NQ_API int Clear_System_Runtime_NonBlock(int sock);
NQ_API int Get_Joint_Odom(int sock, float* odom);
NQ_API int Get_Joint_Odom_Block(int sock, float* odom);
NQ_API int Clear_Joint_Odom(int sock, bool block);
NQ_API int Clear_Joint_Odom_Block(int sock);
NQ_API int Clear_Joint_Odom_NonBlock(int sock);
NQ_API int Get_Arm_Software_Info(int sock, ArmSoftwareInfo* info);
NQ_API int Get_Arm_Software_Info_Block(int sock, ArmSoftwareInfo* info);

#endif  // NQ_COMMANDS_H
