// The reply-slot arrays, zero at load, and the list of all of them.
#include "link/reply_slot.h"

Reply_Slot Add_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Add_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Arm_State> Arm_Current_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Auto_Fix_Joint_Over_Soft_Limit_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Auto_Set_Fz_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Auto_Set_Joint_Limit_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Auto_Set_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Auto_Set_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Change_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Change_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Clear_All_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Clear_Current_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Clear_Force_Data_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Clear_Fz_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Clear_Joint_Odom_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Clear_System_Err_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Clear_System_Runtime_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Close_Modbustcp_Mode_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Continue_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<FRAME> Current_Tool_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<FRAME> Current_Work_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Delete_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Delete_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Delete_Program_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Delete_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Delete_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Drag_Trajectory_Origin_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Expand_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<ExpandConfig> Expand_Get_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Expand_State> Expand_Get_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Expand_Get_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Expand_Set_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<uint8_t> Get_AI_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<uint8_t> Get_AO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Frame_Names> Get_All_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Frame_Names> Get_All_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Current_Trajectory> Get_Arm_Current_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Arm_Init_Pose_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<float> Get_Arm_Max_Angular_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<float> Get_Arm_Max_Angular_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<float> Get_Arm_Max_Line_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<float> Get_Arm_Max_Line_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Arm_Plan_Num_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Arm_Power_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Arm_Run_Mode_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<ArmSoftwareInfo> Get_Arm_Software_Info_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Software_Version> Get_Arm_Software_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Collision_Stage_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_RS485_Mode> Get_Controller_RS485_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Controller_State> Get_Controller_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<uint8_t> Get_Controller_Voltage_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_DH_Data> Get_DH_Data_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_IO_State> Get_DIO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<uint8_t> Get_DI_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<uint8_t> Get_DO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Default_Run_Program_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Drag_Teach_Sensitivity_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<ElectronicFenceConfig> Get_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Fence_Enable> Get_Electronic_Fence_Enable_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Fence_List> Get_Electronic_Fence_List_Info_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Fence_Names> Get_Electronic_Fence_List_Name_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Fz> Get_FZ_Data_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Force_Data> Get_Force_Data_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Drag_Threshold> Get_Force_Drag_Threshold_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<WaypointsList> Get_Global_Waypoint_List_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<GripperState> Get_Gripper_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_High_Ethernet> Get_High_Ethernet_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_IO_Values> Get_IO_Output_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_IO_Values> Get_IO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_IO_Mode_State> Get_IO_State_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Install_Pose> Get_Install_Pose_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<JOINT_STATE> Get_Joint_All_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Current_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Degree_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Drive_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Bytes> Get_Joint_En_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Joint_Err_Flag> Get_Joint_Err_Flag_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Joint_Odom> Get_Joint_Odom_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Ints> Get_Joint_Software_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Temperature_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Get_Joint_Voltage_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Lift_State> Get_Lift_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Program_Run_State> Get_Program_Run_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<ProgramTrajectoryData> Get_Program_Trajectory_List_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Read_Coils_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Read_Holding_Registers_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Read_Input_Registers_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Read_Input_Status_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Coil_Values> Get_Read_Multiple_Coils_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Realtime_Push_Config> Get_Realtime_Push_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Self_Collision_Enable_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_System_Runtime> Get_System_Runtime_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Teach_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<ToolEnvelopeList> Get_Tool_Envelope_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Tool_Hardware_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Tool_IO_State> Get_Tool_IO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_RS485_Mode> Get_Tool_RS485_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Tool_SoftWare_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<uint8_t> Get_Tool_Voltage_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<ElectronicFenceConfig> Get_Virtual_Wall_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Fence_Enable> Get_Virtual_Wall_Enable_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Get_Voltage_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<WiFi_Info> Get_Wifi_Net_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Wired_Net> Get_Wired_Net_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<ElectronicFenceConfig> Given_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Waypoint> Given_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<FRAME> Given_Tool_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Named_Pose> Given_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Init_Force_Drag_Threshold_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Joint_Floats> Joint_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Joint_Teach_Cmd_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Manual_Set_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Manual_Set_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Plan_Feedback> Move_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Move_Receive_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Ort_Teach_Cmd_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Pause_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Pos_Teach_Cmd_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Register_Values> Read_Multiple_Holding_Registers_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<Slot_Register_Values> Read_Multiple_intput_Registers_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Run_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Run_Finish_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Run_Project_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Run_Update_Software_Project_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Save_Device_Info_All_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Save_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot_Of<int> Send_Project_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_AO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_ARM_Dynamic_Parm_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Continue_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Init_Pose_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Max_Angular_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Max_Angular_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Max_Line_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Max_Line_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Pause_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Power_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Run_Mode_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Servo_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Slow_Stop_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Stop_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Arm_Tip_Init_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Collision_Stage_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Controller_IP_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Controller_ResetIP_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Controller_Voltage_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_DH_Data_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_DO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Default_Run_Program_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Drag_Teach_Sensitivity_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Electronic_Fence_Enable_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Force_Drag_Threshold_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Force_Postion_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Force_Sensor_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Gripper_Release_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Gripper_Route_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Hand_Angle_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Hand_Follow_Angle_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Hand_Follow_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Hand_Force_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Hand_Posture_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Hand_Seq_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Hand_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_High_Ethernet_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_High_Speed_Eth_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_IO_Mode_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_IO_Mode_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_IO_State_NC_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Install_Pose_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Clear_Err_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Drive_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Drive_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Drive_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Drive_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_En_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Max_Acc_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Max_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Max_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Min_Pos_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Zero_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Joint_Zero_OffSet_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Lift_Height_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Lift_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Modbus_Mode_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Modbustcp_Mode_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_NetIP_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Net_Default_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_None_Payload_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Online_Start_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Payload_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Plan_Speed_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Popup_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Program_ID_Start_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Realtime_Push_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Sale_Version_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Self_Collision_Enable_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Teach_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Tool_DO_State_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Tool_Envelope_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Tool_IO_Mode_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Tool_Voltage_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Virtual_Wall_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Virtual_Wall_Enable_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Set_Voltage_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Start_Drag_Teach_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Start_Force_Position_Move_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Start_Multi_Drag_Teach_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Stop_Drag_Teach_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Stop_Drag_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Stop_Force_Position_Move_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Stop_Force_Postion_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Stop_Modbus_Mode_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Stop_Set_Force_Sensor_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Teach_Stop_Cmd_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Update_Electronic_Fence_Config_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Update_Global_Waypoint_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Update_Program_Trajectory_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Update_Tool_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Update_Work_Frame_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Write_Coils_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Write_Registers_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Write_Single_Coil_Cmd[NQ_MAX_CONNECTIONS];
Reply_Slot Write_Single_Registers_Cmd[NQ_MAX_CONNECTIONS];

