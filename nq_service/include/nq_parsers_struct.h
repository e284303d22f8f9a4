// Records filled by the structured reply parsers (frames, arm state, motion,
// waypoints, versions, network, devices, programs and safety zones) and the
// parsers themselves, first and second generation.
//
// Text fields are fixed arrays; every copy from a reply is bounded by its field.
#ifndef NQ_PARSERS_STRUCT_H
#define NQ_PARSERS_STRUCT_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_command_types.h"
#include "nq_types.h"

// Width of the buffer Parser_Get_Arm_Hardware_Version writes (text and zero byte).
#define NQ_HARDWARE_VERSION_BYTES 50
// Capacities of the list records. A reply listing more names, waypoints,
// programs, zones, envelope entries, error codes or program loops than its
// record holds fills the record and its parser gives 10.
#define NQ_NAME_LIST_CAPACITY 10
// A caller that parses a waypoint list supplies the whole WaypointsList, since the parser may fill
// up to 100 entries before it reports that more were listed.
#define NQ_WAYPOINT_LIST_CAPACITY 100
#define NQ_PROGRAM_LIST_CAPACITY 100
// This is an array length, while the 10 returned by a parser is a status, and the two only happen
// to be equal. For a reply with 12 zones, 10 are stored and the status is 10, so the stored
// entries are a partial list.
#define NQ_FENCE_LIST_CAPACITY 10
#define NQ_ENVELOPE_CAPACITY 5
// The value must stay at or below 255, because JOINT_STATE counts its stored codes in a uint8_t.
#define NQ_ERROR_CODE_CAPACITY 24

// FRAME, a tool or work frame, is in nq_types.h.

// One frame name of at most 10 characters.
typedef struct {
    // Ten characters and the zero byte take 11 of the 12 bytes. The size is asserted below, so
    // widening the name also changes the stride of each array of FRAME_NAME.
    char name[12];
} FRAME_NAME;

// A whole list of frame names as the command API hands it out.
typedef struct {
    // The array has no count beside it, so the number of names in use has to travel separately, as
    // the list parsers do through their count argument.
    FRAME_NAME names[NQ_NAME_LIST_CAPACITY];
} NAMES;

// One safety-zone name of at most 10 characters.
typedef struct {
    // It has the same 12-byte shape as FRAME_NAME but is a separate type, so zone names and frame
    // names cannot be passed for each other without a cast.
    char name[12];
} ElectronicFenceNames;

// Full joint state.
typedef struct {
    // The per-joint arrays have room for seven joints. On a six-joint arm the controller's arrays
    // have six items, so index 6 carries no joint value from the reply.
    float temperature[7];
    float voltage[7];
    float current[7];
    uint8_t en_flag[7];
    uint16_t err_flag[7];
    // Only the first err_len entries of err come from the reply, so a reader loops to err_len and
    // not to the capacity. It is at most 24, even when the reply lists more codes.
    uint8_t err_len;  // error codes stored in err
    uint16_t err[NQ_ERROR_CODE_CAPACITY];
} JOINT_STATE;

// Kind of trajectory the arm is running.
typedef enum {
    // The trajectory parser returns its type through an int pointer, so these numbers are compared
    // with a plain int. Renumbering them would change what existing callers see.
    ARM_CTRL_NONE = 0,
    ARM_CTRL_MOVEJ = 1,
    ARM_CTRL_MOVEL = 2,
    ARM_CTRL_MOVEC = 3,
    ARM_CTRL_RE_TRAJECTORY = 4,
    ARM_CTRL_MOVES = 5,
    ARM_CTRL_BLEND = 6,
} ARM_CTRL_MODES;

// The controller's software information.
typedef struct {
    // The fields are char arrays of different widths with no padding between them: 10 + 20 + 20 +
    // 10 + 5 + 20 + 10 = 95 bytes, the size asserted below. Changing a width moves each field
    // after it.
    char product_version[10];
    char algorithm_version[20];
    char ctrl_build_time[20];
    char ctrl_version[10];
    // The narrowest field of the record: four characters and a zero byte, so a longer text from
    // the reply cannot be kept whole.
    char dynamic_model_version[5];
    char plan_build_time[20];
    char plan_version[10];
} ArmSoftwareInfo;

