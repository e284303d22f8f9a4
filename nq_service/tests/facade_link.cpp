// Links against the shared library and takes the address of every facade
// method, each with its exact signature: a method that is missing, hidden or
// declared differently fails the build of this program.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "NQ_Service.h"

namespace {

// The bytes of a method pointer, folded; reading them keeps every reference.
template <class M>
std::size_t method(M m) {
    // The buffer takes its size from the pointer because a pointer to member function is not a
    // plain address. Under the Itanium C++ ABI, which Linux compilers follow, it is a pair of a
    // function word and an adjustment of this, 16 bytes in a 64-bit build. Standard C++ offers no
    // cast from it to void* or to an integer, so its bytes are the way to get at its value. An
    // array sized for an ordinary pointer would be too small for the copy below.
    unsigned char bytes[sizeof m];
    // The method is not called here; only the representation of the pointer is copied. memcpy is
    // allowed for this because a pointer to member is a scalar and therefore trivially copyable,
    // and unsigned char may hold any byte value. The signature was already settled where the
    // argument was converted to M, so this step has nothing to verify and cannot fail at run time.
    std::memcpy(bytes, &m, sizeof m);
    // Starting from 0 makes the first byte the first value of h. Leading zero bytes leave h at 0,
    // which is harmless, as the fold is neither a key nor compared with anything.
    std::size_t h = 0;
    // Each byte enters the result in order: the bytes 1, 2 give 1 and then 1 * 131 + 2 = 133,
    // while 2, 1 give 263. Over a whole pointer the product outgrows size_t, which is well defined
    // for an unsigned type and simply wraps. Since b is unsigned char, a byte of 0x80 or more adds
    // a positive number, whatever the sign of char on the platform.
    for (unsigned char b : bytes) h = h * 131 + b;
    // The value may contain an address, so it can change from one build to the next and, where
    // libraries are loaded at varying places, from one run to the next. It must not be compared
    // with a stored number.
    return h;
}

// M is written out in every entry instead of being deduced. That picks one function out of an
// overload set, such as the raw pointer and the std::shared_ptr form of Service_Get_Realtime_Push,
// and it makes the compiler reject a different return type, parameter type or constness of the
// method. Written as a plain method(&NQ_Service::...), an entry would accept whatever signature
// the header has, and would not compile for an overloaded name. A new method needs an entry of its
// own, and so does each new overload; the order is free, and the array takes its length from the
// list.
const std::size_t kMethods[] = {
    method<int (NQ_Service::*)(int, NQ_Callback)>(&NQ_Service::Service_NQ_API_Init),
    method<int (NQ_Service::*)()>(&NQ_Service::Service_NQ_API_UnInit),
    method<const char* (NQ_Service::*)()>(&NQ_Service::Service_API_Version),
    method<const char* (NQ_Service::*)()>(&NQ_Service::Service_Algo_Version),
    method<int (NQ_Service::*)(const char*, int, int)>(&NQ_Service::Service_Arm_Socket_Start),
    method<void (NQ_Service::*)(int)>(&NQ_Service::Service_Arm_Socket_Close),
    method<int (NQ_Service::*)(int)>(&NQ_Service::Service_Arm_Socket_State),
    method<int (NQ_Service::*)(int, const float*, uint8_t, uint8_t, int, bool)>(&NQ_Service::Service_Movej_Cmd),
    method<int (NQ_Service::*)(int, int, float, Pose, uint8_t, uint8_t, int, bool)>(
        &NQ_Service::Service_MoveRotate_Cmd),
    method<int (NQ_Service::*)(int, float*, float, float, float, int, uint8_t, uint8_t, int, bool)>(
        &NQ_Service::Service_MoveCartesianTool_Cmd),
    method<int (NQ_Service::*)(int, Pose, uint8_t, uint8_t, int, bool)>(&NQ_Service::Service_Movel_Cmd),
    method<int (NQ_Service::*)(int, Pose, uint8_t, uint8_t, int, bool)>(&NQ_Service::Service_Moves_Cmd),
    method<int (NQ_Service::*)(int, Pose, Pose, uint8_t, uint8_t, uint8_t, int, bool)>(&NQ_Service::Service_Movec_Cmd),
    method<int (NQ_Service::*)(int, Pose, uint8_t, uint8_t, int, bool)>(&NQ_Service::Service_Movej_P_Cmd),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Move_Stop_Cmd),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Move_Slow_Stop_Cmd),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Move_Pause_Cmd),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Move_Continue_Cmd),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Clear_Current_Trajectory),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Clear_All_Trajectory),
    method<int (NQ_Service::*)(int, ARM_CTRL_MODES*, float*)>(&NQ_Service::Service_Get_Current_Trajectory),
    method<int (NQ_Service::*)(int, const float*, bool, float)>(&NQ_Service::Service_Movej_CANFD),
    method<int (NQ_Service::*)(int, const float*, bool, float, uint8_t, uint8_t)>(
        &NQ_Service::Service_Movej_CANFD_With_Radio),
    method<int (NQ_Service::*)(int, Pose, bool)>(&NQ_Service::Service_Movep_CANFD),
    method<int (NQ_Service::*)(int, Pose, bool, uint8_t, uint8_t)>(&NQ_Service::Service_Movep_CANFD_With_Radio),
    method<int (NQ_Service::*)(int, const float*)>(&NQ_Service::Service_Movej_Follow),
    method<int (NQ_Service::*)(int, Pose)>(&NQ_Service::Service_Movep_Follow),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Start_Force_Position_Move),
    method<int (NQ_Service::*)(int, Pose, uint8_t, uint8_t, int, float, bool)>(
        &NQ_Service::Service_Force_Position_Move_Pose),
    method<int (NQ_Service::*)(int, ForcePositionMove)>(&NQ_Service::Service_Force_Position_Move),
    method<int (NQ_Service::*)(int, const float*, uint8_t, uint8_t, int, float, bool)>(
        &NQ_Service::Service_Force_Position_Move_Joint),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Stop_Force_Position_Move),
    method<int (NQ_Service::*)(int, uint8_t, uint8_t, uint8_t, bool)>(&NQ_Service::Service_Joint_Teach_Cmd),
    method<int (NQ_Service::*)(int, POS_TEACH_MODES, uint8_t, uint8_t, bool)>(&NQ_Service::Service_Pos_Teach_Cmd),
    method<int (NQ_Service::*)(int, ORT_TEACH_MODES, uint8_t, uint8_t, bool)>(&NQ_Service::Service_Ort_Teach_Cmd),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Teach_Stop_Cmd),
    method<int (NQ_Service::*)(int, uint8_t, float, uint8_t, bool)>(&NQ_Service::Service_Joint_Step_Cmd),
    method<int (NQ_Service::*)(int, POS_TEACH_MODES, float, uint8_t, bool)>(&NQ_Service::Service_Pos_Step_Cmd),
    method<int (NQ_Service::*)(int, ORT_TEACH_MODES, float, uint8_t, bool)>(&NQ_Service::Service_Ort_Step_Cmd),
    method<int (NQ_Service::*)(int, int, bool)>(&NQ_Service::Service_Set_Teach_Frame),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Teach_Frame),
    method<int (NQ_Service::*)(int, float*, Pose*, uint16_t*, uint8_t*)>(&NQ_Service::Service_Get_Current_Arm_State),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Temperature),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Current),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Voltage),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Degree),
    method<int (NQ_Service::*)(int, JOINT_STATE*)>(&NQ_Service::Service_Get_Arm_All_State),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Arm_Plan_Num),
    method<int (NQ_Service::*)(int, const float*, bool)>(&NQ_Service::Service_Set_Arm_Init_Pose),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Arm_Init_Pose),
    method<int (NQ_Service::*)(int, float, float, float, bool)>(&NQ_Service::Service_Set_Install_Pose),
    method<int (NQ_Service::*)(int, float*, float*, float*)>(&NQ_Service::Service_Get_Install_Pose),
    method<void (NQ_Service::*)(void (*)(RobotStatus))>(&NQ_Service::Service_Realtime_Arm_Joint_State),
    method<int (NQ_Service::*)(int, Realtime_Push_Config)>(&NQ_Service::Service_Set_Realtime_Push),
    method<int (NQ_Service::*)(int, Realtime_Push_Config*)>(&NQ_Service::Service_Get_Realtime_Push),
    method<int (NQ_Service::*)(int, unsigned char, float, bool)>(&NQ_Service::Service_Set_Joint_Speed),
    method<int (NQ_Service::*)(int, unsigned char, float, bool)>(&NQ_Service::Service_Set_Joint_Acc),
    method<int (NQ_Service::*)(int, unsigned char, float, bool)>(&NQ_Service::Service_Set_Joint_Min_Pos),
    method<int (NQ_Service::*)(int, unsigned char, float, bool)>(&NQ_Service::Service_Set_Joint_Max_Pos),
    method<int (NQ_Service::*)(int, unsigned char, bool, bool)>(&NQ_Service::Service_Set_Joint_EN_State),
    method<int (NQ_Service::*)(int, unsigned char, bool)>(&NQ_Service::Service_Set_Joint_Zero_Pos),
    method<int (NQ_Service::*)(int, unsigned char, bool)>(&NQ_Service::Service_Set_Joint_Err_Clear),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Speed),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Acc),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Min_Pos),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Max_Pos),
    method<int (NQ_Service::*)(int, unsigned char*)>(&NQ_Service::Service_Get_Joint_EN_State),
    method<int (NQ_Service::*)(int, unsigned short*, unsigned short*)>(&NQ_Service::Service_Get_Joint_Err_Flag),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Joint_Software_Version),
    method<int (NQ_Service::*)(int, unsigned char, float)>(&NQ_Service::Service_Set_Joint_Drive_Speed),
    method<int (NQ_Service::*)(int, unsigned char, float)>(&NQ_Service::Service_Set_Joint_Drive_Acc),
    method<int (NQ_Service::*)(int, unsigned char, float)>(&NQ_Service::Service_Set_Joint_Drive_Min_Pos),
    method<int (NQ_Service::*)(int, unsigned char, float)>(&NQ_Service::Service_Set_Joint_Drive_Max_Pos),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Drive_Speed),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Drive_Acc),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Drive_Min_Pos),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Drive_Max_Pos),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Auto_Fix_Joint_Over_Soft_Limit),
    method<int (NQ_Service::*)(int, float, bool)>(&NQ_Service::Service_Set_Arm_Line_Speed),
    method<int (NQ_Service::*)(int, float, bool)>(&NQ_Service::Service_Set_Arm_Line_Acc),
    method<int (NQ_Service::*)(int, float, bool)>(&NQ_Service::Service_Set_Arm_Angular_Speed),
    method<int (NQ_Service::*)(int, float, bool)>(&NQ_Service::Service_Set_Arm_Angular_Acc),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Arm_Line_Speed),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Arm_Line_Acc),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Arm_Angular_Speed),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Arm_Angular_Acc),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Set_Arm_Tip_Init),
    method<int (NQ_Service::*)(int, int, bool)>(&NQ_Service::Service_Set_Collision_Stage),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Collision_Stage),
    method<int (NQ_Service::*)(int, float, float, float, float, float, bool)>(&NQ_Service::Service_Set_DH_Data),
    method<int (NQ_Service::*)(int, float*, float*, float*, float*, float*)>(&NQ_Service::Service_Get_DH_Data),
    method<int (NQ_Service::*)(int, const float*, bool)>(&NQ_Service::Service_Set_Joint_Zero_Offset),
    method<int (NQ_Service::*)(int, const float*, bool)>(&NQ_Service::Service_Set_Arm_Dynamic_Parm),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Tool_Software_Version),
    method<int (NQ_Service::*)(int, bool, bool)>(&NQ_Service::Service_Set_Arm_Servo_State),
    method<int (NQ_Service::*)(int, const char*, Pose, float, float, float, float)>(
        &NQ_Service::Service_Update_Tool_Frame),
    method<int (NQ_Service::*)(int, const char*, Pose)>(&NQ_Service::Service_Update_Work_Frame),
    method<int (NQ_Service::*)(int, unsigned char, bool)>(&NQ_Service::Service_Auto_Set_Tool_Frame),
    method<int (NQ_Service::*)(int, const char*, float, float, float, float, bool)>(
        &NQ_Service::Service_Generate_Auto_Tool_Frame),
    method<int (NQ_Service::*)(int, const char*, Pose, float, float, float, float, bool)>(
        &NQ_Service::Service_Manual_Set_Tool_Frame),
    method<int (NQ_Service::*)(int, const char*, bool)>(&NQ_Service::Service_Change_Tool_Frame),
    method<int (NQ_Service::*)(int, const char*, bool)>(&NQ_Service::Service_Delete_Tool_Frame),
    method<int (NQ_Service::*)(int, FRAME*)>(&NQ_Service::Service_Get_Current_Tool_Frame),
    method<int (NQ_Service::*)(int, const char*, FRAME*)>(&NQ_Service::Service_Get_Given_Tool_Frame),
    method<int (NQ_Service::*)(int, FRAME_NAME*, int*)>(&NQ_Service::Service_Get_All_Tool_Frame),
    method<int (NQ_Service::*)(int, const char*, unsigned char, bool)>(&NQ_Service::Service_Auto_Set_Work_Frame),
    method<int (NQ_Service::*)(int, const char*, Pose, bool)>(&NQ_Service::Service_Manual_Set_Work_Frame),
    method<int (NQ_Service::*)(int, const char*, bool)>(&NQ_Service::Service_Change_Work_Frame),
    method<int (NQ_Service::*)(int, const char*, bool)>(&NQ_Service::Service_Delete_Work_Frame),
    method<int (NQ_Service::*)(int, FRAME*)>(&NQ_Service::Service_Get_Current_Work_Frame),
    method<int (NQ_Service::*)(int, char*, Pose*)>(&NQ_Service::Service_Get_Given_Work_Frame),
    method<int (NQ_Service::*)(int, FRAME_NAME*, int*)>(&NQ_Service::Service_Get_All_Work_Frame),
    method<int (NQ_Service::*)(int, float*, float*, float*, uint16_t*)>(&NQ_Service::Service_Get_Controller_State),
    method<int (NQ_Service::*)(int, bool, bool)>(&NQ_Service::Service_Set_Arm_Power),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Arm_Power_State),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Clear_System_Err),
    method<int (NQ_Service::*)(int, char*, char*, char*, char*, char*)>(&NQ_Service::Service_Get_Arm_Software_Version),
    method<int (NQ_Service::*)(int, int*, int*, int*, int*)>(&NQ_Service::Service_Get_System_Runtime),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Clear_System_Runtime),
    method<int (NQ_Service::*)(int, float*)>(&NQ_Service::Service_Get_Joint_Odom),
    method<int (NQ_Service::*)(int, bool)>(&NQ_Service::Service_Clear_Joint_Odom),
    method<int (NQ_Service::*)(int, ArmSoftwareInfo*)>(&NQ_Service::Service_Get_Arm_Software_Info),
    method<int (NQ_Service::*)(RobotType, SensorType)>(&NQ_Service::Service_Algo_Init_Sys_Data),
    method<void (NQ_Service::*)(float, float, float)>(&NQ_Service::Service_Algo_Set_Angle),
    method<void (NQ_Service::*)(float*, float*, float*)>(&NQ_Service::Service_Algo_Get_Angle),
    method<Pose (NQ_Service::*)(const float*)>(&NQ_Service::Service_Algo_Forward_Kinematics),
    method<void (NQ_Service::*)(bool)>(&NQ_Service::Service_Algo_Set_Redundant_Parameter_Traversal_Mode),
    method<int (NQ_Service::*)(const float*, const Pose*, float*, uint8_t)>(
        &NQ_Service::Service_Algo_Inverse_Kinematics),
    method<int (NQ_Service::*)(const IK_Params*)>(&NQ_Service::Service_Algo_Inverse_Kinematics_Wrap),
    method<Pose (NQ_Service::*)(Pose, const float*, int)>(&NQ_Service::Service_Algo_PoseMove),
    method<Pose (NQ_Service::*)(const float*, int, float, Pose)>(&NQ_Service::Service_Algo_RotateMove),
    method<Pose (NQ_Service::*)(Pose)>(&NQ_Service::Service_Algo_End2Tool),
    method<Pose (NQ_Service::*)(Pose)>(&NQ_Service::Service_Algo_Tool2End),
    method<Euler (NQ_Service::*)(Quat)>(&NQ_Service::Service_Algo_Quaternion2Euler),
    method<Quat (NQ_Service::*)(Euler)>(&NQ_Service::Service_Algo_Euler2Quaternion),
    method<Matrix (NQ_Service::*)(Euler)>(&NQ_Service::Service_Algo_Euler2Matrix),
    method<Matrix (NQ_Service::*)(Pose)>(&NQ_Service::Service_Algo_Pos2Matrix),
    method<Pose (NQ_Service::*)(Matrix)>(&NQ_Service::Service_Algo_Matrix2Pos),
    method<Pose (NQ_Service::*)(Matrix, Pose)>(&NQ_Service::Service_Algo_Base2WorkFrame),
    method<Pose (NQ_Service::*)(Matrix, Pose)>(&NQ_Service::Service_Algo_WorkFrame2Base),
    method<Pose (NQ_Service::*)(const float*, float, float, float)>(&NQ_Service::Service_Algo_Cartesian_Tool),
    method<void (NQ_Service::*)(const FRAME*)>(&NQ_Service::Service_Algo_Set_WorkFrame),
    method<void (NQ_Service::*)(FRAME*)>(&NQ_Service::Service_Algo_Get_Curr_WorkFrame),
    method<void (NQ_Service::*)(const FRAME*)>(&NQ_Service::Service_Algo_Set_ToolFrame),
    method<void (NQ_Service::*)(FRAME*)>(&NQ_Service::Service_Algo_Get_Curr_ToolFrame),
    method<void (NQ_Service::*)(const float*)>(&NQ_Service::Service_Algo_Set_Joint_Max_Limit),
    method<void (NQ_Service::*)(float*)>(&NQ_Service::Service_Algo_Get_Joint_Max_Limit),
    method<void (NQ_Service::*)(const float*)>(&NQ_Service::Service_Algo_Set_Joint_Min_Limit),
    method<void (NQ_Service::*)(float*)>(&NQ_Service::Service_Algo_Get_Joint_Min_Limit),
    method<void (NQ_Service::*)(const float*)>(&NQ_Service::Service_Algo_Set_Joint_Max_Speed),
    method<void (NQ_Service::*)(float*)>(&NQ_Service::Service_Algo_Get_Joint_Max_Speed),
    method<void (NQ_Service::*)(const float*)>(&NQ_Service::Service_Algo_Set_Joint_Max_Acc),
    method<void (NQ_Service::*)(float*)>(&NQ_Service::Service_Algo_Get_Joint_Max_Acc),
    method<int (NQ_Service::*)(std::shared_ptr<RobotStatus>&)>(&NQ_Service::Service_Get_Realtime_Arm_Joint_State),
    method<int (NQ_Service::*)(int, std::shared_ptr<Realtime_Push_Config>&)>(&NQ_Service::Service_Get_Realtime_Push),
    method<int (NQ_Service::*)(int, float*, std::shared_ptr<Pose>&, uint16_t*, uint8_t*)>(
        &NQ_Service::Service_Get_Current_Arm_State),
    method<int (NQ_Service::*)(int, std::shared_ptr<JOINT_STATE>&)>(&NQ_Service::Service_Get_Arm_All_State),
    method<int (NQ_Service::*)(int, std::shared_ptr<ArmSoftwareInfo>&)>(&NQ_Service::Service_Get_Arm_Software_Info),
    method<void (NQ_Service::*)(std::shared_ptr<FRAME>&)>(&NQ_Service::Service_Algo_Get_Curr_WorkFrame),
    method<void (NQ_Service::*)(std::shared_ptr<FRAME>&)>(&NQ_Service::Service_Algo_Get_Curr_ToolFrame),
    method<int (NQ_Service::*)(int, std::shared_ptr<FRAME>&)>(&NQ_Service::Service_Get_Current_Tool_Frame),
    method<int (NQ_Service::*)(int, std::shared_ptr<FRAME>&)>(&NQ_Service::Service_Get_Current_Work_Frame),
    method<int (NQ_Service::*)(int, const char*, std::shared_ptr<FRAME>&)>(&NQ_Service::Service_Get_Given_Tool_Frame),
    method<int (NQ_Service::*)(int, char*, std::shared_ptr<Pose>&)>(&NQ_Service::Service_Get_Given_Work_Frame),
    method<int (NQ_Service::*)(int, std::shared_ptr<NAMES>&, int*)>(&NQ_Service::Service_Get_All_Tool_Frame),
    method<int (NQ_Service::*)(int, std::shared_ptr<NAMES>&, int*)>(&NQ_Service::Service_Get_All_Work_Frame),
    method<int (NQ_Service::*)(int, int*, float*)>(&NQ_Service::Service_Get_Current_Trajectory),
    method<Matrix (NQ_Service::*)(Euler, float (*)[4])>(&NQ_Service::Service_Algo_Euler2Matrix),
    method<Matrix (NQ_Service::*)(Pose, float (*)[4])>(&NQ_Service::Service_Algo_Pos2Matrix),
    method<Pose (NQ_Service::*)(Matrix, float (*)[4])>(&NQ_Service::Service_Algo_Matrix2Pos),
    method<Pose (NQ_Service::*)(Matrix, float (*)[4], Pose)>(&NQ_Service::Service_Algo_Base2WorkFrame),
    method<Pose (NQ_Service::*)(Matrix, float (*)[4], Pose)>(&NQ_Service::Service_Algo_WorkFrame2Base),    method<int (NQ_Service::*)(int, int, int, const char*)>(&NQ_Service::Service_Update_Program_Trajectory),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Default_Run_Program),
    method<int (NQ_Service::*)(int, int)>(&NQ_Service::Service_Set_Default_Run_Program),
    method<int (NQ_Service::*)(int, Send_Project_Params, int*)>(&NQ_Service::Service_Send_TrajectoryFile),
    method<int (NQ_Service::*)(int, const char*, Send_Project_Params, int*)>(&NQ_Service::Service_Send_TrajectoryFile),
    method<int (NQ_Service::*)(int, int, bool)>(&NQ_Service::Service_Set_Plan_Speed),
    method<int (NQ_Service::*)(int, int, bool)>(&NQ_Service::Service_Popup),
    method<int (NQ_Service::*)(int, ProgramTrajectoryData*)>(&NQ_Service::Service_Get_Program_Trajectory_List),
    method<int (NQ_Service::*)(int, int, int, char*, std::shared_ptr<ProgramTrajectoryData>&)>(
        &NQ_Service::Service_Get_Program_Trajectory_List),
    method<int (NQ_Service::*)(int, ProgramRunState*)>(&NQ_Service::Service_Get_Program_Run_State),
    method<int (NQ_Service::*)(int, std::shared_ptr<ProgramRunState>&)>(&NQ_Service::Service_Get_Program_Run_State),
    method<int (NQ_Service::*)(int, int, int, bool)>(&NQ_Service::Service_Set_Program_ID_Start),
    method<int (NQ_Service::*)(int, int)>(&NQ_Service::Service_Delete_Program_Trajectory),
    method<int (NQ_Service::*)(int, const char*, int*)>(&NQ_Service::Service_Save_Trajectory),
    method<int (NQ_Service::*)(int, uint8_t)>(&NQ_Service::Service_Auto_Set_Joint_Limit),
    method<int (NQ_Service::*)(int, int)>(&NQ_Service::Service_Set_Arm_Run_Mode),
    method<int (NQ_Service::*)(int, int*)>(&NQ_Service::Service_Get_Arm_Run_Mode),
    method<int (NQ_Service::*)(int, Waypoint)>(&NQ_Service::Service_Add_Global_Waypoint),
    method<int (NQ_Service::*)(int, const char*, const char*, const char*, float*, Pose)>(
        &NQ_Service::Service_Add_Global_Waypoint),
    method<int (NQ_Service::*)(int, Waypoint)>(&NQ_Service::Service_Update_Global_Waypoint),
    method<int (NQ_Service::*)(int, const char*, const char*, const char*, float*, Pose)>(
        &NQ_Service::Service_Update_Global_Waypoint),
    method<int (NQ_Service::*)(int, const char*)>(&NQ_Service::Service_Delete_Global_Waypoint),
    method<int (NQ_Service::*)(int, WaypointsList*)>(&NQ_Service::Service_Get_Global_Point_List),
    method<int (NQ_Service::*)(int, int, int, char*, std::shared_ptr<WaypointsList>&)>(
        &NQ_Service::Service_Get_Global_Point_List),
    method<int (NQ_Service::*)(int, const char*, Waypoint*)>(&NQ_Service::Service_Given_Global_Waypoint),
    method<int (NQ_Service::*)(int, const char*, std::shared_ptr<Waypoint>&)>(&NQ_Service::Service_Given_Global_Waypoint),
};

}  // namespace