namespace nq::slot {
namespace {

const Array all_slots[] = {
    array_of(Add_Electronic_Fence_Config_Cmd),
    array_of(Add_Global_Waypoint_Cmd),
    array_of(Arm_Current_State_Cmd),
    array_of(Auto_Fix_Joint_Over_Soft_Limit_Cmd),
    array_of(Auto_Set_Fz_Cmd),
    array_of(Auto_Set_Joint_Limit_Cmd),
    array_of(Auto_Set_Tool_Frame_Cmd),
    array_of(Auto_Set_Work_Frame_Cmd),
    array_of(Change_Tool_Frame_Cmd),
    array_of(Change_Work_Frame_Cmd),
    array_of(Clear_All_Trajectory_Cmd),
    array_of(Clear_Current_Trajectory_Cmd),
    array_of(Clear_Force_Data_Cmd),
    array_of(Clear_Fz_Cmd),
    array_of(Clear_Joint_Odom_Cmd),
    array_of(Clear_System_Err_Cmd),
    array_of(Clear_System_Runtime_Cmd),
    array_of(Close_Modbustcp_Mode_Cmd),
    array_of(Continue_Drag_Trajectory_Cmd),
    array_of(Current_Tool_Cmd),
    array_of(Current_Work_Cmd),
    array_of(Delete_Electronic_Fence_Config_Cmd),
    array_of(Delete_Global_Waypoint_Cmd),
    array_of(Delete_Program_Trajectory_Cmd),
    array_of(Delete_Tool_Frame_Cmd),
    array_of(Delete_Work_Frame_Cmd),
    array_of(Drag_Trajectory_Origin_Cmd),
    array_of(Expand_Config_Cmd),
    array_of(Expand_Get_Config_Cmd),
    array_of(Expand_Get_State_Cmd),
    array_of(Expand_Get_Version_Cmd),
    array_of(Expand_Set_Version_Cmd),
    array_of(Get_AI_State_Cmd),
    array_of(Get_AO_State_Cmd),
    array_of(Get_All_Tool_Frame_Cmd),
    array_of(Get_All_Work_Frame_Cmd),
    array_of(Get_Arm_Current_Trajectory_Cmd),
    array_of(Get_Arm_Init_Pose_Cmd),
    array_of(Get_Arm_Max_Angular_Acc_Cmd),
    array_of(Get_Arm_Max_Angular_Speed_Cmd),
    array_of(Get_Arm_Max_Line_Acc_Cmd),
    array_of(Get_Arm_Max_Line_Speed_Cmd),
    array_of(Get_Arm_Plan_Num_Cmd),
    array_of(Get_Arm_Power_State_Cmd),
    array_of(Get_Arm_Run_Mode_NC_Cmd),
    array_of(Get_Arm_Software_Info_Cmd),
    array_of(Get_Arm_Software_Version_Cmd),
    array_of(Get_Collision_Stage_Cmd),
    array_of(Get_Controller_RS485_Cmd),
    array_of(Get_Controller_State_Cmd),
    array_of(Get_Controller_Voltage_NC_Cmd),
    array_of(Get_DH_Data_Cmd),
    array_of(Get_DIO_State_Cmd),
    array_of(Get_DI_State_Cmd),
    array_of(Get_DO_State_Cmd),
    array_of(Get_Default_Run_Program_Cmd),
    array_of(Get_Drag_Teach_Sensitivity_Cmd),
    array_of(Get_Electronic_Fence_Config_Cmd),
    array_of(Get_Electronic_Fence_Enable_Cmd),
    array_of(Get_Electronic_Fence_List_Info_Cmd),
    array_of(Get_Electronic_Fence_List_Name_Cmd),
    array_of(Get_FZ_Data_Cmd),
    array_of(Get_Force_Data_Cmd),
    array_of(Get_Force_Drag_Threshold_Cmd),
    array_of(Get_Global_Waypoint_List_Cmd),
    array_of(Get_Gripper_State_Cmd),
    array_of(Get_High_Ethernet_Cmd),
    array_of(Get_IO_Output_State_Cmd),
    array_of(Get_IO_State_Cmd),
    array_of(Get_IO_State_NC_Cmd),
    array_of(Get_Install_Pose_Cmd),
    array_of(Get_Joint_All_State_Cmd),
    array_of(Get_Joint_Current_Cmd),
    array_of(Get_Joint_Degree_Cmd),
    array_of(Get_Joint_Drive_Max_Acc_Cmd),
    array_of(Get_Joint_Drive_Max_Pos_Cmd),
    array_of(Get_Joint_Drive_Max_Speed_Cmd),
    array_of(Get_Joint_Drive_Min_Pos_Cmd),
    array_of(Get_Joint_En_State_Cmd),
    array_of(Get_Joint_Err_Flag_Cmd),
    array_of(Get_Joint_Max_Acc_Cmd),
    array_of(Get_Joint_Max_Pos_Cmd),
    array_of(Get_Joint_Min_Pos_Cmd),
    array_of(Get_Joint_Odom_Cmd),
    array_of(Get_Joint_Software_Version_Cmd),
    array_of(Get_Joint_Temperature_Cmd),
    array_of(Get_Joint_Voltage_Cmd),
    array_of(Get_Lift_State_Cmd),
    array_of(Get_Program_Run_State_Cmd),
    array_of(Get_Program_Trajectory_List_Cmd),
    array_of(Get_Read_Coils_Cmd),
    array_of(Get_Read_Holding_Registers_Cmd),
    array_of(Get_Read_Input_Registers_Cmd),
    array_of(Get_Read_Input_Status_Cmd),
    array_of(Get_Read_Multiple_Coils_Cmd),
    array_of(Get_Realtime_Push_Cmd),
    array_of(Get_Self_Collision_Enable_Cmd),
    array_of(Get_System_Runtime_Cmd),
    array_of(Get_Teach_Frame_Cmd),
    array_of(Get_Tool_Envelope_Cmd),
    array_of(Get_Tool_Hardware_Version_Cmd),
    array_of(Get_Tool_IO_State_Cmd),
    array_of(Get_Tool_RS485_Cmd),
    array_of(Get_Tool_SoftWare_Version_Cmd),
    array_of(Get_Tool_Voltage_Cmd),
    array_of(Get_Virtual_Wall_Config_Cmd),
    array_of(Get_Virtual_Wall_Enable_Cmd),
    array_of(Get_Voltage_Cmd),
    array_of(Get_Wifi_Net_Cmd),
    array_of(Get_Wired_Net_Cmd),
    array_of(Given_Electronic_Fence_Config_Cmd),
    array_of(Given_Global_Waypoint_Cmd),
    array_of(Given_Tool_Cmd),
    array_of(Given_Work_Frame_Cmd),
    array_of(Init_Force_Drag_Threshold_Cmd),
    array_of(Joint_Max_Speed_Cmd),
    array_of(Joint_Teach_Cmd_Cmd),
    array_of(Manual_Set_Tool_Frame_Cmd),
    array_of(Manual_Set_Work_Frame_Cmd),
    array_of(Move_Cmd),
    array_of(Move_Receive_Cmd),
    array_of(Ort_Teach_Cmd_Cmd),
    array_of(Pause_Drag_Trajectory_Cmd),
    array_of(Pos_Teach_Cmd_Cmd),
    array_of(Read_Multiple_Holding_Registers_Cmd),
    array_of(Read_Multiple_intput_Registers_Cmd),
    array_of(Run_Drag_Trajectory_Cmd),
    array_of(Run_Finish_Cmd),
    array_of(Run_Project_Cmd),
    array_of(Run_Update_Software_Project_Cmd),
    array_of(Save_Device_Info_All_Cmd),
    array_of(Save_Trajectory_Cmd),
    array_of(Send_Project_Cmd),
    array_of(Set_AO_State_Cmd),
    array_of(Set_ARM_Dynamic_Parm_Cmd),
    array_of(Set_Arm_Continue_Cmd),
    array_of(Set_Arm_Init_Pose_Cmd),
    array_of(Set_Arm_Max_Angular_Acc_Cmd),
    array_of(Set_Arm_Max_Angular_Speed_Cmd),
    array_of(Set_Arm_Max_Line_Acc_Cmd),
    array_of(Set_Arm_Max_Line_Speed_Cmd),
    array_of(Set_Arm_Pause_Cmd),
    array_of(Set_Arm_Power_Cmd),
    array_of(Set_Arm_Run_Mode_NC_Cmd),
    array_of(Set_Arm_Servo_State_Cmd),
    array_of(Set_Arm_Slow_Stop_Cmd),
    array_of(Set_Arm_Stop_Cmd),
    array_of(Set_Arm_Tip_Init_Cmd),
    array_of(Set_Collision_Stage_Cmd),
    array_of(Set_Controller_IP_NC_Cmd),
    array_of(Set_Controller_ResetIP_NC_Cmd),
    array_of(Set_Controller_Voltage_NC_Cmd),
    array_of(Set_DH_Data_Cmd),
    array_of(Set_DO_State_Cmd),
    array_of(Set_Default_Run_Program_Cmd),
    array_of(Set_Drag_Teach_Sensitivity_Cmd),
    array_of(Set_Electronic_Fence_Config_Cmd),
    array_of(Set_Electronic_Fence_Enable_Cmd),
    array_of(Set_Force_Drag_Threshold_Cmd),
    array_of(Set_Force_Postion_Cmd),
    array_of(Set_Force_Sensor_Cmd),
    array_of(Set_Gripper_Release_Cmd),
    array_of(Set_Gripper_Route_Cmd),
    array_of(Set_Hand_Angle_Cmd),
    array_of(Set_Hand_Follow_Angle_Cmd),
    array_of(Set_Hand_Follow_Pos_Cmd),
    array_of(Set_Hand_Force_Cmd),
    array_of(Set_Hand_Posture_Cmd),
    array_of(Set_Hand_Seq_Cmd),
    array_of(Set_Hand_Speed_Cmd),
    array_of(Set_High_Ethernet_Cmd),
    array_of(Set_High_Speed_Eth_Cmd),
    array_of(Set_IO_Mode_Cmd),
    array_of(Set_IO_Mode_NC_Cmd),
    array_of(Set_IO_State_NC_Cmd),
    array_of(Set_Install_Pose_Cmd),
    array_of(Set_Joint_Clear_Err_Cmd),
    array_of(Set_Joint_Drive_Max_Acc_Cmd),
    array_of(Set_Joint_Drive_Max_Pos_Cmd),
    array_of(Set_Joint_Drive_Max_Speed_Cmd),
    array_of(Set_Joint_Drive_Min_Pos_Cmd),
    array_of(Set_Joint_En_State_Cmd),
    array_of(Set_Joint_Max_Acc_Cmd),
    array_of(Set_Joint_Max_Pos_Cmd),
    array_of(Set_Joint_Max_Speed_Cmd),
    array_of(Set_Joint_Min_Pos_Cmd),
    array_of(Set_Joint_Zero_Cmd),
    array_of(Set_Joint_Zero_OffSet_Cmd),
    array_of(Set_Lift_Height_Cmd),
    array_of(Set_Lift_Version_Cmd),
    array_of(Set_Modbus_Mode_Cmd),
    array_of(Set_Modbustcp_Mode_Cmd),
    array_of(Set_NetIP_Cmd),
    array_of(Set_Net_Default_Cmd),
    array_of(Set_None_Payload_Cmd),
    array_of(Set_Online_Start_Cmd),
    array_of(Set_Payload_Cmd),
    array_of(Set_Plan_Speed_Cmd),
    array_of(Set_Popup_Cmd),
    array_of(Set_Program_ID_Start_Cmd),
    array_of(Set_Realtime_Push_Cmd),
    array_of(Set_Sale_Version_Cmd),
    array_of(Set_Self_Collision_Enable_Cmd),
    array_of(Set_Teach_Frame_Cmd),
    array_of(Set_Tool_DO_State_Cmd),
    array_of(Set_Tool_Envelope_Cmd),
    array_of(Set_Tool_IO_Mode_Cmd),
    array_of(Set_Tool_Voltage_Cmd),
    array_of(Set_Virtual_Wall_Config_Cmd),
    array_of(Set_Virtual_Wall_Enable_Cmd),
    array_of(Set_Voltage_Cmd),
    array_of(Start_Drag_Teach_Cmd),
    array_of(Start_Force_Position_Move_Cmd),
    array_of(Start_Multi_Drag_Teach_Cmd),
    array_of(Stop_Drag_Teach_Cmd),
    array_of(Stop_Drag_Trajectory_Cmd),
    array_of(Stop_Force_Position_Move_Cmd),
    array_of(Stop_Force_Postion_Cmd),
    array_of(Stop_Modbus_Mode_Cmd),
    array_of(Stop_Set_Force_Sensor_Cmd),
    array_of(Teach_Stop_Cmd_Cmd),
    array_of(Update_Electronic_Fence_Config_Cmd),
    array_of(Update_Global_Waypoint_Cmd),
    array_of(Update_Program_Trajectory_Cmd),
    array_of(Update_Tool_Frame_Cmd),
    array_of(Update_Work_Frame_Cmd),
    array_of(Write_Coils_Cmd),
    array_of(Write_Registers_Cmd),
    array_of(Write_Single_Coil_Cmd),
    array_of(Write_Single_Registers_Cmd),
};

}  // namespace

void reset_connection(int index) {
    for (const Array& a : all_slots) reset(a, index);
}

}  // namespace nq::slot