// Wi-Fi settings as read back from the controller. The int comes first and the text fields add up
// to 104 bytes, so the record is 108 bytes without padding, which nq_network.h asserts. The
// password is part of the record, so printing or storing a whole WiFi_Info exposes it.
typedef struct {
    int channel;
    char ip[16];
    // A colon-separated MAC address has 17 characters, which with the zero byte fills the field
    // exactly. Likewise the 16 bytes of ip and mask fit the longest dotted IPv4 text, 15
    // characters and a zero byte.
    char mac[18];
    char mask[16];
    char mode[5];
    char password[16];
    // A Wi-Fi network name has at most 32 bytes, so 33 leaves room for the zero byte.
    char ssid[33];
} WiFi_Info;

// Gripper feedback. The two bool fields come before the ints, so with a one-byte bool and a
// four-byte int there are two padding bytes before error. Compare records field by field, because
// padding bytes have no defined value.
typedef struct {
    bool enable;
    bool status;
    int error;
    int mode;
    int current_force;
    int temperature;
    int actpos;
} GripperState;

// Extension joint configuration.
typedef struct {
    int rpm_max;
    int rpm_acc;
    int conversin_coe;
    int limit_min;
    int limit_max;
} ExpandConfig;

// What the command API hands out for a program-state query.
typedef struct {
    int run_state;
    int id;
    int edit_id;
    int plan_num;
    // These two arrays hold 10 entries, while Parser_Get_Program_Run_State may write
    // NQ_PROGRAM_LOOP_CAPACITY (50) to each of its loop outputs. Passing them straight to that
    // parser could overrun the record, so parse into 50-entry buffers and copy at most 10. The
    // record also has no field for the loop count.
    int loop_num[10];
    int loop_cont[10];
    int step_mode;
    int plan_speed;
} ProgramRunState;

#ifdef __cplusplus
// The size checks stop a C++ build when a field change alters a record that callers share in
// binary form. A C build skips them, and a swap of two fields of equal size passes unnoticed.
static_assert(sizeof(FRAME) == 68, "FRAME layout");
static_assert(sizeof(FRAME_NAME) == 12, "FRAME_NAME layout");
static_assert(sizeof(ArmSoftwareInfo) == 95, "ArmSoftwareInfo layout");
static_assert(sizeof(ElectronicFenceNames) == 12, "ElectronicFenceNames layout");
static_assert(sizeof(ExpandConfig) == 20, "ExpandConfig layout");
#endif

// Frames, arm state, motion replies and waypoints.
NQ_API int Parser_Get_Current_Tool_Frame(char* line, FRAME* out);
NQ_API int Parser_Get_Given_Tool_Frame(char* line, FRAME* out);
NQ_API int Parser_Get_Current_Work_Frame(char* line, FRAME* out);
// Unlike the other frame parsers, this one fills a separate name buffer and Pose instead of a
// FRAME. line and name are both char pointers, so swapping them compiles without a warning.
NQ_API int Parser_Get_Given_Work_Frame(char* line, char* name, Pose* pose);
// names must point to NQ_NAME_LIST_CAPACITY entries, whatever number of frames the caller expects,
// because the parser knows only that limit.
NQ_API int Parser_Get_All_Tool_Frame(char* line, FRAME_NAME* names, int* count);
NQ_API int Parser_Get_All_Work_Frame(char* line, FRAME_NAME* names, int* count);
NQ_API int Parser_Get_Electronic_Fence_List_Names(char* line, ElectronicFenceNames* names, int* count);
// sock is not read from here: it selects the connection whose joint count, 6 or 7, gives the
// expected length of the joint array. Give joint room for seven values.
NQ_API int Parser_Arm_State(int sock, char* line, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count);
NQ_API int Parser_Arm_All_State(int sock, char* line, JOINT_STATE* out);
NQ_API int Parser_Get_Current_Trajectory(int sock, char* line, int* type, float* values);
NQ_API int Parser_Receive_State(char* line, int* move_kind);
NQ_API int Parser_Plan_Feedback(char* line, int* device, int* trajectory_connect);
NQ_API int Parser_Drag_Trajectory_Origin(char* line, int* device);
NQ_API int Parser_Movej_CANFD(int sock, char* line, Pose* pose, float* joint, int16_t* arm_err);
NQ_API int Parser_Force_Position_Move(int sock, char* line, float* joint, float* force, int* force_value,
                                      int16_t* arm_err);