// The real check is over before main starts: the compiler has matched the types, the linker has
// resolved the names, and the table has been filled during the initialisation of the program's
// static objects. What remains is to use the table and to show that the program runs. No facade
// method is called, so a pass says nothing about how the methods behave, and the run needs no arm
// controller for the entries of the table.
int main() {
    // volatile makes each read and write of fold an effect the compiler has to keep. With an
    // ordinary variable the loop has no visible result and could be dropped, and the table and its
    // references with it.
    volatile std::size_t fold = 0;
    // Every entry takes part, whatever its position. Two equal entries cancel each other in an
    // exclusive or, for example 5 ^ 5 = 0, which does not matter because the final value is not
    // looked at; the reading is the purpose. The assignment is spelled out in full, as C++20
    // deprecated compound forms like ^= on a volatile variable.
    for (std::size_t m : kMethods) fold = fold ^ m;
    // Creating an object covers what the table cannot, because the address of a constructor or
    // destructor cannot be taken. The class has to be complete, default constructible and
    // destructible from a program outside the library, and both steps really run: construction
    // here, destruction when main returns. The cast to void below only keeps the compiler from
    // warning about an unused variable.
    NQ_Service facade;
    (void)facade;
    // The number counts table entries, so a name with two overloads counts twice. It comes from
    // the array's type through std::size and needs no upkeep when entries are added; %zu is the
    // format that matches its size_t. It also gives a person reading the test output a quick sign
    // that the list has grown or shrunk.
    std::printf("%zu facade methods linked\n", std::size(kMethods));
    // The exit status is 0 whenever main gets this far, since nothing above is compared. A wrong
    // or absent method shows up earlier, as a failed build, so a test run has to include building
    // this program and not just starting an old binary.
    return 0;
}
