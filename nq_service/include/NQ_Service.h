// The library's facade: one class whose methods Service_<name> forward to the
// plain functions of the same name, with the same arguments and result. A few
// overloads add conveniences: records through shared pointers, frame names as
// one NAMES record, the trajectory type as an int, and 4x4 arrays in place of
// a Matrix's data. The class has no data; any number of objects behave alike.
#ifndef NQ_SERVICE_H
#define NQ_SERVICE_H

#include <stdint.h>

#include <memory>

#include "nq_commands.h"
#include "nq_description.h"
#include "nq_drag_teach.h"
#include "nq_export.h"
#include "nq_force.h"
#include "nq_gen2.h"
#include "nq_gripper.h"
#include "nq_hand.h"
#include "nq_ikine.h"
#include "nq_io.h"
#include "nq_kinematics.h"
#include "nq_lift.h"
#include "nq_link.h"
#include "nq_mobile_base.h"
#include "nq_modbus.h"
#include "nq_motion.h"
#include "nq_network.h"
#include "nq_parsers_struct.h"
#include "nq_programs.h"
#include "nq_realtime.h"
#include "nq_routing.h"
#include "nq_safety_zones.h"
#include "nq_types.h"
#include "nq_waypoints.h"

// Records that cross the facade keep their layout. Pose, Quat, Euler, Matrix,
// FRAME, Realtime_Push_Config, RobotStatus and ForcePositionMove are pinned
// beside their definitions; these two are pinned here.
static_assert(sizeof(NAMES) == 120, "NAMES layout");
// A member added or repacked would leave a program and the library disagreeing on where the fields
// lie, so a changed size stops the build. The check sees the total size alone: two members of
// equal size that change places pass it, so keep their order too. For NAMES, ten names in 120
// bytes leave 12 bytes for each, eleven characters and the closing zero.
static_assert(sizeof(CallbackData) == 116, "CallbackData layout");

// What a call works on is found through its arguments, not through the object: two objects given
// the same sock address the same connection and share its reply records and its turns to wait. The
// methods are neither static nor const, so a call needs a modifiable object. There are no default
// arguments; overloads are told apart by the number and types of what is passed. Changing a
// parameter list changes the exported C++ symbol, so programs using it must be rebuilt.
class NQ_VISIBLE NQ_Service {
public:
    // No destructor is declared and there are no members to release, so letting an object go
    // closes no connection and does not call Service_NQ_API_UnInit. The caller does both
    // explicitly.
    NQ_Service();

    // Start-up and connection.
    int Service_NQ_API_Init(int dev_mode, NQ_Callback cb);
    int Service_NQ_API_UnInit();
    const char* Service_API_Version();
    const char* Service_Algo_Version();
    int Service_Arm_Socket_Start(const char* ip, int port, int timeout);
    // A close also reaches callers on other threads: a wait built on waits.h that is running on
    // this connection ends at once with 5 instead of going on to its time limit. A transfer's hold
    // on the queued texts ends with the close as well.
    void Service_Arm_Socket_Close(int sock);
    int Service_Arm_Socket_State(int sock);

