// Reply slots: the hand-over points between the receive thread and the callers
// that wait for a controller's answer. Every reply kind has an exported array of
// one record per connection, indexed by the connection's table index.
//
// A record is {mark, result, payload, guard}:
// - mark counts replies not yet taken (set to 1 or incremented, per reply kind).
//   It is only ever accessed atomically: the receive side publishes with release
//   order after storing result and payload, takers read it with acquire order.
// - result is the parser's status, payload the parser's outputs in the order of
//   its output parameters.
// - guard is held (1) while one thread stores or copies result and payload, so a
//   reader never sees half of one reply and half of the next.
// Never touch these fields by hand: use the accessors in link/reply_slot.h.
#ifndef NQ_REPLY_SLOTS_H
#define NQ_REPLY_SLOTS_H

#include <stdint.h>

#include "nq_link.h"
#include "nq_parsers_struct.h"
#include "nq_types.h"

// Acknowledgement replies: status only.
struct Reply_Slot {
    int mark;
    int result;
    int guard;
};

// Replies that carry values.
template <typename Payload>
struct Reply_Slot_Of {
    int mark;
    int result;
    Payload payload;
    int guard;
};

// Payloads of the value-carrying reply kinds, in the order of the parser's outputs.
typedef float Joint_Floats[7];
typedef uint8_t Joint_Bytes[7];
typedef int Joint_Ints[7];

struct Slot_Joint_Err_Flag {
    uint16_t err_flag[7];
    uint16_t brake_state[7];
};
struct Slot_DH_Data {
    float d[5];
};
struct Slot_Named_Pose {
    char frame_name[12];
    Pose pose;
};
// Room for one name more than a list keeps; the count never exceeds the list.
struct Slot_Frame_Names {
    FRAME_NAME names[NQ_NAME_LIST_CAPACITY + 1];
    int count;
};
struct Slot_Fence_Names {
    ElectronicFenceNames names[NQ_NAME_LIST_CAPACITY + 1];
    int count;
};
struct Slot_Arm_State {
    float joint[7];
    Pose pose;
    uint16_t err[NQ_ERROR_CODE_CAPACITY];
    uint8_t err_count;
};
struct Slot_Plan_Feedback {
    int device;
    int trajectory_connect;  // -1 when the notice has none
};
struct Slot_Current_Trajectory {
    int mode;  // ARM_CTRL_MODES
    float values[7];
};
struct Slot_Controller_State {
    float voltage;
    float current;
    float temperature;
    int16_t err_flag;
};
struct Slot_Software_Version {
    char plan[50];
    char ctrl[50];
    char kernel1[50];
    char kernel2[50];
    char product[52];
};
struct Slot_System_Runtime {
    char state[20];  // never written by the parser
    int day;
    int hour;
    int min;
    int sec;
};
struct Slot_Joint_Odom {
    char state[20];  // never written by the parser
    float odom[7];
};
struct Slot_IO_Values {
    int digital[4];
    float analog[4];
};
struct Slot_IO_State {
    uint8_t io_state;
    uint8_t io_mode;
    uint8_t speed;
    uint8_t spare;
};
struct Slot_IO_Mode_State {
    int io_mode;
    int io_state;
};
struct Slot_Tool_IO_State {
    float modes[2];
    float states[2];
};
struct Slot_Force_Data {
    float force_data[6];
    float zero_force_data[6];
    float work_zero_force_data[6];
    float tool_zero_force_data[6];
};
struct Slot_Fz {
    float Fz;
    float zero_Fz;
    float work_zero_Fz;
    float tool_zero_Fz;
};
struct Slot_Lift_State {
    int height;
    int current;
    int err_flag;
    int mode;
};
struct Slot_Install_Pose {
    float x;
    float y;
    float z;
};
struct Slot_Drag_Threshold {
    float force;
    float torque;
};
struct Slot_High_Ethernet {
    char ip[20];
    char mask[20];
    char gateway[20];
    char mac[20];
};
struct Slot_Wired_Net {
    char ip[20];
    char mask[20];
    char mac[20];
};
struct Slot_Register_Values {
    int values[16];
    int count;
};
struct Slot_Coil_Values {
    int values[15];
    int count;
};
struct Slot_Expand_State {
    int pos;
    int err_flag;
    int current;
    int mode;
};
struct Slot_RS485_Mode {
    int mode;
    int baudrate;
    int modbus_timeout;
};
struct Slot_Program_Run_State {
    int run_state;
    int id;
    int plan_num;
    int loop_num[NQ_PROGRAM_LOOP_CAPACITY];
    int loop_cont[NQ_PROGRAM_LOOP_CAPACITY];
    int loop_count;
    int plan_speed;
    int step_mode;
    int edit_id;
};
struct Slot_Fence_Enable {
    uint8_t enable_state;
    int in_out_side;
    int effective_region;
};
struct Slot_Fence_List {
    ElectronicFenceConfig list[NQ_FENCE_LIST_CAPACITY];
    int count;
};