NQ_API int Parser_Given_Global_Waypoint(int sock, char* line, Waypoint* out);
NQ_API int Parser_Get_Global_Waypoints_List(int sock, char* line, WaypointsList* out);

// Versions, network, devices, programs and zones.
// out must hold NQ_HARDWARE_VERSION_BYTES.
NQ_API int Parser_Get_Arm_Hardware_Version(char* out, char* line);
// plan, ctrl, kernel1, kernel2 hold 50 bytes, product 52 (product may be null).
NQ_API int Parser_Get_Arm_Software_Version(char* plan, char* ctrl, char* kernel1, char* kernel2, char* product,
                                           char* line);
NQ_API int Parser_Get_Arm_Software_Info(char* line, ArmSoftwareInfo* out);
// Each text field holds 20 bytes.
NQ_API int Parser_Get_High_Ethernet(char* ip, char* mask, char* gateway, char* mac, char* line);
// The outputs come before line and all four arguments are char pointers, so the compiler cannot
// catch a wrong order. The 20-byte minimum applies to ip, mask and mac here too.
NQ_API int Parser_Get_Wired_Net(char* ip, char* mask, char* mac, char* line);
NQ_API int Parser_Get_Wifi_Net(WiFi_Info* out, char* line);
NQ_API int Parser_Get_Gripper_State(char* line, GripperState* out);
NQ_API int Parser_Expand_Get_Config(char* line, ExpandConfig* out);
NQ_API int Parser_Get_Realtime_Push(char* line, Realtime_Push_Config* out);
NQ_API int Parser_Get_Program_Trajectory_List(char* line, ProgramTrajectoryData* out);
// loop_num and loop_cont hold NQ_PROGRAM_LOOP_CAPACITY values each.
#define NQ_PROGRAM_LOOP_CAPACITY 50
// The outputs do not follow the field order of ProgramRunState: edit_id comes last and plan_speed
// precedes step_mode. Nearly all are int pointers, so a mix-up compiles and simply stores values
// in the wrong place.
NQ_API int Parser_Get_Program_Run_State(char* line, int* run_state, int* id, int* plan_num, int* loop_num,
                                        int* loop_cont, int* loop_count, int* plan_speed, int* step_mode, int* edit_id);
// enable_state is a single byte while the other two outputs are ints. Casting an int's address to
// fit would leave its remaining bytes unset.
NQ_API int Parser_Get_Electronic_Fence_Enable(char* line, uint8_t* enable_state, int* in_out_side,
                                              int* effective_region);
NQ_API int Parser_Get_Electronic_Fence_Config(char* line, ElectronicFenceConfig* out);
NQ_API int Parser_Given_Electronic_Fence_Config(char* line, ElectronicFenceConfig* out);
// list must have room for NQ_FENCE_LIST_CAPACITY records, since no size is passed in.
NQ_API int Parser_Get_Electronic_Fence_List_Info(char* line, ElectronicFenceConfig* list, int* count);
NQ_API int Parser_Get_Tool_Envelope(char* line, ToolEnvelopeList* out);

