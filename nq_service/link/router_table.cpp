// The routing table, one row per reply key code, and the adapters that call each
// parser with pointers into its slot's payload record.
#include <array>

#include "link/router.h"
#include "nq_parsers.h"
#include "nq_parsers_struct.h"

namespace nq::route {
namespace {

using slot::array_of;
using slot::Mark;

template <int (*P)(char*)>
int ack(int, char* line, void*) {
    return P(line);
}
template <class T, int (*P)(char*, T*)>
int line_out(int, char* line, void* payload) {
    return P(line, static_cast<T*>(payload));
}
template <class T, int (*P)(T*, char*)>
int out_line(int, char* line, void* payload) {
    return P(static_cast<T*>(payload), line);
}
template <class T, int (*P)(int, char*, T*)>
int sock_line_out(int sock, char* line, void* payload) {
    return P(sock, line, static_cast<T*>(payload));
}

// Parsers with several outputs: each writes the fields of its payload record.
template <class S>
S* as(void* payload) {
    return static_cast<S*>(payload);
}

int joint_versions(int sock, char* line, void* p) { return Parser_Get_Joint_Software_Version(sock, as<int>(p), line); }
int joint_err_flag(int sock, char* line, void* p) {
    auto* s = as<Slot_Joint_Err_Flag>(p);
    return Parser_Get_Joint_Err_Flag(sock, line, s->err_flag, s->brake_state);
}
int dh_data(int, char* line, void* p) {
    float* d = as<Slot_DH_Data>(p)->d;
    return Parser_Get_DH_Data(line, &d[0], &d[1], &d[2], &d[3], &d[4]);
}
int given_work_frame(int, char* line, void* p) {
    auto* s = as<Slot_Named_Pose>(p);
    return Parser_Get_Given_Work_Frame(line, s->frame_name, &s->pose);
}
int tool_frame_names(int, char* line, void* p) {
    auto* s = as<Slot_Frame_Names>(p);
    return Parser_Get_All_Tool_Frame(line, s->names, &s->count);
}
int work_frame_names(int, char* line, void* p) {
    auto* s = as<Slot_Frame_Names>(p);
    return Parser_Get_All_Work_Frame(line, s->names, &s->count);
}
int fence_names(int, char* line, void* p) {
    auto* s = as<Slot_Fence_Names>(p);
    return Parser_Get_Electronic_Fence_List_Names(line, s->names, &s->count);
}
int arm_state(int sock, char* line, void* p) {
    auto* s = as<Slot_Arm_State>(p);
    return Parser_Arm_State(sock, line, s->joint, &s->pose, s->err, &s->err_count);
}
int plan_feedback(int, char* line, void* p) {
    auto* s = as<Slot_Plan_Feedback>(p);
    return Parser_Plan_Feedback(line, &s->device, &s->trajectory_connect);
}
int current_trajectory(int sock, char* line, void* p) {
    auto* s = as<Slot_Current_Trajectory>(p);
    return Parser_Get_Current_Trajectory(sock, line, &s->mode, s->values);
}
int controller_state(int, char* line, void* p) {
    auto* s = as<Slot_Controller_State>(p);
    return Parser_Controller_State(line, &s->voltage, &s->current, &s->temperature, &s->err_flag);
}
int software_version(int, char* line, void* p) {
    auto* s = as<Slot_Software_Version>(p);
    return Parser_Get_Arm_Software_Version(s->plan, s->ctrl, s->kernel1, s->kernel2, s->product, line);
}
int system_runtime(int, char* line, void* p) {
    auto* s = as<Slot_System_Runtime>(p);
    return Parser_Get_System_Runtime(s->state, &s->day, &s->hour, &s->min, &s->sec, line);
}
int joint_odom(int, char* line, void* p) {
    auto* s = as<Slot_Joint_Odom>(p);
    return Parser_Get_Joint_Odom(s->state, s->odom, line);
}
int io_input(int, char* line, void* p) {
    auto* s = as<Slot_IO_Values>(p);
    return Parser_IO_Input(line, s->digital, s->analog);
}
int io_output(int, char* line, void* p) {
    auto* s = as<Slot_IO_Values>(p);
    return Parser_IO_Output(line, s->digital, s->analog);
}
// The parser hands a real-time speed's mode back in place of the channel's
// mode 14; the slot keeps both: the channel's mode in io_mode, the speed's mode
// in spare.
int io_state(int, char* line, void* p) {
    auto* s = as<Slot_IO_State>(p);
    uint8_t mode = s->io_mode;
    const int status = Parser_Get_IO_State(line, &s->io_state, &mode, &s->speed, &s->spare);
    int channel_mode = s->io_mode;
    int unused = 0;
    Parser_Get_IO_State_NC_E(line, &channel_mode, &unused);
    constexpr uint8_t kRealtimeSpeedMode = 14;
    if (static_cast<uint8_t>(channel_mode) == kRealtimeSpeedMode) {
        s->spare = mode;
        mode = kRealtimeSpeedMode;
    }
    s->io_mode = mode;
    return status;
}
int io_mode_state_nc(int, char* line, void* p) {
    auto* s = as<Slot_IO_Mode_State>(p);
    return Parser_Get_IO_State_NC_E(line, &s->io_mode, &s->io_state);
}
int tool_io_state(int, char* line, void* p) {
    auto* s = as<Slot_Tool_IO_State>(p);
    return Parser_Get_Tool_IO_State(s->modes, s->states, line);
}
int force_data(int, char* line, void* p) {
    auto* s = as<Slot_Force_Data>(p);
    return Parser_Get_Force_Data(line, s->force_data, s->zero_force_data, s->work_zero_force_data,
                                 s->tool_zero_force_data);
}
int fz(int, char* line, void* p) {
    auto* s = as<Slot_Fz>(p);
    return Parser_Get_Fz(line, &s->Fz, &s->zero_Fz, &s->work_zero_Fz, &s->tool_zero_Fz);
}
int lift_state(int, char* line, void* p) {
    auto* s = as<Slot_Lift_State>(p);
    return Parser_Get_Lift_Speed(&s->height, &s->current, &s->err_flag, &s->mode, line);
}
int install_pose(int, char* line, void* p) {
    auto* s = as<Slot_Install_Pose>(p);
    return Parser_Get_Install_Pose(line, &s->x, &s->y, &s->z);
}
int drag_threshold(int, char* line, void* p) {
    auto* s = as<Slot_Drag_Threshold>(p);
    return Parser_Get_Force_Drag_Threshold(line, &s->force, &s->torque);
}
int high_ethernet(int, char* line, void* p) {
    auto* s = as<Slot_High_Ethernet>(p);
    return Parser_Get_High_Ethernet(s->ip, s->mask, s->gateway, s->mac, line);
}
int wired_net(int, char* line, void* p) {
    auto* s = as<Slot_Wired_Net>(p);
    return Parser_Get_Wired_Net(s->ip, s->mask, s->mac, line);
}
int register_values(int, char* line, void* p) {
    auto* s = as<Slot_Register_Values>(p);
    return Parser_Read_Multiple_Holding_Registers(s->values, &s->count, line);
}
int coil_values(int, char* line, void* p) {
    auto* s = as<Slot_Coil_Values>(p);
    return Parser_Get_Read_Multiple_Coils(line, s->values, &s->count);
}
int expand_state(int, char* line, void* p) {
    auto* s = as<Slot_Expand_State>(p);
    return Parser_Expand_Get_State(line, &s->pos, &s->err_flag, &s->current, &s->mode);
}
int controller_rs485(int, char* line, void* p) {
    auto* s = as<Slot_RS485_Mode>(p);
    return Parser_Get_Controller_RS485_Mode(line, &s->mode, &s->baudrate, &s->modbus_timeout);
}
int tool_rs485(int, char* line, void* p) {
    auto* s = as<Slot_RS485_Mode>(p);
    return Parser_Get_Tool_RS485_Mode(line, &s->mode, &s->baudrate, &s->modbus_timeout);
}
int program_run_state(int, char* line, void* p) {
    auto* s = as<Slot_Program_Run_State>(p);
    return Parser_Get_Program_Run_State(line, &s->run_state, &s->id, &s->plan_num, s->loop_num, s->loop_cont,
                                        &s->loop_count, &s->plan_speed, &s->step_mode, &s->edit_id);
}
int fence_enable(int, char* line, void* p) {
    auto* s = as<Slot_Fence_Enable>(p);
    return Parser_Get_Electronic_Fence_Enable(line, &s->enable_state, &s->in_out_side, &s->effective_region);
}
int fence_list(int, char* line, void* p) {
    auto* s = as<Slot_Fence_List>(p);
    return Parser_Get_Electronic_Fence_List_Info(line, s->list, &s->count);
}

// The first-generation replies of the second-generation commands also fill their
// own slots (set_IO_mode, set_DO_state, IO_state, set_voltage, set_NetIP,
// set_net_default, voltage_state).
const Row rows[] = {
    {1, {array_of(Joint_Max_Speed_Cmd), sock_line_out<float, Parser_Get_Joint_Speed>, Mark::add_one}, {}, Effect::none},
    {2, {array_of(Set_Joint_Max_Speed_Cmd), ack<Parser_Joint_Speed>, Mark::set_one}, {}, Effect::none},
    {3, {array_of(Set_Joint_Max_Acc_Cmd), ack<Parser_Joint_Acc>, Mark::set_one}, {}, Effect::none},
    {4, {array_of(Set_Joint_Min_Pos_Cmd), ack<Parser_Joint_Min_Pos>, Mark::set_one}, {}, Effect::none},
    {5, {array_of(Set_Joint_Max_Pos_Cmd), ack<Parser_Joint_Max_Pos>, Mark::set_one}, {}, Effect::none},
    {6, {array_of(Set_Joint_En_State_Cmd), ack<Parser_Joint_EN_State>, Mark::set_one}, {}, Effect::none},
    {7, {array_of(Set_Joint_Zero_Cmd), ack<Parser_Joint_Zero_Pos>, Mark::set_one}, {}, Effect::none},
    {8, {array_of(Set_Joint_Clear_Err_Cmd), ack<Parser_Joint_Err_Clear>, Mark::set_one}, {}, Effect::none},
    {12, {array_of(Get_Joint_Max_Acc_Cmd), sock_line_out<float, Parser_Get_Joint_Acc>, Mark::add_one}, {}, Effect::none},
    {13, {array_of(Get_Joint_Min_Pos_Cmd), sock_line_out<float, Parser_Get_Min_Pos>, Mark::add_one}, {}, Effect::none},
    {14, {array_of(Get_Joint_Max_Pos_Cmd), sock_line_out<float, Parser_Get_Max_Pos>, Mark::add_one}, {}, Effect::none},
    {15, {array_of(Get_Joint_En_State_Cmd), sock_line_out<uint8_t, Parser_Get_Joint_EN_State>, Mark::add_one}, {}, Effect::none},
    {16, {array_of(Get_Joint_Err_Flag_Cmd), joint_err_flag, Mark::add_one}, {}, Effect::none},
    {17, {array_of(Get_Joint_Software_Version_Cmd), joint_versions, Mark::add_one}, {}, Effect::none},
    {19, {array_of(Set_Arm_Max_Line_Speed_Cmd), ack<Parser_Arm_Line_Speed>, Mark::set_one}, {}, Effect::none},
    {20, {array_of(Set_Arm_Max_Line_Acc_Cmd), ack<Parser_Arm_Line_Acc>, Mark::set_one}, {}, Effect::none},
    {21, {array_of(Set_Arm_Max_Angular_Speed_Cmd), ack<Parser_Arm_Angular_Speed>, Mark::set_one}, {}, Effect::none},
    {22, {array_of(Set_Arm_Max_Angular_Acc_Cmd), ack<Parser_Arm_Angular_Acc>, Mark::set_one}, {}, Effect::none},
    {23, {array_of(Get_Arm_Max_Line_Speed_Cmd), line_out<float, Parser_Get_Arm_Line_Speed>, Mark::add_one}, {}, Effect::none},
    {24, {array_of(Get_Arm_Max_Line_Acc_Cmd), line_out<float, Parser_Get_Arm_Line_Acc>, Mark::add_one}, {}, Effect::none},
    {25, {array_of(Get_Arm_Max_Angular_Speed_Cmd), line_out<float, Parser_Get_Arm_Angular_Speed>, Mark::add_one}, {}, Effect::none},
    {26, {array_of(Get_Arm_Max_Angular_Acc_Cmd), line_out<float, Parser_Get_Arm_Angular_Acc>, Mark::add_one}, {}, Effect::none},
    {27, {array_of(Set_Arm_Tip_Init_Cmd), ack<Parser_Arm_Tip_Init>, Mark::set_one}, {}, Effect::none},
    {28, {array_of(Set_Collision_Stage_Cmd), ack<Parser_Set_Collision_Stage>, Mark::set_one}, {}, Effect::none},
    {29, {array_of(Get_Collision_Stage_Cmd), out_line<int, Parser_Get_Collision_Stage>, Mark::add_one}, {}, Effect::none},
    {30, {array_of(Set_DH_Data_Cmd), ack<Parser_Set_DH_Data>, Mark::set_one}, {}, Effect::none},
    {31, {array_of(Get_DH_Data_Cmd), dh_data, Mark::add_one}, {}, Effect::none},
    {32, {array_of(Set_Joint_Zero_OffSet_Cmd), ack<Parser_Set_Joint_Zero_Offset>, Mark::set_one}, {}, Effect::none},
    {33, {array_of(Set_ARM_Dynamic_Parm_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {34, {array_of(Get_Tool_SoftWare_Version_Cmd), out_line<int, Parser_Get_Tool_Software_Version>, Mark::add_one}, {}, Effect::none},
    {35, {array_of(Set_Arm_Servo_State_Cmd), ack<Parser_Arm_Servo_State>, Mark::set_one}, {}, Effect::none},
    {37, {array_of(Auto_Set_Tool_Frame_Cmd), ack<Parser_Auto_Set_Tool_Frame>, Mark::set_one}, {}, Effect::none},
    {38, {array_of(Auto_Set_Tool_Frame_Cmd), ack<Parser_Auto_Set_Tool_Frame>, Mark::set_one}, {}, Effect::none},
    {39, {array_of(Manual_Set_Tool_Frame_Cmd), ack<Parser_Manual_Set_Tool_Frame>, Mark::set_one}, {}, Effect::none},
    {40, {array_of(Change_Tool_Frame_Cmd), ack<Parser_Change_Tool_Frame>, Mark::set_one}, {}, Effect::none},
    {41, {array_of(Delete_Tool_Frame_Cmd), ack<Parser_Delete_Tool_Frame>, Mark::set_one}, {}, Effect::none},
    {42, {array_of(Set_Payload_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {43, {array_of(Set_None_Payload_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {44, {array_of(Current_Tool_Cmd), line_out<FRAME, Parser_Get_Current_Tool_Frame>, Mark::add_one}, {}, Effect::tool_matrix},
    {45, {array_of(Given_Tool_Cmd), line_out<FRAME, Parser_Get_Given_Tool_Frame>, Mark::add_one}, {}, Effect::none},
    {46, {array_of(Get_All_Tool_Frame_Cmd), tool_frame_names, Mark::add_one}, {}, Effect::none},
    {47, {array_of(Auto_Set_Work_Frame_Cmd), ack<Parser_Auto_Set_Work_Frame>, Mark::set_one}, {}, Effect::none},
    {48, {array_of(Manual_Set_Work_Frame_Cmd), ack<Parser_Manual_Set_Work_Frame>, Mark::set_one}, {}, Effect::none},
    {49, {array_of(Change_Work_Frame_Cmd), ack<Parser_Change_Work_Frame>, Mark::set_one}, {}, Effect::none},
    {50, {array_of(Delete_Work_Frame_Cmd), ack<Parser_Delete_Work_Frame>, Mark::set_one}, {}, Effect::none},
    {51, {array_of(Current_Work_Cmd), line_out<FRAME, Parser_Get_Current_Work_Frame>, Mark::add_one}, {}, Effect::frame_matrix},
    {52, {array_of(Given_Work_Frame_Cmd), given_work_frame, Mark::add_one}, {}, Effect::none},
    {53, {array_of(Get_All_Work_Frame_Cmd), work_frame_names, Mark::add_one}, {}, Effect::none},
    {54, {array_of(Arm_Current_State_Cmd), arm_state, Mark::add_one}, {}, Effect::none},
    {55, {array_of(Get_Joint_Temperature_Cmd), sock_line_out<float, Parser_Joint_Temperature>, Mark::add_one}, {}, Effect::none},
    {56, {array_of(Get_Joint_Current_Cmd), sock_line_out<float, Parser_Joint_Current>, Mark::add_one}, {}, Effect::none},
    {57, {array_of(Get_Joint_Voltage_Cmd), sock_line_out<float, Parser_Joint_Voltage>, Mark::add_one}, {}, Effect::none},
    {58, {array_of(Get_Joint_Degree_Cmd), line_out<float, Paser_Get_Joint_Degree>, Mark::add_one}, {}, Effect::none},
    {59, {array_of(Get_Joint_All_State_Cmd), sock_line_out<JOINT_STATE, Parser_Arm_All_State>, Mark::add_one}, {}, Effect::none},
    {60, {array_of(Get_Arm_Plan_Num_Cmd), out_line<int, Parser_Get_Arm_Plan_Num>, Mark::add_one}, {}, Effect::none},
    {61, {array_of(Set_Arm_Init_Pose_Cmd), ack<Parser_Set_Arm_Init_Pose>, Mark::set_one}, {}, Effect::none},
    {62, {array_of(Get_Arm_Init_Pose_Cmd), sock_line_out<float, Parser_Get_Arm_Init_Pose>, Mark::add_one}, {}, Effect::none},
    {63, {array_of(Set_Install_Pose_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {64, {array_of(Move_Cmd), plan_feedback, Mark::set_one}, {}, Effect::none},
    {65, {}, {}, Effect::joint_notice},
    {66, {}, {}, Effect::pose_notice},
    {67, {array_of(Set_Arm_Stop_Cmd), ack<Parser_Move_Stop>, Mark::set_one}, {}, Effect::none},
    {68, {array_of(Set_Arm_Pause_Cmd), ack<Parser_Move_Pause>, Mark::set_one}, {}, Effect::none},
    {69, {array_of(Set_Arm_Continue_Cmd), ack<Parser_Move_Continue>, Mark::set_one}, {}, Effect::none},
    {70, {array_of(Clear_Current_Trajectory_Cmd), ack<Parser_Clear_Current_Trajectory>, Mark::set_one}, {}, Effect::none},
    {71, {array_of(Clear_All_Trajectory_Cmd), ack<Parser_Clear_All_Trajectory>, Mark::set_one}, {}, Effect::none},
    {72, {array_of(Get_Arm_Current_Trajectory_Cmd), current_trajectory, Mark::set_one}, {}, Effect::none},
    {78, {array_of(Joint_Teach_Cmd_Cmd), ack<Parser_Joint_Teach>, Mark::set_one}, {}, Effect::none},
    {79, {array_of(Pos_Teach_Cmd_Cmd), ack<Parser_Pos_Teach>, Mark::set_one}, {}, Effect::none},
    {80, {array_of(Ort_Teach_Cmd_Cmd), ack<Parser_Ort_Teach>, Mark::set_one}, {}, Effect::none},
    {81, {array_of(Teach_Stop_Cmd_Cmd), ack<Parser_Teach_Stop>, Mark::set_one}, {}, Effect::none},
    {85, {array_of(Get_Controller_State_Cmd), controller_state, Mark::set_one}, {}, Effect::none},
    {86, {array_of(Set_Arm_Power_Cmd), ack<Parser_Set_Arm_Power>, Mark::set_one}, {}, Effect::none},
    {87, {array_of(Get_Arm_Power_State_Cmd), out_line<int, Parser_Get_Arm_Power_State>, Mark::add_one}, {}, Effect::none},
    {88, {array_of(Clear_System_Err_Cmd), ack<Parser_Clear_System_Err>, Mark::set_one}, {}, Effect::none},
    {90, {array_of(Get_Arm_Software_Version_Cmd), software_version, Mark::add_one}, {}, Effect::none},
    {92, {array_of(Get_System_Runtime_Cmd), system_runtime, Mark::add_one}, {}, Effect::none},
    {93, {array_of(Clear_System_Runtime_Cmd), ack<Parser_Clear_System_Err>, Mark::set_one}, {}, Effect::none},
    {94, {array_of(Get_Joint_Odom_Cmd), joint_odom, Mark::add_one}, {}, Effect::none},
    {95, {array_of(Clear_Joint_Odom_Cmd), ack<Parser_Clear_System_Err>, Mark::set_one}, {}, Effect::none},
    {96, {array_of(Set_High_Speed_Eth_Cmd), ack<Parser_Set_High_Speed_Eth>, Mark::set_one}, {}, Effect::none},
    {97, {array_of(Set_DO_State_Cmd), ack<Parser_Set_DO_State>, Mark::set_one}, {array_of(Set_IO_State_NC_Cmd), ack<Parser_Set_High_Speed_Eth>, Mark::set_one}, Effect::none},
    {98, {array_of(Set_AO_State_Cmd), ack<Parser_Set_AO_State>, Mark::set_one}, {}, Effect::none},
    {99, {array_of(Get_IO_State_Cmd), io_input, Mark::add_one}, {}, Effect::none},
    {100, {array_of(Get_DO_State_Cmd), line_out<uint8_t, Parser_Get_DO_State>, Mark::add_one}, {}, Effect::none},
    {101, {array_of(Get_DI_State_Cmd), line_out<uint8_t, Parser_Get_DI_State>, Mark::add_one}, {}, Effect::none},
    {102, {array_of(Get_AO_State_Cmd), line_out<uint8_t, Parser_Get_AO_State>, Mark::add_one}, {}, Effect::none},
    {103, {array_of(Get_AI_State_Cmd), line_out<uint8_t, Parser_Get_AI_State>, Mark::add_one}, {}, Effect::none},
    {104, {array_of(Get_IO_Output_State_Cmd), io_output, Mark::add_one}, {}, Effect::none},
    {105, {array_of(Get_DIO_State_Cmd), io_state, Mark::add_one}, {array_of(Get_IO_State_NC_Cmd), io_mode_state_nc, Mark::add_one}, Effect::none},
    {106, {array_of(Set_Tool_DO_State_Cmd), ack<Parser_Set_Tool_DO_State_2>, Mark::set_one}, {}, Effect::none},
    {107, {array_of(Set_Tool_IO_Mode_Cmd), ack<Parser_Set_Tool_DO_State>, Mark::set_one}, {}, Effect::none},
    {108, {array_of(Get_Tool_IO_State_Cmd), tool_io_state, Mark::add_one}, {}, Effect::none},
    {109, {array_of(Set_Tool_Voltage_Cmd), ack<Parser_Set_Tool_Voltage>, Mark::set_one}, {}, Effect::none},
    {110, {array_of(Get_Tool_Voltage_Cmd), line_out<uint8_t, Parser_Get_Tool_Voltage>, Mark::add_one}, {}, Effect::none},
    {111, {array_of(Set_Gripper_Route_Cmd), ack<Parser_Set_Gripper_Route>, Mark::set_one}, {}, Effect::none},
    {112, {array_of(Set_Gripper_Release_Cmd), ack<Parser_Set_Gripper_Route>, Mark::set_one}, {}, Effect::none},
    {113, {array_of(Start_Drag_Teach_Cmd), ack<Parser_Drag_Teach>, Mark::set_one}, {}, Effect::none},
    {114, {array_of(Stop_Drag_Teach_Cmd), ack<Parser_Drag_Teach>, Mark::set_one}, {}, Effect::none},
    {115, {array_of(Run_Drag_Trajectory_Cmd), ack<Parser_Run_Drag_Trajectory>, Mark::set_one}, {}, Effect::none},
    {116, {array_of(Pause_Drag_Trajectory_Cmd), ack<Parser_Pause_Drag_Trajectory>, Mark::set_one}, {}, Effect::none},
    {117, {array_of(Continue_Drag_Trajectory_Cmd), ack<Parser_Continue_Drag_Trajectory>, Mark::set_one}, {}, Effect::none},
    {118, {array_of(Stop_Drag_Trajectory_Cmd), ack<Parser_Stop_Drag_Trajectory>, Mark::set_one}, {}, Effect::none},
    {119, {array_of(Drag_Trajectory_Origin_Cmd), line_out<int, Parser_Drag_Trajectory_Origin>, Mark::set_one}, {}, Effect::none},
    {120, {array_of(Start_Multi_Drag_Teach_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {121, {array_of(Set_Force_Postion_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {122, {array_of(Stop_Force_Postion_Cmd), ack<Parser_Stop_Drag_Trajectory>, Mark::set_one}, {}, Effect::none},
    {123, {array_of(Get_Force_Data_Cmd), force_data, Mark::add_one}, {}, Effect::none},
    {124, {array_of(Clear_Force_Data_Cmd), ack<Parser_Clear_Force_Data>, Mark::set_one}, {}, Effect::none},
    {125, {array_of(Set_Force_Sensor_Cmd), ack<Parser_Set_Force_Sensor>, Mark::set_one}, {array_of(Auto_Set_Fz_Cmd), ack<Parser_Set_Force_Sensor>, Mark::set_one}, Effect::none},
    {126, {array_of(Stop_Set_Force_Sensor_Cmd), ack<Parser_Stop_Force_Sensor>, Mark::set_one}, {}, Effect::none},
    {127, {array_of(Set_Hand_Posture_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {128, {array_of(Set_Hand_Seq_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {129, {array_of(Set_Hand_Angle_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {130, {array_of(Set_Hand_Speed_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {131, {array_of(Set_Hand_Force_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {133, {array_of(Get_FZ_Data_Cmd), fz, Mark::add_one}, {}, Effect::none},
    {134, {array_of(Clear_Fz_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {135, {array_of(Set_Force_Sensor_Cmd), ack<Parser_Set_Force_Sensor>, Mark::set_one}, {array_of(Auto_Set_Fz_Cmd), ack<Parser_Set_Force_Sensor>, Mark::set_one}, Effect::none},
    {136, {array_of(Set_Force_Sensor_Cmd), ack<Parser_Set_Force_Sensor>, Mark::set_one}, {array_of(Auto_Set_Fz_Cmd), ack<Parser_Set_Force_Sensor>, Mark::set_one}, Effect::none},
    {137, {array_of(Set_Modbus_Mode_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {138, {array_of(Stop_Modbus_Mode_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {139, {array_of(Get_Read_Coils_Cmd), line_out<int, Parser_Get_read_coils>, Mark::add_one}, {}, Effect::none},
    {140, {array_of(Get_Read_Input_Status_Cmd), line_out<int, Parser_Get_read_coils>, Mark::add_one}, {}, Effect::none},
    {141, {array_of(Get_Read_Holding_Registers_Cmd), line_out<int, Parser_Get_read_coils>, Mark::add_one}, {}, Effect::none},
    {142, {array_of(Get_Read_Input_Registers_Cmd), line_out<int, Parser_Get_read_coils>, Mark::add_one}, {}, Effect::none},
    {143, {array_of(Write_Single_Coil_Cmd), ack<Parser_Write_single_coil>, Mark::set_one}, {}, Effect::none},
    {144, {array_of(Write_Coils_Cmd), ack<Parser_Write_Multiple_Coils>, Mark::set_one}, {}, Effect::none},
    {145, {array_of(Write_Single_Registers_Cmd), ack<Parser_Write_single_coil>, Mark::set_one}, {}, Effect::none},
    {146, {array_of(Write_Registers_Cmd), ack<Parser_Write_Multiple_Coils>, Mark::set_one}, {}, Effect::none},
    {150, {array_of(Set_Lift_Height_Cmd), ack<Parser_Set_Tool_DO_State_2>, Mark::set_one}, {}, Effect::none},
    {151, {array_of(Get_Lift_State_Cmd), lift_state, Mark::set_one}, {}, Effect::none},
    {160, {array_of(Start_Force_Position_Move_Cmd), ack<Parser_Set_Tool_DO_State>, Mark::set_one}, {}, Effect::none},
    {161, {}, {}, Effect::force_notice},
    {162, {array_of(Stop_Force_Position_Move_Cmd), ack<Parser_Set_Tool_DO_State>, Mark::set_one}, {}, Effect::none},
    {163, {array_of(Run_Project_Cmd), ack<Parser_RunProject>, Mark::set_one}, {}, Effect::none},
    {164, {array_of(Send_Project_Cmd), line_out<int, Parser_SendFile>, Mark::set_one}, {}, Effect::none},
    {165, {array_of(Set_Teach_Frame_Cmd), ack<Parser_Set_TEACH_FRAME>, Mark::set_one}, {}, Effect::none},
    {167, {array_of(Get_Install_Pose_Cmd), install_pose, Mark::add_one}, {}, Effect::install_angles},
    {181, {array_of(Set_Arm_Run_Mode_NC_Cmd), ack<Parser_Set_Arm_Run_Mode_NC_E>, Mark::set_one}, {}, Effect::none},
    {182, {array_of(Get_Arm_Run_Mode_NC_Cmd), line_out<int, Parser_Get_Arm_Run_Mode_NC_E>, Mark::add_one}, {}, Effect::none},
    {183, {array_of(Run_Update_Software_Project_Cmd), ack<Parser_Run_UpdateSoftware_E>, Mark::set_one}, {}, Effect::none},
    {184, {array_of(Set_Online_Start_Cmd), ack<Parser_Set_Online_Start>, Mark::set_one}, {}, Effect::none},
    {185, {array_of(Set_Lift_Version_Cmd), ack<Parser_Set_Lift_Version_E>, Mark::set_one}, {}, Effect::none},
    {186, {array_of(Set_Force_Drag_Threshold_Cmd), ack<Parser_Set_IO_Mode>, Mark::add_one}, {}, Effect::none},
    {187, {array_of(Get_Force_Drag_Threshold_Cmd), drag_threshold, Mark::add_one}, {}, Effect::none},
    {188, {array_of(Init_Force_Drag_Threshold_Cmd), ack<Parser_init_force_drag_threshold>, Mark::add_one}, {}, Effect::none},
    {189, {array_of(Move_Receive_Cmd), line_out<int, Parser_Receive_State>, Mark::set_one}, {}, Effect::none},
    {190, {array_of(Set_Tool_Envelope_Cmd), ack<Parser_Set_High_Speed_Eth>, Mark::add_one}, {}, Effect::none},
    {191, {array_of(Get_Tool_Envelope_Cmd), line_out<ToolEnvelopeList, Parser_Get_Tool_Envelope>, Mark::add_one}, {}, Effect::none},
    {192, {array_of(Set_Sale_Version_Cmd), ack<Parser_Set_Sale_Version_E>, Mark::set_one}, {}, Effect::none},
    {193, {array_of(Get_Tool_Hardware_Version_Cmd), out_line<int, Parser_Get_Tool_Software_Version>, Mark::add_one}, {}, Effect::none},
    {194, {array_of(Save_Trajectory_Cmd), line_out<int, Parser_Save_Drag_Teach_File_Block_NC_E>, Mark::set_one}, {}, Effect::none},
    {196, {array_of(Set_Plan_Speed_Cmd), ack<Parser_Set_Plan_Speed>, Mark::set_one}, {}, Effect::none},
    {197, {array_of(Set_Popup_Cmd), ack<Parser_Set_Popup>, Mark::set_one}, {}, Effect::none},
    {198, {array_of(Set_High_Ethernet_Cmd), ack<Parser_Set_High_Ethernet>, Mark::set_one}, {}, Effect::none},
    {199, {array_of(Get_High_Ethernet_Cmd), high_ethernet, Mark::add_one}, {}, Effect::none},
    {200, {array_of(Save_Device_Info_All_Cmd), ack<Parser_Save_Device_Info_All>, Mark::set_one}, {}, Effect::none},
    {201, {array_of(Set_NetIP_Cmd), ack<Parser_Set_NetIP>, Mark::set_one}, {array_of(Set_Controller_IP_NC_Cmd), ack<Parser_Set_Net_State_E>, Mark::set_one}, Effect::none},
    {202, {array_of(Get_Joint_Drive_Min_Pos_Cmd), sock_line_out<float, Parser_Get_Joint_Drive_Min_Pos>, Mark::add_one}, {}, Effect::none},
    {203, {array_of(Get_Joint_Drive_Max_Pos_Cmd), sock_line_out<float, Parser_Get_Joint_Drive_Max_Pos>, Mark::add_one}, {}, Effect::none},
    {204, {array_of(Get_Gripper_State_Cmd), line_out<GripperState, Parser_Get_Gripper_State>, Mark::add_one}, {}, Effect::none},
    {205, {array_of(Auto_Fix_Joint_Over_Soft_Limit_Cmd), ack<Parser_Set_IO_Mode>, Mark::add_one}, {}, Effect::none},
    {206, {array_of(Auto_Set_Joint_Limit_Cmd), ack<Parser_Set_Joint_Limit>, Mark::set_one}, {}, Effect::none},
    {207, {array_of(Get_Arm_Software_Info_Cmd), line_out<ArmSoftwareInfo, Parser_Get_Arm_Software_Info>, Mark::add_one}, {}, Effect::none},
    {208, {array_of(Get_Wired_Net_Cmd), wired_net, Mark::add_one}, {}, Effect::none},
    {209, {array_of(Get_Wifi_Net_Cmd), out_line<WiFi_Info, Parser_Get_Wifi_Net>, Mark::add_one}, {}, Effect::none},
    {210, {array_of(Set_Net_Default_Cmd), ack<Parser_Set_Net_Default_Cmd>, Mark::set_one}, {array_of(Set_Controller_ResetIP_NC_Cmd), ack<Parser_Set_Net_State_E>, Mark::set_one}, Effect::none},
    {211, {array_of(Read_Multiple_Holding_Registers_Cmd), register_values, Mark::add_one}, {}, Effect::none},
    {212, {array_of(Set_IO_Mode_Cmd), ack<Parser_Set_IO_Mode>, Mark::set_one}, {array_of(Set_IO_Mode_NC_Cmd), ack<Parser_Set_High_Speed_Eth>, Mark::set_one}, Effect::none},
    {213, {array_of(Set_Voltage_Cmd), ack<Parser_Set_Voltage>, Mark::set_one}, {array_of(Set_Controller_Voltage_NC_Cmd), ack<Parser_Set_Gripper_Route>, Mark::set_one}, Effect::none},
    {214, {array_of(Get_Voltage_Cmd), out_line<int, Parser_Get_Voltage>, Mark::add_one}, {array_of(Get_Controller_Voltage_NC_Cmd), line_out<uint8_t, Parser_Get_Tool_Voltage>, Mark::add_one}, Effect::none},
    {215, {array_of(Get_Read_Multiple_Coils_Cmd), coil_values, Mark::add_one}, {}, Effect::none},
    {216, {array_of(Expand_Set_Version_Cmd), ack<Parser_Expand_Set_Version>, Mark::set_one}, {}, Effect::none},
    {217, {array_of(Expand_Get_Version_Cmd), line_out<int, Parser_Expand_Get_Version>, Mark::set_one}, {}, Effect::none},
    {218, {array_of(Set_Joint_Drive_Max_Speed_Cmd), ack<Parser_Set_Joint_Drive_Max_Speed>, Mark::add_one}, {}, Effect::none},
    {219, {array_of(Set_Joint_Drive_Max_Acc_Cmd), ack<Parser_Set_Joint_Drive_Max_Acc>, Mark::add_one}, {}, Effect::none},
    {220, {array_of(Set_Joint_Drive_Min_Pos_Cmd), ack<Parser_Set_Joint_Drive_Min_Pos>, Mark::add_one}, {}, Effect::none},
    {221, {array_of(Set_Joint_Drive_Max_Pos_Cmd), ack<Parser_Set_Joint_Drive_Max_Pos>, Mark::add_one}, {}, Effect::none},
    {222, {array_of(Get_Joint_Drive_Max_Speed_Cmd), sock_line_out<float, Parser_Get_Joint_Drive_Max_Speed>, Mark::add_one}, {}, Effect::none},
    {223, {array_of(Get_Joint_Drive_Max_Acc_Cmd), sock_line_out<float, Parser_Get_Joint_Drive_Max_Acc>, Mark::add_one}, {}, Effect::none},
    {224, {array_of(Expand_Get_State_Cmd), expand_state, Mark::set_one}, {}, Effect::none},
    {225, {array_of(Expand_Config_Cmd), ack<Parser_Expand_Config>, Mark::set_one}, {}, Effect::none},
    {226, {array_of(Expand_Get_Config_Cmd), line_out<ExpandConfig, Parser_Expand_Get_Config>, Mark::set_one}, {}, Effect::none},
    {229, {array_of(Set_Realtime_Push_Cmd), ack<Parser_Set_Realtime_Push>, Mark::add_one}, {}, Effect::none},
    {230, {array_of(Get_Realtime_Push_Cmd), line_out<Realtime_Push_Config, Parser_Get_Realtime_Push>, Mark::add_one}, {}, Effect::none},
    {231, {}, {}, Effect::drag_teach_point},
    {232, {array_of(Set_Arm_Slow_Stop_Cmd), ack<Parser_Move_Slow_Stop>, Mark::set_one}, {}, Effect::none},
    {233, {array_of(Get_Controller_RS485_Cmd), controller_rs485, Mark::add_one}, {}, Effect::none},
    {234, {array_of(Get_Tool_RS485_Cmd), tool_rs485, Mark::add_one}, {}, Effect::none},
    {235, {array_of(Get_Program_Trajectory_List_Cmd), line_out<ProgramTrajectoryData, Parser_Get_Program_Trajectory_List>, Mark::set_one}, {}, Effect::none},
    {236, {array_of(Get_Program_Run_State_Cmd), program_run_state, Mark::set_one}, {}, Effect::none},
    {237, {array_of(Set_Program_ID_Start_Cmd), ack<Parser_Set_Program_ID_Start>, Mark::set_one}, {}, Effect::none},
    {239, {array_of(Delete_Program_Trajectory_Cmd), ack<Parser_Delete_State>, Mark::set_one}, {}, Effect::none},
    {240, {array_of(Run_Finish_Cmd), line_out<int, Parser_Program_Run_Finish>, Mark::set_one}, {}, Effect::none},
    {241, {array_of(Get_Teach_Frame_Cmd), line_out<int, Parser_Get_Teach_Frame>, Mark::set_one}, {}, Effect::none},
    {242, {array_of(Set_Electronic_Fence_Enable_Cmd), ack<Parser_Set_Electronic_Fence_Enable>, Mark::add_one}, {}, Effect::none},
    {243, {array_of(Get_Electronic_Fence_Enable_Cmd), fence_enable, Mark::add_one}, {}, Effect::none},
    {244, {array_of(Set_Electronic_Fence_Config_Cmd), ack<Parser_Set_Electronic_Fence_Config>, Mark::add_one}, {}, Effect::none},
    {245, {array_of(Get_Electronic_Fence_Config_Cmd), line_out<ElectronicFenceConfig, Parser_Get_Electronic_Fence_Config>, Mark::add_one}, {}, Effect::none},
    {246, {array_of(Add_Electronic_Fence_Config_Cmd), ack<Parser_Add_Electronic_Fence_Config>, Mark::add_one}, {}, Effect::none},
    {247, {array_of(Update_Electronic_Fence_Config_Cmd), ack<Parser_Update_Electronic_Fence_Config>, Mark::add_one}, {}, Effect::none},
    {248, {array_of(Delete_Electronic_Fence_Config_Cmd), ack<Parser_delete_Electronic_Fence_Config>, Mark::add_one}, {}, Effect::none},
    {249, {array_of(Get_Electronic_Fence_List_Name_Cmd), fence_names, Mark::add_one}, {}, Effect::none},
    {250, {array_of(Given_Electronic_Fence_Config_Cmd), line_out<ElectronicFenceConfig, Parser_Given_Electronic_Fence_Config>, Mark::add_one}, {}, Effect::none},
    {251, {array_of(Get_Electronic_Fence_List_Info_Cmd), fence_list, Mark::add_one}, {}, Effect::none},
    {252, {array_of(Set_Modbustcp_Mode_Cmd), ack<Parser_Set_Modbustcp_Mode>, Mark::add_one}, {}, Effect::none},
    {253, {array_of(Close_Modbustcp_Mode_Cmd), ack<Parser_Close_Modbustcp_Mode>, Mark::add_one}, {}, Effect::none},
    {254, {array_of(Set_Self_Collision_Enable_Cmd), ack<Parser_Set_Self_Collision_Enable>, Mark::add_one}, {}, Effect::none},
    {255, {array_of(Get_Self_Collision_Enable_Cmd), line_out<int, Parser_Get_Self_Collision_Enable>, Mark::add_one}, {}, Effect::none},
    {256, {array_of(Set_Virtual_Wall_Config_Cmd), ack<Parser_Set_Config>, Mark::add_one}, {}, Effect::none},
    {257, {array_of(Get_Virtual_Wall_Config_Cmd), line_out<ElectronicFenceConfig, Parser_Get_Electronic_Fence_Config>, Mark::add_one}, {}, Effect::none},
    {258, {array_of(Set_Virtual_Wall_Enable_Cmd), ack<Parser_Set_High_Speed_Eth>, Mark::add_one}, {}, Effect::none},
    {259, {array_of(Get_Virtual_Wall_Enable_Cmd), fence_enable, Mark::add_one}, {}, Effect::none},
    {260, {array_of(Update_Work_Frame_Cmd), ack<Parser_Update_State>, Mark::add_one}, {}, Effect::none},
    {261, {array_of(Update_Tool_Frame_Cmd), ack<Parser_Update_State>, Mark::add_one}, {}, Effect::none},
    {262, {array_of(Update_Program_Trajectory_Cmd), ack<Parser_Update_State>, Mark::add_one}, {}, Effect::none},
    {263, {array_of(Set_Default_Run_Program_Cmd), ack<Parser_Set_High_Speed_Eth>, Mark::add_one}, {}, Effect::none},
    {264, {array_of(Get_Default_Run_Program_Cmd), line_out<int, Parser_Get_id>, Mark::add_one}, {}, Effect::none},
    {265, {array_of(Add_Global_Waypoint_Cmd), ack<Parser_Add_State>, Mark::add_one}, {}, Effect::none},
    {266, {array_of(Update_Global_Waypoint_Cmd), ack<Parser_Update_State>, Mark::add_one}, {}, Effect::none},
    {267, {array_of(Delete_Global_Waypoint_Cmd), ack<Parser_Delete_State>, Mark::add_one}, {}, Effect::none},
    {268, {array_of(Given_Global_Waypoint_Cmd), sock_line_out<Waypoint, Parser_Given_Global_Waypoint>, Mark::add_one}, {}, Effect::none},
    {269, {array_of(Get_Global_Waypoint_List_Cmd), sock_line_out<WaypointsList, Parser_Get_Global_Waypoints_List>, Mark::add_one}, {}, Effect::none},
    {270, {array_of(Read_Multiple_intput_Registers_Cmd), register_values, Mark::add_one}, {}, Effect::none},
    {272, {array_of(Set_Drag_Teach_Sensitivity_Cmd), ack<Parser_Set_Joint_Zero_Offset>, Mark::set_one}, {}, Effect::none},
    {273, {array_of(Get_Drag_Teach_Sensitivity_Cmd), out_line<int, Parser_Get_Drag_Teach_Sensitivity>, Mark::set_one}, {}, Effect::none},
    {274, {array_of(Set_Hand_Follow_Angle_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
    {275, {array_of(Set_Hand_Follow_Pos_Cmd), ack<Parser_Set_Hand>, Mark::set_one}, {}, Effect::none},
};

constexpr int max_code = 300;

}  // namespace

const Row* find(int code) {
    static const std::array<const Row*, max_code> by_code = [] {
        std::array<const Row*, max_code> index{};
        for (const Row& row : rows) index[row.code] = &row;
        return index;
    }();
    return code > 0 && code < max_code ? by_code[code] : nullptr;
}

}  // namespace nq::route