NQ_API Reply_Slot Add_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Add_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Arm_State> Arm_Current_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Auto_Fix_Joint_Over_Soft_Limit_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Auto_Set_Fz_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Auto_Set_Joint_Limit_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Auto_Set_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Auto_Set_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Change_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Change_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Clear_All_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Clear_Current_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Clear_Force_Data_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Clear_Fz_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Clear_Joint_Odom_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Clear_System_Err_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Clear_System_Runtime_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Close_Modbustcp_Mode_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Continue_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<FRAME> Current_Tool_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<FRAME> Current_Work_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Delete_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Delete_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Delete_Program_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Delete_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Delete_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Drag_Trajectory_Origin_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Expand_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<ExpandConfig> Expand_Get_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Expand_State> Expand_Get_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Expand_Get_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Expand_Set_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<uint8_t> Get_AI_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<uint8_t> Get_AO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Frame_Names> Get_All_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Frame_Names> Get_All_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Current_Trajectory> Get_Arm_Current_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Arm_Init_Pose_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<float> Get_Arm_Max_Angular_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<float> Get_Arm_Max_Angular_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<float> Get_Arm_Max_Line_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<float> Get_Arm_Max_Line_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Arm_Plan_Num_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Arm_Power_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Arm_Run_Mode_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<ArmSoftwareInfo> Get_Arm_Software_Info_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Software_Version> Get_Arm_Software_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Collision_Stage_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_RS485_Mode> Get_Controller_RS485_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Controller_State> Get_Controller_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<uint8_t> Get_Controller_Voltage_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_DH_Data> Get_DH_Data_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_IO_State> Get_DIO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<uint8_t> Get_DI_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<uint8_t> Get_DO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Default_Run_Program_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Drag_Teach_Sensitivity_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<ElectronicFenceConfig> Get_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Fence_Enable> Get_Electronic_Fence_Enable_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Fence_List> Get_Electronic_Fence_List_Info_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Fence_Names> Get_Electronic_Fence_List_Name_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Fz> Get_FZ_Data_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Force_Data> Get_Force_Data_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Drag_Threshold> Get_Force_Drag_Threshold_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<WaypointsList> Get_Global_Waypoint_List_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<GripperState> Get_Gripper_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_High_Ethernet> Get_High_Ethernet_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_IO_Values> Get_IO_Output_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_IO_Values> Get_IO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_IO_Mode_State> Get_IO_State_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Install_Pose> Get_Install_Pose_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<JOINT_STATE> Get_Joint_All_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Current_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Degree_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Bytes> Get_Joint_En_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Joint_Err_Flag> Get_Joint_Err_Flag_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Joint_Odom> Get_Joint_Odom_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Ints> Get_Joint_Software_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Temperature_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Get_Joint_Voltage_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Lift_State> Get_Lift_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Program_Run_State> Get_Program_Run_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<ProgramTrajectoryData> Get_Program_Trajectory_List_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Read_Coils_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Read_Holding_Registers_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Read_Input_Registers_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Read_Input_Status_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Coil_Values> Get_Read_Multiple_Coils_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Realtime_Push_Config> Get_Realtime_Push_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Self_Collision_Enable_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_System_Runtime> Get_System_Runtime_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Teach_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<ToolEnvelopeList> Get_Tool_Envelope_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Tool_Hardware_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Tool_IO_State> Get_Tool_IO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_RS485_Mode> Get_Tool_RS485_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Tool_SoftWare_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<uint8_t> Get_Tool_Voltage_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<ElectronicFenceConfig> Get_Virtual_Wall_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Fence_Enable> Get_Virtual_Wall_Enable_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Get_Voltage_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<WiFi_Info> Get_Wifi_Net_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Wired_Net> Get_Wired_Net_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<ElectronicFenceConfig> Given_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Waypoint> Given_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<FRAME> Given_Tool_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Named_Pose> Given_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Init_Force_Drag_Threshold_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Joint_Floats> Joint_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Joint_Teach_Cmd_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Manual_Set_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Manual_Set_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Plan_Feedback> Move_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Move_Receive_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Ort_Teach_Cmd_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Pause_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Pos_Teach_Cmd_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Register_Values> Read_Multiple_Holding_Registers_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<Slot_Register_Values> Read_Multiple_intput_Registers_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Run_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Run_Finish_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Run_Project_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Run_Update_Software_Project_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Save_Device_Info_All_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Save_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot_Of<int> Send_Project_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_AO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_ARM_Dynamic_Parm_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Continue_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Init_Pose_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Max_Angular_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Max_Angular_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Max_Line_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Max_Line_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Pause_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Power_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Run_Mode_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Servo_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Slow_Stop_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Stop_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Arm_Tip_Init_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Collision_Stage_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Controller_IP_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Controller_ResetIP_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Controller_Voltage_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_DH_Data_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_DO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Default_Run_Program_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Drag_Teach_Sensitivity_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Electronic_Fence_Enable_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Force_Drag_Threshold_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Force_Postion_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Force_Sensor_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Gripper_Release_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Gripper_Route_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Hand_Angle_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Hand_Follow_Angle_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Hand_Follow_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Hand_Force_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Hand_Posture_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Hand_Seq_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Hand_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_High_Ethernet_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_High_Speed_Eth_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_IO_Mode_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_IO_Mode_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_IO_State_NC_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Install_Pose_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Clear_Err_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Drive_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Drive_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Drive_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Drive_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_En_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Zero_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Joint_Zero_OffSet_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Lift_Height_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Lift_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Modbus_Mode_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Modbustcp_Mode_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_NetIP_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Net_Default_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_None_Payload_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Online_Start_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Payload_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Plan_Speed_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Popup_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Program_ID_Start_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Realtime_Push_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Sale_Version_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Self_Collision_Enable_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Teach_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Tool_DO_State_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Tool_Envelope_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Tool_IO_Mode_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Tool_Voltage_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Virtual_Wall_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Virtual_Wall_Enable_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Set_Voltage_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Start_Drag_Teach_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Start_Force_Position_Move_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Start_Multi_Drag_Teach_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Stop_Drag_Teach_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Stop_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Stop_Force_Position_Move_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Stop_Force_Postion_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Stop_Modbus_Mode_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Stop_Set_Force_Sensor_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Teach_Stop_Cmd_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Update_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Update_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Update_Program_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Update_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Update_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Write_Coils_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Write_Registers_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Write_Single_Coil_Cmd[NQ_MAX_CONNECTIONS];
NQ_API Reply_Slot Write_Single_Registers_Cmd[NQ_MAX_CONNECTIONS];

#endif