    // Planned moves and their control.
    int Service_Movej_Cmd(int sock, const float* joint, uint8_t v, uint8_t r, int trajectory_connect, bool block);
    // In the dispatcher pattern of value_rows.h, block picks between sending and waiting for the
    // controller's status, and queueing the text and returning; a 0 from the second says it was
    // queued, not that the controller accepted it. By waits.h, a wait for a move's completion has
    // no limit of its own: it ends with 7 when m_nOutTime is lowered below the time already
    // waited, or with 5 when the connection closes.
    int Service_MoveRotate_Cmd(int sock, int axis, float angle, Pose frame, uint8_t v, uint8_t r,
                               int trajectory_connect, bool block);
    // unused has no default, so it must be passed between z and v or the call does not compile.
    // joint is a pointer to non-const here, while Service_Movej_Cmd takes const float*, so an
    // array that is const has to be copied first.
    int Service_MoveCartesianTool_Cmd(int sock, float* joint, float x, float y, float z, int unused, uint8_t v,
                                      uint8_t r, int trajectory_connect, bool block);
    // pose is copied at the call, so the caller may reuse its record afterwards. v and r are
    // neighbours of the same 8-bit type: swapped arguments still compile, and a larger int is cut
    // to its low eight bits, so 300 arrives as 44. Check the range before calling.
    int Service_Movel_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block);
    int Service_Moves_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block);
    // The point passed through comes before the end point, and both are of type Pose, so the
    // compiler does not notice an exchange. loop is an 8-bit number placed before the int
    // trajectory_connect; those two convert to each other silently as well.
    int Service_Movec_Cmd(int sock, Pose pose_via, Pose pose_to, uint8_t v, uint8_t r, uint8_t loop,
                          int trajectory_connect, bool block);
    int Service_Movej_P_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block);
    int Service_Move_Stop_Cmd(int sock, bool block);
    int Service_Move_Slow_Stop_Cmd(int sock, bool block);
    int Service_Move_Pause_Cmd(int sock, bool block);
    int Service_Move_Continue_Cmd(int sock, bool block);
    int Service_Clear_Current_Trajectory(int sock, bool block);
    int Service_Clear_All_Trajectory(int sock, bool block);
    // The later overload takes int* for the type, because an int* does not convert to
    // ARM_CTRL_MODES*. A bare nullptr for that argument fits both overloads and is ambiguous; pass
    // a typed pointer to choose one.
    int Service_Get_Current_Trajectory(int sock, ARM_CTRL_MODES* type, float* data);

    // Real-time streams.
    int Service_Movej_CANFD(int sock, const float* joint, bool follow, float expand);
    // expand stands between follow and trajectory_mode in the joint form. The pose form,
    // Service_Movep_CANFD_With_Radio, has no expand, so the tail of an argument list cannot be
    // carried from one to the other unchanged.
    int Service_Movej_CANFD_With_Radio(int sock, const float* joint, bool follow, float expand, uint8_t trajectory_mode,
                                       uint8_t radio);
    int Service_Movep_CANFD(int sock, Pose pose, bool follow);
    int Service_Movep_CANFD_With_Radio(int sock, Pose pose, bool follow, uint8_t trajectory_mode, uint8_t radio);
    int Service_Movej_Follow(int sock, const float* joint);
    int Service_Movep_Follow(int sock, Pose pose);
    int Service_Start_Force_Position_Move(int sock, bool block);
    // The pose and the joint form take the same five trailing arguments in the same order, sensor,
    // mode, dir, force and follow; Service_Force_Position_Move takes one record by value instead.
    // A parameter added to one of the two long forms should go in the same place in the other.
    int Service_Force_Position_Move_Pose(int sock, Pose pose, uint8_t sensor, uint8_t mode, int dir, float force,
                                         bool follow);
    int Service_Force_Position_Move(int sock, ForcePositionMove sample);
    int Service_Force_Position_Move_Joint(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir,
                                          float force, bool follow);
    int Service_Stop_Force_Position_Move(int sock, bool block);

    // Jog, step and teach frame.
    int Service_Joint_Teach_Cmd(int sock, uint8_t joint, uint8_t direction, uint8_t v, bool block);
    int Service_Pos_Teach_Cmd(int sock, POS_TEACH_MODES type, uint8_t direction, uint8_t v, bool block);
    int Service_Ort_Teach_Cmd(int sock, ORT_TEACH_MODES type, uint8_t direction, uint8_t v, bool block);
    int Service_Teach_Stop_Cmd(int sock, bool block);
    int Service_Joint_Step_Cmd(int sock, uint8_t joint, float step, uint8_t v, bool block);
    int Service_Pos_Step_Cmd(int sock, POS_TEACH_MODES type, float step, uint8_t v, bool block);
    int Service_Ort_Step_Cmd(int sock, ORT_TEACH_MODES type, float step, uint8_t v, bool block);
    int Service_Set_Teach_Frame(int sock, int frame_type, bool block);
    int Service_Get_Teach_Frame(int sock, int* frame_type);

    // Arm state, initial pose and install angles.
    int Service_Get_Current_Arm_State(int sock, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count);
    int Service_Get_Joint_Temperature(int sock, float* temperature);
    int Service_Get_Joint_Current(int sock, float* current);
    int Service_Get_Joint_Voltage(int sock, float* voltage);
    int Service_Get_Joint_Degree(int sock, float* joint);
    int Service_Get_Arm_All_State(int sock, JOINT_STATE* state);
    int Service_Get_Arm_Plan_Num(int sock, int* plan);
    int Service_Set_Arm_Init_Pose(int sock, const float* joint, bool block);
    int Service_Get_Arm_Init_Pose(int sock, float* joint);
    int Service_Set_Install_Pose(int sock, float x, float y, float z, bool block);
    int Service_Get_Install_Pose(int sock, float* x, float* y, float* z);

    // Real-time push.
    void Service_Realtime_Arm_Joint_State(void (*callback)(RobotStatus));
    // Pair this with the getter when one field is to change: read the configuration, alter the
    // field, then pass the record back. It is taken by value here, so later changes to the
    // caller's copy have no effect until the next call.
    int Service_Set_Realtime_Push(int sock, Realtime_Push_Config config);
    int Service_Get_Realtime_Push(int sock, Realtime_Push_Config* config);

    // Joint configuration and drive limits.
    int Service_Set_Joint_Speed(int sock, unsigned char joint, float speed, bool block);
    int Service_Set_Joint_Acc(int sock, unsigned char joint, float acc, bool block);
    int Service_Set_Joint_Min_Pos(int sock, unsigned char joint, float position, bool block);
    int Service_Set_Joint_Max_Pos(int sock, unsigned char joint, float position, bool block);
    int Service_Set_Joint_EN_State(int sock, unsigned char joint, bool state, bool block);
    int Service_Set_Joint_Zero_Pos(int sock, unsigned char joint, bool block);
    int Service_Set_Joint_Err_Clear(int sock, unsigned char joint, bool block);
    // The pointer says nothing about how long the array is, so the caller provides room for every
    // value the plain function writes. The same holds for the other getters that fill a bare
    // array.
    int Service_Get_Joint_Speed(int sock, float* speeds);
    int Service_Get_Joint_Acc(int sock, float* accs);
    int Service_Get_Joint_Min_Pos(int sock, float* positions);
    int Service_Get_Joint_Max_Pos(int sock, float* positions);
    int Service_Get_Joint_EN_State(int sock, unsigned char* flags);
    // Both outputs are arrays of unsigned short, so exchanging them compiles and puts brake values
    // where errors are expected. Keep the order errors, brakes.
    int Service_Get_Joint_Err_Flag(int sock, unsigned short* errors, unsigned short* brakes);
    int Service_Get_Joint_Software_Version(int sock, int* versions);
    // The Drive setters have no block argument, unlike the setters of the same quantities above,
    // so a caller cannot choose the send-only form through them.
    int Service_Set_Joint_Drive_Speed(int sock, unsigned char joint, float speed);
    int Service_Set_Joint_Drive_Acc(int sock, unsigned char joint, float acc);
    int Service_Set_Joint_Drive_Min_Pos(int sock, unsigned char joint, float position);
    int Service_Set_Joint_Drive_Max_Pos(int sock, unsigned char joint, float position);
    int Service_Get_Joint_Drive_Speed(int sock, float* speeds);
    int Service_Get_Joint_Drive_Acc(int sock, float* accs);
    int Service_Get_Joint_Drive_Min_Pos(int sock, float* positions);
    int Service_Get_Joint_Drive_Max_Pos(int sock, float* positions);
    int Service_Auto_Fix_Joint_Over_Soft_Limit(int sock, bool block);

    // Arm-level settings.
    int Service_Set_Arm_Line_Speed(int sock, float speed, bool block);
    int Service_Set_Arm_Line_Acc(int sock, float acc, bool block);
    int Service_Set_Arm_Angular_Speed(int sock, float speed, bool block);
    int Service_Set_Arm_Angular_Acc(int sock, float acc, bool block);
    int Service_Get_Arm_Line_Speed(int sock, float* speed);
    int Service_Get_Arm_Line_Acc(int sock, float* acc);
    int Service_Get_Arm_Angular_Speed(int sock, float* speed);
    int Service_Get_Arm_Angular_Acc(int sock, float* acc);
    int Service_Set_Arm_Tip_Init(int sock, bool block);
    int Service_Set_Collision_Stage(int sock, int stage, bool block);
    int Service_Get_Collision_Stage(int sock, int* stage);
    // The five floats are told apart by position alone, and Service_Get_DH_Data returns them in
    // the same order, d1 to d5. A change of order must be made in both, or values read back and
    // set again land in different places.
    int Service_Set_DH_Data(int sock, float d1, float d2, float d3, float d4, float d5, bool block);
    int Service_Get_DH_Data(int sock, float* d1, float* d2, float* d3, float* d4, float* d5);
    int Service_Set_Joint_Zero_Offset(int sock, const float* offsets, bool block);
    int Service_Set_Arm_Dynamic_Parm(int sock, const float* parms, bool block);
    int Service_Get_Tool_Software_Version(int sock, int* version);
    int Service_Set_Arm_Servo_State(int sock, bool state, bool block);

    // Tool and work frames.
    int Service_Update_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y,
                                  float z);
    int Service_Update_Work_Frame(int sock, const char* frame_name, Pose frame_pose);
    int Service_Auto_Set_Tool_Frame(int sock, unsigned char point_num, bool block);
    int Service_Generate_Auto_Tool_Frame(int sock, const char* tool_name, float payload, float x, float y, float z,
                                         bool block);
    // payload comes before x, y and z, and the four are floats in a row, so a payload given last
    // compiles and shifts the other three by one. Service_Update_Tool_Frame takes the same list
    // without block; Service_Generate_Auto_Tool_Frame takes it without a pose.
    int Service_Manual_Set_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y,
                                      float z, bool block);
    int Service_Change_Tool_Frame(int sock, const char* tool_name, bool block);
    int Service_Delete_Tool_Frame(int sock, const char* tool_name, bool block);
    int Service_Get_Current_Tool_Frame(int sock, FRAME* frame);
    int Service_Get_Given_Tool_Frame(int sock, const char* tool_name, FRAME* frame);
    // names points at an array of FRAME_NAME and count at the number filled in. The frame list has
    // ten entries, so an array of ten has room for it. The overload with a shared NAMES record
    // spares the caller that array.
    int Service_Get_All_Tool_Frame(int sock, FRAME_NAME* names, int* count);
    int Service_Auto_Set_Work_Frame(int sock, const char* frame_name, unsigned char point_num, bool block);
    int Service_Manual_Set_Work_Frame(int sock, const char* frame_name, Pose frame_pose, bool block);
    int Service_Change_Work_Frame(int sock, const char* frame_name, bool block);
    int Service_Delete_Work_Frame(int sock, const char* frame_name, bool block);
    int Service_Get_Current_Work_Frame(int sock, FRAME* frame);
    // frame_name is a pointer to non-const, so a string literal does not convert to it; copy the
    // name into a char array first. Unlike the tool form, which fills a whole FRAME, this one
    // hands back a Pose.
    int Service_Get_Given_Work_Frame(int sock, char* frame_name, Pose* pose);
    int Service_Get_All_Work_Frame(int sock, FRAME_NAME* names, int* count);

    // Controller system.
    int Service_Get_Controller_State(int sock, float* voltage, float* current, float* temperature, uint16_t* err_flag);
    int Service_Set_Arm_Power(int sock, bool power, bool block);
    int Service_Get_Arm_Power_State(int sock, int* power_state);
    int Service_Clear_System_Err(int sock, bool block);
    int Service_Get_Arm_Software_Version(int sock, char* plan_version, char* ctrl_version, char* kernal1, char* kernal2,
                                         char* product_version);
    int Service_Get_System_Runtime(int sock, int* day, int* hour, int* min, int* sec);
    int Service_Clear_System_Runtime(int sock, bool block);
    int Service_Get_Joint_Odom(int sock, float* odom);
    int Service_Clear_Joint_Odom(int sock, bool block);
    int Service_Get_Arm_Software_Info(int sock, ArmSoftwareInfo* info);

    // Kinematics (no connection needed).
    int Service_Algo_Init_Sys_Data(RobotType type, SensorType sensor);
    // The setters of this group take no sock, and the class has no member to keep a value in, so
    // what they set belongs neither to a connection nor to an object. Code using a second
    // NQ_Service must not expect settings of its own.
    void Service_Algo_Set_Angle(float x, float y, float z);
    void Service_Algo_Get_Angle(float* x, float* y, float* z);
    // The result itself is the return value here and in the other conversions that return a Pose,
    // Matrix, Euler or Quat, so there is no status to test. Input that has to be checked is
    // checked before the call.
    Pose Service_Algo_Forward_Kinematics(const float* joint);
    void Service_Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse);
    // q_in and pose are read through pointers to const and q_out is written, so the answer comes
    // back through q_out while the returned int is free for the outcome. Look at it before using
    // q_out.
    int Service_Algo_Inverse_Kinematics(const float* q_in, const Pose* pose, float* q_out, uint8_t flag);
    int Service_Algo_Inverse_Kinematics_Wrap(const IK_Params* params);
    Pose Service_Algo_PoseMove(Pose p, const float* step, int frame);
    Pose Service_Algo_RotateMove(const float* joint, int axis, float angle, Pose f);
    Pose Service_Algo_End2Tool(Pose p);
    Pose Service_Algo_Tool2End(Pose p);
    Euler Service_Algo_Quaternion2Euler(Quat q);
    Quat Service_Algo_Euler2Quaternion(Euler e);
    Matrix Service_Algo_Euler2Matrix(Euler e);
    Matrix Service_Algo_Pos2Matrix(Pose p);
    Pose Service_Algo_Matrix2Pos(Matrix m);
    Pose Service_Algo_Base2WorkFrame(Matrix m, Pose p);
    Pose Service_Algo_WorkFrame2Base(Matrix m, Pose p);
    Pose Service_Algo_Cartesian_Tool(const float* joint, float x, float y, float z);
    void Service_Algo_Set_WorkFrame(const FRAME* f);
    void Service_Algo_Get_Curr_WorkFrame(FRAME* f);
    void Service_Algo_Set_ToolFrame(const FRAME* f);
    void Service_Algo_Get_Curr_ToolFrame(FRAME* f);
    void Service_Algo_Set_Joint_Max_Limit(const float* deg);
    void Service_Algo_Get_Joint_Max_Limit(float* deg);
    void Service_Algo_Set_Joint_Min_Limit(const float* deg);
    void Service_Algo_Get_Joint_Min_Limit(float* deg);
    void Service_Algo_Set_Joint_Max_Speed(const float* rpm);
    void Service_Algo_Get_Joint_Max_Speed(float* rpm);
    void Service_Algo_Set_Joint_Max_Acc(const float* v);
    void Service_Algo_Get_Joint_Max_Acc(float* v);
    int Service_Algo_Robot_Description(RobotType type, SensorType sensor, const char* prefix,
                                       const char* hardware_params, char* urdf, int size, int* length);
    const char* Service_Algo_Robot_Description_Name(RobotType type, SensorType sensor);

    // Shared-pointer forms: the record the pointer owns is filled; an empty
    // pointer gives 19 and nothing is asked.
    int Service_Get_Realtime_Arm_Joint_State(std::shared_ptr<RobotStatus>& state);
    // The shared pointer is taken by non-const reference, so it must be a named variable of
    // exactly this type: the temporary returned by std::make_shared does not bind. Create the
    // record first, then pass the variable. A bare nullptr chooses the raw-pointer overload
    // instead, not this one.
    int Service_Get_Realtime_Push(int sock, std::shared_ptr<Realtime_Push_Config>& config);
    int Service_Get_Current_Arm_State(int sock, float* joint, std::shared_ptr<Pose>& pose, uint16_t* err,
                                      uint8_t* err_count);
    int Service_Get_Arm_All_State(int sock, std::shared_ptr<JOINT_STATE>& state);
    int Service_Get_Arm_Software_Info(int sock, std::shared_ptr<ArmSoftwareInfo>& info);
    // An empty pointer leaves nothing to fill and is ignored.
    void Service_Algo_Get_Curr_WorkFrame(std::shared_ptr<FRAME>& frame);
    // With no return value, an empty pointer looks the same to the caller as a filled record. Test
    // the pointer before the call if the difference matters.
    void Service_Algo_Get_Curr_ToolFrame(std::shared_ptr<FRAME>& frame);

    // Frames through shared pointers; an empty pointer gives 19.
    int Service_Get_Current_Tool_Frame(int sock, std::shared_ptr<FRAME>& frame);
    int Service_Get_Current_Work_Frame(int sock, std::shared_ptr<FRAME>& frame);
    int Service_Get_Given_Tool_Frame(int sock, const char* tool_name, std::shared_ptr<FRAME>& frame);
    // As in the raw form, frame_name needs a writable char array and the result is a Pose, not a
    // FRAME. The pointer has to own a Pose before the call, since the record it owns is what gets
    // filled.
    int Service_Get_Given_Work_Frame(int sock, char* frame_name, std::shared_ptr<Pose>& pose);

    // All ten names of the frame list copied into one record (entries from
    // *count on are zero).
    int Service_Get_All_Tool_Frame(int sock, std::shared_ptr<NAMES>& names, int* count);
    // The caller allocates one NAMES record instead of an array of names. Read the entries below
    // *count; the zeroed ones after them are empty strings, not frames.
    int Service_Get_All_Work_Frame(int sock, std::shared_ptr<NAMES>& names, int* count);

    // The trajectory type as its integer value; 19 for a null pointer.
    int Service_Get_Current_Trajectory(int sock, int* mode, float* data);

    // 4x4 arrays (rows of four floats, translation in the fourth column) in
    // place of a Matrix's data; the Matrix's row and column counts stay as
    // they are. A null array is not touched (and not used).
    Matrix Service_Algo_Euler2Matrix(Euler e, float (*out)[4]);
    // A float m[4][4] converts to this parameter, while a flat float[16] or a float* does not.
    // With the translation in the fourth column, a pose's x, y and z are at out[0][3], out[1][3]
    // and out[2][3]. The Matrix is returned as well, so the result can be taken from either place.
    Matrix Service_Algo_Pos2Matrix(Pose p, float (*out)[4]);
    // m still supplies the row and column counts, so it must be a properly set up Matrix even when
    // in supplies the numbers. It is passed by value, so the caller's own Matrix keeps its data.
    // With a null in, the numbers already in m are used.
    Pose Service_Algo_Matrix2Pos(Matrix m, float (*in)[4]);
    Pose Service_Algo_Base2WorkFrame(Matrix frame, float (*in)[4], Pose p);
    // The array goes between the frame and the pose, next to the Matrix whose data it replaces.
    // Leaving it out gives a valid call too, to the two-argument form that uses the data in frame.
    Pose Service_Algo_WorkFrame2Base(Matrix frame, float (*in)[4], Pose p);

    // Network and communication settings, controller and tool I/O, Modbus.
    int Service_Set_WiFi_AP_Data(int sock, const char* wifi_name, const char* password);
    int Service_Set_WiFI_STA_Data(int sock, const char* router_name, const char* password);
    int Service_Set_USB_Data(int sock, int baudrate);
    int Service_Set_RS485(int sock, int baudrate);
    int Service_Get_Controller_RS485_Mode(int sock, int* mode, int* baudrate, int* modbus_timeout);
    int Service_Get_Tool_RS485_Mode(int sock, int* mode, int* baudrate, int* modbus_timeout);
    int Service_Set_Ethernet(int sock);
    int Service_Set_High_Speed_Eth(int sock, uint8_t mode, bool block);
    int Service_Set_High_Ethernet(int sock, const char* ip, const char* mask, const char* gateway);
    int Service_Get_High_Ethernet(int sock, char* ip, char* mask, char* gateway, char* mac);
    int Service_Save_Device_Info_All(int sock);
    int Service_Set_NetIP(int sock, const char* ip);
    // mac is the third buffer here but the fourth in Service_Get_High_Ethernet, which has gateway
    // before it. The buffers are char* without a length, so the compiler cannot tell them apart
    // and the caller has to size them.
    int Service_Get_Wired_Net(int sock, char* ip, char* mask, char* mac);
    int Service_Get_Wifi_Net(int sock, WiFi_Info* info);
    int Service_Get_Wifi_Net(int sock, std::shared_ptr<WiFi_Info>& info);
    int Service_Set_Net_Default(int sock);

    int Service_Get_IO_State(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode);
    int Service_Get_IO_State_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode, uint8_t* speed,
                                                uint8_t* speed_mode);
    int Service_Get_IO_Input(int sock, int* di, float* ai);
    int Service_Get_IO_Output(int sock, int* digital, float* analog);
    int Service_Set_Tool_DO_State(int sock, uint8_t io_num, bool state, bool block);
    // mode is a bool here, so each nonzero number passed becomes true: 2 and 1 are the same
    // request. Service_Set_IO_Mode takes an 8-bit number, which keeps such values apart.
    int Service_Set_Tool_IO_Mode(int sock, uint8_t io_num, bool mode, bool block);
    // Mode and state come back as floats here, while the controller's I/O getters write uint8_t or
    // int. Arrays declared for those cannot be reused for this call.
    int Service_Get_Tool_IO_State(int sock, float* io_mode, float* io_state);
    int Service_Set_Tool_Voltage(int sock, uint8_t voltage_type, bool block);
    int Service_Get_Tool_Voltage(int sock, uint8_t* voltage_type);
    int Service_Set_IO_Mode(int sock, uint8_t io_num, uint8_t io_mode);
    // The setter's order is not the getter's: after io_num it takes io_mode, speed, mode, while
    // Service_Get_IO_State_With_RealtimeSpeed returns state, mode, speed, speed_mode. These are
    // 8-bit values throughout, so a wrong order compiles.
    int Service_Set_IO_Mode_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t io_mode, uint8_t speed, uint8_t mode);
    int Service_Set_DO_State(int sock, uint8_t io_num, bool state, bool block);
    int Service_Get_DO_State(int sock, uint8_t io_num, uint8_t* state);
    int Service_Get_DI_State(int sock, uint8_t io_num, uint8_t* state);
    int Service_Set_AO_State(int sock, uint8_t io_num, float voltage, bool block);
    // The setter takes a float voltage, but this getter writes a uint8_t. Give it the address of a
    // uint8_t; casting a float's address would change one byte of the float and leave a
    // meaningless number.
    int Service_Get_AO_State(int sock, uint8_t io_num, uint8_t* voltage);
    int Service_Get_AI_State(int sock, uint8_t io_num, uint8_t* voltage);
    int Service_Set_Voltage(int sock, uint8_t voltage_type, bool start_enable);
    int Service_Get_Voltage(int sock, uint8_t* voltage_type);

    // The overloads with one int more than their namesakes ignore it: after
    // the data of the multiple reads, before the device of the multiple writes.
    int Service_Set_Modbus_Mode(int sock, int port, int baudrate, int timeout, bool block);
    int Service_Close_Modbus_Mode(int sock, int port, bool block);
    int Service_Set_Modbustcp_Mode(int sock, const char* ip, int port, int timeout);
    int Service_Close_Modbustcp_Mode(int sock);
    int Service_Get_Read_Coils(int sock, int port, int address, int num, int device, int* data);
    int Service_Get_Read_Multiple_Coils(int sock, int port, int address, int num, int device, int* data);
    // The seventh argument has no effect beyond selecting this overload, so the result is that of
    // the six-argument call.
    int Service_Get_Read_Multiple_Coils(int sock, int port, int address, int num, int device, int* data, int unused);
    int Service_Get_Read_Input_Status(int sock, int port, int address, int num, int device, int* data);
    int Service_Get_Read_Holding_Registers(int sock, int port, int address, int device, int* data);
    int Service_Get_Read_Input_Registers(int sock, int port, int address, int device, int* data);
    int Service_Write_Single_Coil(int sock, int port, int address, short data, int device, bool block);
    int Service_Write_Coils(int sock, int port, int address, int num, unsigned char* coils_data, int device,
                            bool block);
    // The argument count decides which int is the device. With seven arguments, (sock, 1, 0, 8,
    // data, 2, true) addresses device 2; with eight, (sock, 1, 0, 8, data, 0, 2, true) ignores the
    // 0 and addresses device 2 too. Adding a default argument to either overload could make such
    // calls ambiguous.
    int Service_Write_Coils(int sock, int port, int address, int num, unsigned char* coils_data, int unused, int device,
                            bool block);
    // data is a signed 16-bit number. A register value above 32767 arrives as the negative number
    // with the same sixteen bits: 40000 becomes -25536.
    int Service_Write_Single_Register(int sock, int port, int address, short data, int device, bool block);
    int Service_Write_Registers(int sock, int port, int address, int num, unsigned char* single_data, int device,
                                bool block);
    int Service_Write_Registers(int sock, int port, int address, int num, unsigned char* single_data, int unused,
                                int device, bool block);
    int Service_Read_Multiple_Holding_Registers(int sock, int port, int address, int num, int device, int* data);
    int Service_Read_Multiple_Holding_Registers(int sock, int port, int address, int num, int device, int* data,
                                                int unused);
    int Service_Read_Multiple_Input_Registers(int sock, int port, int address, int num, int device, int* data);
    int Service_Read_Multiple_Input_Registers(int sock, int port, int address, int num, int device, int* data,
                                              int unused);
    // Gripper, dexterous hand, force control and force sensors.
    int Service_Set_Gripper_Route(int sock, int min, int max, bool block);
    // block comes before timeout, and bool and int convert to each other silently. Passing 10 and
    // true in the wrong order gives block true and a timeout of 1. The pick and position methods
    // end with the same pair.
    int Service_Set_Gripper_Release(int sock, int speed, bool block, int timeout);
    int Service_Set_Gripper_Pick(int sock, int speed, int force, bool block, int timeout);
    int Service_Set_Gripper_Pick_On(int sock, int speed, int force, bool block, int timeout);
    int Service_Set_Gripper_Position(int sock, int position, bool block, int timeout);
    int Service_Get_Gripper_State(int sock, GripperState* state);
    // An empty pointer gives 19 and nothing is asked.
    int Service_Get_Gripper_State(int sock, std::shared_ptr<GripperState>& state);
    int Service_Set_Hand_Posture(int sock, int posture_num, bool block);
    int Service_Set_Hand_Seq(int sock, int seq_num, bool block);
    int Service_Set_Hand_Angle(int sock, const int* hand_angle, bool block);
    int Service_Set_Hand_Speed(int sock, int hand_speed, bool block);
    int Service_Set_Hand_Follow_Angle(int sock, const int* hand_angle, bool block);
    int Service_Set_Hand_Follow_Pos(int sock, const int* hand_pos, bool block);
    int Service_Set_Hand_Force(int sock, int hand_force, bool block);
    int Service_Set_Force_Postion(int sock, int sensor, int mode, int direction, int N, bool block);
    int Service_Set_Force_Postion_New(int sock, ForcePosition param);
    int Service_Stop_Force_Postion(int sock, bool block);
    int Service_Clear_Force_Data(int sock, bool block);
    int Service_Get_Force_Data(int sock, float* force_data, float* zero_force_data, float* work_zero_force_data,
                               float* tool_zero_force_data);
    int Service_Set_Force_Sensor(int sock);
    int Service_Manual_Set_Force(int sock, int pose_num, const float* joint);
    int Service_Stop_Set_Force_Sensor(int sock, bool block);
    int Service_Get_Fz(int sock, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz);
    int Service_Clear_Fz(int sock, bool block);
    int Service_Auto_Set_Fz(int sock);
    // Both poses are float arrays, not Pose records, so the address of a Pose does not convert.
    int Service_Manual_Set_Fz(int sock, const float* pose1, const float* pose2);

    // Drag teaching, lift and extension joint, safety zones.
    int Service_Start_Drag_Teach(int sock, bool block);
    int Service_Stop_Drag_Teach(int sock, bool block);
    int Service_Run_Drag_Trajectory(int sock, bool block);
    int Service_Pause_Drag_Trajectory(int sock, bool block);
    int Service_Continue_Drag_Trajectory(int sock, bool block);
    int Service_Stop_Drag_Trajectory(int sock, bool block);
    int Service_Drag_Trajectory_Origin(int sock, bool block);
    int Service_Start_Multi_Drag_Teach(int sock, int mode, int singular_wall, bool block);
    int Service_Start_Multi_Drag_Teach_New(int sock, MultiDragTeach param);
    int Service_Set_Drag_Teach_Sensitivity(int sock, int grade);
    int Service_Get_Drag_Teach_Sensitivity(int sock, int* grade);

    int Service_Set_Lift_Speed(int sock, int speed);
    int Service_Set_Lift_Height(int sock, int height, int speed, bool block);
    int Service_Get_Lift_State(int sock, int* height, int* current, int* err_flag, int* mode);
    int Service_Expand_Set_Version(int sock, int expand_version);
    int Service_Expand_Get_Version(int sock, int* expand_version);
    // The outputs are not in the order of Service_Get_Lift_State: here err_flag comes before
    // current, there current comes before err_flag. They are int pointers in both, so a call
    // copied from one to the other compiles and exchanges the two values.
    int Service_Expand_Get_State(int sock, int* pos, int* err_flag, int* current, int* mode);
    int Service_Expand_Config(int sock, int rpm_max, int rpm_acc, int conversin_coe);
    int Service_Expand_Get_Config(int sock, ExpandConfig* config);
    int Service_Expand_Get_Config(int sock, std::shared_ptr<ExpandConfig>& config);
    int Service_Expand_Set_Speed(int sock, int speed, bool block);
    int Service_Expand_Set_Pos(int sock, int pos, int speed, bool block);

    // This form passes the caller's list as it stands, while the form with an index starts from
    // the list the controller holds. If that list has two entries, index 1 or 2 replaces one, 3
    // appends, 4 or 5 gives 1 for the gap, and 6 gives -1.
    int Service_Set_Tool_Envelope(int sock, ToolEnvelopeList list);
    // Sets entry index (1..5; the next free one appends) of the tool's envelope
    // list as the controller holds it; index 0 empties the list. -1 for an
    // index outside 0..5, 1 for one that would leave a gap, 19 for a tool name
    // longer than 11 characters; nothing is sent then. name is cut at 11
    // characters; the name inside envelope is not used.
    int Service_Set_Tool_Envelope(int sock, const char* tool_name, int index, const char* name, ToolEnvelope envelope);
    int Service_Get_Tool_Envelope(int sock, const char* tool_name, ToolEnvelopeList* list);
    int Service_Get_Tool_Envelope(int sock, const char* tool_name, std::shared_ptr<ToolEnvelopeList>& list);
    int Service_Set_Virtual_Wall_Enable(int sock, bool set_enable, int in_out_side, int effective_region);
    int Service_Get_Virtual_Wall_Enable(int sock, bool* enable, int* in_out_side, int* effective_region);
    int Service_Set_Virtual_Wall_Config(int sock, ElectronicFenceConfig config);
    int Service_Get_Virtual_Wall_Config(int sock, ElectronicFenceConfig* config);
    int Service_Get_Virtual_Wall_Config(int sock, std::shared_ptr<ElectronicFenceConfig>& config);
    int Service_Set_Electronic_Fence_Enable(int sock, bool set_enable, int in_out_side, int effective_region);
    int Service_Get_Electronic_Fence_Enable(int sock, bool* enable, int* in_out_side, int* effective_region);
    int Service_Set_Electronic_Fence_Config(int sock, ElectronicFenceConfig config);
    int Service_Get_Electronic_Fence_Config(int sock, ElectronicFenceConfig* config);
    int Service_Get_Electronic_Fence_Config(int sock, std::shared_ptr<ElectronicFenceConfig>& config);
    int Service_Add_Electronic_Fence_Config(int sock, ElectronicFenceConfig config);
    int Service_Update_Electronic_Fence_Config(int sock, ElectronicFenceConfig config);
    // The record's name set to form_name first; 19 (nothing sent) for a name
    // longer than 11 characters.
    int Service_Add_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig config);
    // config is a copy, so the name put into it does not show in the caller's record. The limit
    // refuses rather than cuts: eleven characters pass, twelve give 19. The waypoint overloads
    // further down cut long names instead.
    int Service_Update_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig config);
    int Service_Delete_Electronic_Fence_Config(int sock, const char* form_name);
    int Service_Get_Electronic_Fence_List_Names(int sock, ElectronicFenceNames* names, int* count);
    int Service_Given_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig* config);
    int Service_Given_Electronic_Fence_Config(int sock, const char* form_name,
                                              std::shared_ptr<ElectronicFenceConfig>& config);
    int Service_Get_Electronic_Fence_List_Info(int sock, ElectronicFenceConfig* configs, int* count);
    // The whole fence lists copied into one record, whatever the status;
    // entries from *count on are zero. An empty pointer gives 19.
    int Service_Get_Electronic_Fence_List_Names(int sock, std::shared_ptr<NAMES>& names, int* count);
    // Since the copy is made whatever the status, a failed call also overwrites what the record
    // held before. Keep a copy if the previous list is still needed, and test the status before
    // using the new one.
    int Service_Get_Electronic_Fence_List_Info(int sock, std::shared_ptr<ElectronicFenceConfigList>& list, int* count);
    int Service_Set_Self_Collision_Enable(int sock, bool set_enable);
    int Service_Get_Self_Collision_Enable(int sock, bool* enable);
    // Programs and trajectory files, second-generation commands, global waypoints.
    // Overloads with a shared pointer give 19 when it is empty.
    int Service_Update_Program_Trajectory(int sock, int id, int plan_speed, const char* project_name);
    int Service_Get_Default_Run_Program(int sock, int* id);
    int Service_Set_Default_Run_Program(int sock, int id);
    // An upload as transfer.h describes it runs in a fixed order: a run request, the file's bytes,
    // then the verdict. The verdict is awaited up to m_nOutTime + 10000 ms, so 5000 gives 15000.
    // err_line carries the refused line when the status is 16; do not read it as one otherwise. A
    // body that does not leave whole ends the connection for writing, so the caller has to connect
    // again before sending more.
    int Service_Send_TrajectoryFile(int sock, Send_Project_Params params, int* err_line);
    // path replaces params.project_path; 15 when it does not fit that field.
    int Service_Send_TrajectoryFile(int sock, const char* path, Send_Project_Params params, int* err_line);
    int Service_Set_Plan_Speed(int sock, int speed, bool block);
    int Service_Popup(int sock, int content, bool block);
    // data is both question and answer: its request fields choose the page, and the page comes
    // back in the same record. Set those fields again before asking for the next page.
    int Service_Get_Program_Trajectory_List(int sock, ProgramTrajectoryData* data);
    // Fills the request fields of the owned record (the search text cut at 31
    // characters), then asks for that page.
    int Service_Get_Program_Trajectory_List(int sock, int page_num, int page_size, char* vague_search,
                                            std::shared_ptr<ProgramTrajectoryData>& data);
    int Service_Get_Program_Run_State(int sock, ProgramRunState* state);
    int Service_Get_Program_Run_State(int sock, std::shared_ptr<ProgramRunState>& state);
    int Service_Set_Program_ID_Start(int sock, int id, int speed, bool block);
    int Service_Delete_Program_Trajectory(int sock, int id);
    int Service_Save_Trajectory(int sock, const char* path, int* total_num);
    int Service_Auto_Set_Joint_Limit(int sock, uint8_t limit_mode);
    int Service_Set_Arm_Run_Mode(int sock, int mode);
    int Service_Get_Arm_Run_Mode(int sock, int* mode);
    // The time in waypoint is not sent: the request carries the local time of the call, stamped
    // into a copy. A stamp is nineteen characters and a zero, which just fills its 20-byte field.
    // Name fields are read up to one character short of their size, so one without a closing zero
    // is not overrun. The request is built per connection, because the joint array depends on it.
    int Service_Add_Global_Waypoint(int sock, Waypoint waypoint);
    // Builds the waypoint: names cut at 15 (point) and 11 (frames) characters;
    // joint holds the connection's joint count of values.
    int Service_Add_Global_Waypoint(int sock, const char* point_name, const char* work_frame, const char* tool_frame,
                                    float* joint, Pose pose);
    // The request is built as for adding, stamp included, but with another command word and
    // another reply array. An add and an update can therefore wait side by side on one connection,
    // while two updates take turns; a caller that gets no turn within its limit returns 7 and
    // sends nothing.
    int Service_Update_Global_Waypoint(int sock, Waypoint waypoint);
    // The cut can make two names one: point names that differ only from the sixteenth character on
    // address the same waypoint here. joint must have a value for each joint of the connection,
    // since the pointer carries no length.
    int Service_Update_Global_Waypoint(int sock, const char* point_name, const char* work_frame, const char* tool_frame,
                                       float* joint, Pose pose);
    // The name goes into the request from the caller's own string, not from a record's field. For
    // a waypoint added under a longer name, pass the name as it was cut, at most 15 characters.
    int Service_Delete_Global_Waypoint(int sock, const char* point_name);
    // A page_num or page_size of 0 or less and an empty search text are left out of the request.
    // The wait allows 100000 ms beyond m_nOutTime, so 5000 gives 105000. The reply record is reset
    // before sending, so a short page does not show entries left from a longer one. If no answer
    // is taken, list keeps what the caller put in it.
    int Service_Get_Global_Point_List(int sock, WaypointsList* list);
    // vague_search is a pointer to non-const, so a string literal needs copying into a char array
    // first. The page numbers go into the owned record and follow the same rule as there: 2 and 10
    // are both sent, 0 and 0 are both left out.
    int Service_Get_Global_Point_List(int sock, int page_num, int page_size, char* vague_search,
                                      std::shared_ptr<WaypointsList>& list);
    // Both pointers are checked before anything is sent. The waypoint is written when an answer
    // was taken, so after a time-out (7) or a closed connection (5) it still holds its earlier
    // contents; test the status first.
    int Service_Given_Global_Waypoint(int sock, const char* point_name, Waypoint* waypoint);
    int Service_Given_Global_Waypoint(int sock, const char* point_name, std::shared_ptr<Waypoint>& waypoint);
};

#endif  // NQ_SERVICE_H