// Second generation: twins of the first-generation parsers.
NQ_API int Parser_Joint_Zero_Pos_E(char* line);
NQ_API int Parser_Joint_Speed_E(char* line);
NQ_API int Parser_Joint_Acc_E(char* line);
NQ_API int Parser_Joint_Min_Pos_E(char* line);
NQ_API int Parser_Joint_Max_Pos_E(char* line);
NQ_API int Parser_Joint_EN_State_E(char* line);
NQ_API int Parser_Joint_Err_Clear_E(char* line);
NQ_API int Parser_Start_Calibrate_E(char* line);
NQ_API int Parser_Arm_Line_Speed_E(char* line);
NQ_API int Parser_Arm_Line_Acc_E(char* line);
NQ_API int Parser_Arm_Angular_Speed_E(char* line);
NQ_API int Parser_Arm_Angular_Acc_E(char* line);
NQ_API int Parser_Arm_Tip_Init_E(char* line);
NQ_API int Parser_Set_Collision_Stage_E(char* line);
NQ_API int Parser_Set_DH_Data_E(char* line);
NQ_API int Parser_Set_Joint_Zero_Offset_E(char* line);
NQ_API int Parser_Set_Hand_E(char* line);
NQ_API int Parser_Set_High_Speed_Eth_E(char* line);
NQ_API int Parser_Set_Tool_DO_State_E(char* line);
NQ_API int Parser_Arm_Servo_State_E(char* line);
NQ_API int Parser_Set_System_State_Servo_E(char* line);
NQ_API int Parser_Auto_Set_Tool_Frame_E(char* line);
NQ_API int Parser_Manual_Set_Tool_Frame_E(char* line);
NQ_API int Parser_Change_Tool_Frame_E(char* line);
NQ_API int Parser_Delete_Tool_Frame_E(char* line);
NQ_API int Parser_Auto_Set_Work_Frame_E(char* line);
NQ_API int Parser_Manual_Set_Work_Frame_E(char* line);
NQ_API int Parser_Delete_Work_Frame_E(char* line);
NQ_API int Parser_Change_Work_Frame_E(char* line);
NQ_API int Parser_Set_Arm_Init_Pose_E(char* line);
NQ_API int Parser_Move_Stop_E(char* line);
NQ_API int Parser_Move_Pause_E(char* line);
NQ_API int Parser_Move_Continue_E(char* line);
NQ_API int Parser_Clear_Current_Trajectory_E(char* line);
NQ_API int Parser_Clear_All_Trajectory_E(char* line);
NQ_API int Parser_Set_Gripper_E(char* line);
NQ_API int Paser_Timer_E(char* line);
NQ_API int Parser_Joint_Teach_E(char* line);
NQ_API int Parser_Pos_Teach_E(char* line);
NQ_API int Parser_Ort_Teach_E(char* line);
NQ_API int Parser_Teach_Stop_E(char* line);
NQ_API int Parser_Set_Arm_Power_E(char* line);
NQ_API int Parser_Clear_System_Err_E(char* line);
NQ_API int Parser_Clear_Force_Data_E(char* line);
NQ_API int Parser_Set_Popup_E(char* line);
NQ_API int Parser_Set_AO_State_E(char* line);
NQ_API int Parser_Set_Tool_Voltage_E(char* line);
NQ_API int Parser_Set_Gripper_Route_E(char* line);
NQ_API int Parser_Drag_Teach_E(char* line);
NQ_API int Parser_Run_Drag_Trajectory_E(char* line);
NQ_API int Parser_Pause_Drag_Trajectory_E(char* line);
NQ_API int Parser_Continue_Drag_Trajectory_E(char* line);
NQ_API int Parser_Stop_Drag_Trajectory_E(char* line);
NQ_API int Parser_Stop_Force_Sensor_E(char* line);
NQ_API int Parser_Write_single_coil_E(char* line);
NQ_API int Parser_Set_Car_Station_E(char* line);
NQ_API int Parser_Add_Waypoint_E(char* line);
NQ_API int Parser_Set_TEACH_FRAME_E(char* line);
NQ_API int Parser_RunProject_E(char* line);
NQ_API int Parser_Get_Arm_Line_Speed_E(char* line, float* out);
NQ_API int Parser_Get_Arm_Line_Acc_E(char* line, float* out);
NQ_API int Parser_Get_Arm_Angular_Speed_E(char* line, float* out);
NQ_API int Parser_Get_Arm_Angular_Acc_E(char* line, float* out);
NQ_API int Parser_Get_Arm_Plan_Num_E(int* out, char* line);
NQ_API int Parser_Get_Arm_Power_State_E(int* out, char* line);
NQ_API int Parser_Get_DO_State_E(char* line, uint8_t* out);
NQ_API int Parser_Get_DI_State_E(char* line, uint8_t* out);
NQ_API int Parser_Get_AO_State_E(char* line, uint8_t* out);
NQ_API int Parser_Get_AI_State_E(char* line, uint8_t* out);
NQ_API int Parser_Get_Tool_Voltage_E(char* line, uint8_t* out);
NQ_API int Parser_Controller_State_E(char* line, float* voltage, float* current, float* temperature, int16_t* err_flag);
NQ_API int Parser_Get_DH_Data_E(char* line, float* d1, float* d2, float* d3, float* d4, float* d5);
NQ_API int Parser_Get_Install_Pose_E(char* line, float* x, float* y, float* z);
NQ_API int Parser_Get_System_Runtime_E(char* state, int* day, int* hour, int* min, int* sec, char* line);
NQ_API int Parser_Get_Joint_Odom_E(char* state, float* odom, char* line);
NQ_API int Parser_Get_Tool_IO_State_E(float* modes, float* states, char* line);
NQ_API int Parser_Get_Car_State_E(int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                                  int* station_num, char* line);
// The exported name has a third "e" that its first-generation twin Paser_Get_Joint_Degree lacks.
// Callers link against this exact spelling.
NQ_API int Paser_Get_Joint_Degreee_E(char* line, float* joint);
// As a twin of the first-generation parser it needs the same NQ_HARDWARE_VERSION_BYTES buffer in
// out, and again out comes before line.
NQ_API int Parser_Get_Arm_Hardware_Version_E(char* out, char* line);
NQ_API int Parser_Set_DO_State_E(char* line);
NQ_API int Parser_Set_Tool_DO_State_2_E(char* line);
NQ_API int Parser_Set_Net_State_E(char* line);

// Second generation: parsers that differ from their namesakes.
NQ_API int Parser_Get_Collision_Stage_E(int* out, char* line);
NQ_API int Parser_Get_Tool_Software_Version_E(int* out, char* line);
NQ_API int Parser_Get_read_coils_E(char* line, int* out);
NQ_API int Parser_Get_Current_Tool_Frame_E(char* line, FRAME* out);
NQ_API int Parser_Get_Given_Tool_Frame_E(char* line, FRAME* out);
NQ_API int Parser_Get_Current_Work_Frame_E(char* line, FRAME* out);
NQ_API int Parser_Get_Given_Work_Frame_E(char* line, Pose* pose);
NQ_API int Parser_Get_All_Tool_Frame_E(char* line, FRAME_NAME* names, int* count);
NQ_API int Parser_Get_All_Work_Frame_E(char* line, FRAME_NAME* names, int* count);
NQ_API int Parser_Plan_Feedback_E(char* line);
NQ_API int Parser_Drag_Trajectory_Origin_E(char* line);
// The versions come back as ints here, where the first generation fills text buffers, and there is
// no product output.
NQ_API int Parser_Get_Arm_Software_Version_E(int* plan, int* ctrl, int* kernel1, int* kernel2, char* line);
// DI is an array of bytes here but of ints in Parser_IO_Input. Four inputs take 4 bytes instead of
// 16, so buffers cannot be shared between the generations.
NQ_API int Parser_IO_Input_E(char* line, uint8_t* DI, float* AI);
NQ_API int Parser_IO_Output_E(char* line, uint8_t* DO, float* AO);
// The mode output precedes the state output and both are int arrays, while Parser_Get_IO_State
// takes the state first, as bytes. Swapped arguments would compile.
NQ_API int Parser_Get_IO_State_NC_E(char* line, int* io_mode, int* io_state);
NQ_API int Parser_Get_Force_Data_E(char* line, float* force_data);
NQ_API int Parser_Set_Force_Sensor_E(char* line);
NQ_API int Parser_Get_Fz_E(char* line, float* Fz);
NQ_API int Parser_Get_Lift_Speed_E(int* height, int* current, int* err_flag, char* line);
// Without the err_line output of Parser_SendFile, a caller learns that a project was refused but
// not at which line.
NQ_API int Parser_SendFile_E(char* line);

// Second generation: parsers without a first-generation counterpart.
NQ_API int Parser_Set_Lift_Version_E(char* line);
NQ_API int Parser_Set_Sale_Version_E(char* line);
NQ_API int Parser_Run_UpdateSoftware_E(char* line);
NQ_API int Parser_Set_Arm_Run_Mode_NC_E(char* line);
NQ_API int Parser_Get_Arm_Run_Mode_NC_E(char* line, int* mode);
NQ_API int Parser_Get_Update_scale_E(char* line, int* scale);
NQ_API int Parser_Get_Popup_E(char* line, int* content);
NQ_API int Parser_Save_Drag_Teach_File_Block_NC_E(char* line, int* point_total);

#endif  // NQ_PARSERS_STRUCT_H
