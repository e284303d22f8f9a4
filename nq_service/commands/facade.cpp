// The facade's plain forwarders: each method calls its namesake.
#include "NQ_Service.h"

// The methods below use no member of the object. The connection is chosen by the sock argument
// alone, so two NQ_Service objects given the same sock act on the same connection.
NQ_Service::NQ_Service() = default;

// Start-up and connection.
int NQ_Service::Service_NQ_API_Init(int dev_mode, NQ_Callback cb) { return NQ_API_Init(dev_mode, cb); }
// Construction and destruction of the facade do not stand in for this call or for
// Service_NQ_API_Init; the caller makes both.
int NQ_Service::Service_NQ_API_UnInit() { return NQ_API_UnInit(); }
// The pointer comes back as the library gave it, without a copy of the text, so the string lives
// as long as the library keeps it.
const char* NQ_Service::Service_API_Version() { return API_Version(); }
const char* NQ_Service::Service_Algo_Version() { return Algo_Version(); }
int NQ_Service::Service_Arm_Socket_Start(const char* ip, int port, int timeout) {
    // port and timeout are both int, so exchanging them would still compile; keep the order of the
    // declaration.
    return Arm_Socket_Start(ip, port, timeout);
}
// Returns nothing, so the caller learns of the close from other calls: resolve gives 5 for a
// socket that is not in the connection table, and a drag replay still waiting on the connection
// ends with 5 too.
void NQ_Service::Service_Arm_Socket_Close(int sock) { Arm_Socket_Close(sock); }
int NQ_Service::Service_Arm_Socket_State(int sock) { return Arm_Socket_State(sock); }

// Planned moves and their control.
int NQ_Service::Service_Movej_Cmd(int sock, const float* joint, uint8_t v, uint8_t r, int trajectory_connect,
                                  bool block) {
    // joint travels as a bare pointer with no length. v and r have the same type and sit side by
    // side, so a swap here would pass the compiler and change the move.
    return Movej_Cmd(sock, joint, v, r, trajectory_connect, block);
}
int NQ_Service::Service_MoveRotate_Cmd(int sock, int axis, float angle, Pose frame, uint8_t v, uint8_t r,
                                       int trajectory_connect, bool block) {
    // frame is passed by value, so the caller's Pose stays as it was whatever happens during the
    // call.
    return MoveRotate_Cmd(sock, axis, angle, frame, v, r, trajectory_connect, block);
}
int NQ_Service::Service_MoveCartesianTool_Cmd(int sock, float* joint, float x, float y, float z, int unused, uint8_t v,
                                              uint8_t r, int trajectory_connect, bool block) {
    // unused is still handed on because the free function has a parameter in that place; dropping
    // it would shift v, r and trajectory_connect by one. joint is not const here, unlike in
    // Service_Movej_Cmd.
    return MoveCartesianTool_Cmd(sock, joint, x, y, z, unused, v, r, trajectory_connect, block);
}
int NQ_Service::Service_Movel_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block) {
    // Movel, Moves and Movej_P take identical arguments, so calling the wrong one of the three
    // would compile without a warning; check the name when editing.
    return Movel_Cmd(sock, pose, v, r, trajectory_connect, block);
}
int NQ_Service::Service_Moves_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block) {
    return Moves_Cmd(sock, pose, v, r, trajectory_connect, block);
}
int NQ_Service::Service_Movec_Cmd(int sock, Pose pose_via, Pose pose_to, uint8_t v, uint8_t r, uint8_t loop,
                                  int trajectory_connect, bool block) {
    // The via point comes before the end point. Both are Pose, and exchanging them describes a
    // different path.
    return Movec_Cmd(sock, pose_via, pose_to, v, r, loop, trajectory_connect, block);
}
int NQ_Service::Service_Movej_P_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block) {
    return Movej_P_Cmd(sock, pose, v, r, trajectory_connect, block);
}
// The stop, slow stop, pause and continue calls share one signature and differ in nothing but the
// function called.
int NQ_Service::Service_Move_Stop_Cmd(int sock, bool block) { return Move_Stop_Cmd(sock, block); }
int NQ_Service::Service_Move_Slow_Stop_Cmd(int sock, bool block) { return Move_Slow_Stop_Cmd(sock, block); }
int NQ_Service::Service_Move_Pause_Cmd(int sock, bool block) { return Move_Pause_Cmd(sock, block); }
int NQ_Service::Service_Move_Continue_Cmd(int sock, bool block) { return Move_Continue_Cmd(sock, block); }
int NQ_Service::Service_Clear_Current_Trajectory(int sock, bool block) { return Clear_Current_Trajectory(sock, block); }
int NQ_Service::Service_Clear_All_Trajectory(int sock, bool block) { return Clear_All_Trajectory(sock, block); }
int NQ_Service::Service_Get_Current_Trajectory(int sock, ARM_CTRL_MODES* type, float* data) {
    // Both results come back through pointers, and data carries no length. For the same kind of
    // query, the drag replay wait passes a buffer of seven floats.
    return Get_Current_Trajectory(sock, type, data);
}

// Real-time streams.
int NQ_Service::Service_Movej_CANFD(int sock, const float* joint, bool follow, float expand) {
    // bool and float convert to each other silently. With follow false and expand 30.5, a swap
    // would deliver follow true and expand 0.
    return Movej_CANFD(sock, joint, follow, expand);
}
int NQ_Service::Service_Movej_CANFD_With_Radio(int sock, const float* joint, bool follow, float expand,
                                               uint8_t trajectory_mode, uint8_t radio) {
    // trajectory_mode comes before radio; both are uint8_t, so the compiler cannot tell them
    // apart.
    return Movej_CANFD_With_Radio(sock, joint, follow, expand, trajectory_mode, radio);
}
// Has no expand argument, unlike the joint stream.
int NQ_Service::Service_Movep_CANFD(int sock, Pose pose, bool follow) { return Movep_CANFD(sock, pose, follow); }
int NQ_Service::Service_Movep_CANFD_With_Radio(int sock, Pose pose, bool follow, uint8_t trajectory_mode,
                                               uint8_t radio) {
    return Movep_CANFD_With_Radio(sock, pose, follow, trajectory_mode, radio);
}
// Neither follow call takes a follow flag or a block flag; use the CANFD pair when the flag has to
// be chosen per sample.
int NQ_Service::Service_Movej_Follow(int sock, const float* joint) { return Movej_Follow(sock, joint); }
int NQ_Service::Service_Movep_Follow(int sock, Pose pose) { return Movep_Follow(sock, pose); }
int NQ_Service::Service_Start_Force_Position_Move(int sock, bool block) {
    return Start_Force_Position_Move(sock, block);
}
int NQ_Service::Service_Force_Position_Move_Pose(int sock, Pose pose, uint8_t sensor, uint8_t mode, int dir,
                                                 float force, bool follow) {
    // From sensor on, the arguments match those of Service_Force_Position_Move_Joint, so a change
    // to one list usually belongs in both.
    return Force_Position_Move_Pose(sock, pose, sensor, mode, dir, force, follow);
}
int NQ_Service::Service_Force_Position_Move(int sock, ForcePositionMove sample) {
    // The whole sample is copied at the call, so the caller may refill its own structure for the
    // next one as soon as this returns.
    return Force_Position_Move(sock, sample);
}
int NQ_Service::Service_Force_Position_Move_Joint(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir,
                                                  float force, bool follow) {
    return Force_Position_Move_Joint(sock, joint, sensor, mode, dir, force, follow);
}
int NQ_Service::Service_Stop_Force_Position_Move(int sock, bool block) { return Stop_Force_Position_Move(sock, block); }

// Jog, step and teach frame.
int NQ_Service::Service_Joint_Teach_Cmd(int sock, uint8_t joint, uint8_t direction, uint8_t v, bool block) {
    // An int passed for joint, direction or v is narrowed before the library sees it: 257 arrives
    // as 1 and -1 as 255. Check the range before calling.
    return Joint_Teach_Cmd(sock, joint, direction, v, block);
}
int NQ_Service::Service_Pos_Teach_Cmd(int sock, POS_TEACH_MODES type, uint8_t direction, uint8_t v, bool block) {
    return Pos_Teach_Cmd(sock, type, direction, v, block);
}
int NQ_Service::Service_Ort_Teach_Cmd(int sock, ORT_TEACH_MODES type, uint8_t direction, uint8_t v, bool block) {
    return Ort_Teach_Cmd(sock, type, direction, v, block);
}
int NQ_Service::Service_Teach_Stop_Cmd(int sock, bool block) { return Teach_Stop_Cmd(sock, block); }
int NQ_Service::Service_Joint_Step_Cmd(int sock, uint8_t joint, float step, uint8_t v, bool block) {
    // No direction argument here, unlike the jog: step is a signed float, and it is the only
    // argument that can tell one way from the other.
    return Joint_Step_Cmd(sock, joint, step, v, block);
}
int NQ_Service::Service_Pos_Step_Cmd(int sock, POS_TEACH_MODES type, float step, uint8_t v, bool block) {
    return Pos_Step_Cmd(sock, type, step, v, block);
}
int NQ_Service::Service_Ort_Step_Cmd(int sock, ORT_TEACH_MODES type, float step, uint8_t v, bool block) {
    return Ort_Step_Cmd(sock, type, step, v, block);
}
int NQ_Service::Service_Set_Teach_Frame(int sock, int frame_type, bool block) {
    // frame_type is a plain int and is not checked here against the known frame types.
    return Set_Teach_Frame(sock, frame_type, block);
}
int NQ_Service::Service_Get_Teach_Frame(int sock, int* frame_type) { return Get_Teach_Frame(sock, frame_type); }

// Arm state, initial pose and install angles.
int NQ_Service::Service_Get_Current_Arm_State(int sock, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count) {
    // joint receives 6 or 7 values, depending on the connection, and err at most
    // NQ_ERROR_CODE_CAPACITY codes, so size both for the larger case. In pose, position and euler
    // are filled. The record is cleared around the query, so a reply that failed part-way gives
    // zeros, not values of an earlier reply.
    return Get_Current_Arm_State(sock, joint, pose, err, err_count);
}
int NQ_Service::Service_Get_Joint_Temperature(int sock, float* temperature) {
    // Temperature, current, voltage and degree queries have the same shape but each its own reply
    // record, so a reply to one is not taken for another. Give the array room for seven floats.
    return Get_Joint_Temperature(sock, temperature);
}
int NQ_Service::Service_Get_Joint_Current(int sock, float* current) { return Get_Joint_Current(sock, current); }
// The send-and-wait form behind this one is spelled Get_Joint_Voltage_Blcok; a search for the
// usual suffix will miss it.
int NQ_Service::Service_Get_Joint_Voltage(int sock, float* voltage) { return Get_Joint_Voltage(sock, voltage); }
int NQ_Service::Service_Get_Joint_Degree(int sock, float* joint) { return Get_Joint_Degree(sock, joint); }
// The whole JOINT_STATE record is filled in one query, where the calls above fetch one quantity
// each.
int NQ_Service::Service_Get_Arm_All_State(int sock, JOINT_STATE* state) { return Get_Arm_All_State(sock, state); }
int NQ_Service::Service_Get_Arm_Plan_Num(int sock, int* plan) { return Get_Arm_Plan_Num(sock, plan); }
int NQ_Service::Service_Set_Arm_Init_Pose(int sock, const float* joint, bool block) {
    // Both forms build the same set_init_pose request with a scale of 1000. With block false the
    // call is send-only, so its result says nothing about whether the controller accepted the
    // pose.
    return Set_Arm_Init_Pose(sock, joint, block);
}
int NQ_Service::Service_Get_Arm_Init_Pose(int sock, float* joint) { return Get_Arm_Init_Pose(sock, joint); }
int NQ_Service::Service_Set_Install_Pose(int sock, float x, float y, float z, bool block) {
    // Besides the controller, this changes the connection's kinematics. With block true they
    // change only after an acknowledgement with NQ_OK; with block false they change before the
    // request is queued, so they can differ from the controller if it refuses.
    return Set_Install_Pose(sock, x, y, z, block);
}
int NQ_Service::Service_Get_Install_Pose(int sock, float* x, float* y, float* z) {
    // More than a read: the angles received are also written into the connection's kinematics and
    // read back. Each must agree within 0.0001 degree: 90 against 90.00005 passes, 90 against
    // 90.001 gives NQ_ERR_LOCAL_CHECK. In that case x, y and z already hold the controller's
    // angles.
    return Get_Install_Pose(sock, x, y, z);
}

// Real-time push.
void NQ_Service::Service_Realtime_Arm_Joint_State(void (*callback)(RobotStatus)) { Realtime_Arm_Joint_State(callback); }
int NQ_Service::Service_Set_Realtime_Push(int sock, Realtime_Push_Config config) {
    // The setter takes the configuration by value and the getter fills one through a pointer, so a
    // read, change and write-back needs one local Realtime_Push_Config.
    return Set_Realtime_Push(sock, config);
}
int NQ_Service::Service_Get_Realtime_Push(int sock, Realtime_Push_Config* config) {
    return Get_Realtime_Push(sock, config);
}

// Joint configuration and drive limits.
int NQ_Service::Service_Set_Joint_Speed(int sock, unsigned char joint, float speed, bool block) {
    // joint is a number in an unsigned char, while the matching getter has no joint argument and
    // returns its values in an array.
    return Set_Joint_Speed(sock, joint, speed, block);
}
int NQ_Service::Service_Set_Joint_Acc(int sock, unsigned char joint, float acc, bool block) {
    return Set_Joint_Acc(sock, joint, acc, block);
}
int NQ_Service::Service_Set_Joint_Min_Pos(int sock, unsigned char joint, float position, bool block) {
    // The minimum and maximum setters have the same signature; a mix-up would compile and set the
    // wrong end of the range.
    return Set_Joint_Min_Pos(sock, joint, position, block);
}
int NQ_Service::Service_Set_Joint_Max_Pos(int sock, unsigned char joint, float position, bool block) {
    return Set_Joint_Max_Pos(sock, joint, position, block);
}
int NQ_Service::Service_Set_Joint_EN_State(int sock, unsigned char joint, bool state, bool block) {
    // state is what the joint is asked to do, block is how the call is made. Both are bool, so
    // their order is not protected by the types.
    return Set_Joint_EN_State(sock, joint, state, block);
}
int NQ_Service::Service_Set_Joint_Zero_Pos(int sock, unsigned char joint, bool block) {
    return Set_Joint_Zero_Pos(sock, joint, block);
}
int NQ_Service::Service_Set_Joint_Err_Clear(int sock, unsigned char joint, bool block) {
    return Set_Joint_Err_Clear(sock, joint, block);
}
int NQ_Service::Service_Get_Joint_Speed(int sock, float* speeds) { return Get_Joint_Speed(sock, speeds); }
int NQ_Service::Service_Get_Joint_Acc(int sock, float* accs) { return Get_Joint_Acc(sock, accs); }
int NQ_Service::Service_Get_Joint_Min_Pos(int sock, float* positions) { return Get_Joint_Min_Pos(sock, positions); }
int NQ_Service::Service_Get_Joint_Max_Pos(int sock, float* positions) { return Get_Joint_Max_Pos(sock, positions); }
// The flags come as unsigned char, not bool, so a bool array cannot be passed.
int NQ_Service::Service_Get_Joint_EN_State(int sock, unsigned char* flags) { return Get_Joint_EN_State(sock, flags); }
int NQ_Service::Service_Get_Joint_Err_Flag(int sock, unsigned short* errors, unsigned short* brakes) {
    // Two separate arrays of the same type: errors first, brakes second.
    return Get_Joint_Err_Flag(sock, errors, brakes);
}
int NQ_Service::Service_Get_Joint_Software_Version(int sock, int* versions) {
    return Get_Joint_Software_Version(sock, versions);
}
int NQ_Service::Service_Set_Joint_Drive_Speed(int sock, unsigned char joint, float speed) {
    // The drive setters take no block flag, unlike Service_Set_Joint_Speed and its neighbours; the
    // caller cannot choose a form.
    return Set_Joint_Drive_Speed(sock, joint, speed);
}
int NQ_Service::Service_Set_Joint_Drive_Acc(int sock, unsigned char joint, float acc) {
    return Set_Joint_Drive_Acc(sock, joint, acc);
}
int NQ_Service::Service_Set_Joint_Drive_Min_Pos(int sock, unsigned char joint, float position) {
    return Set_Joint_Drive_Min_Pos(sock, joint, position);
}
int NQ_Service::Service_Set_Joint_Drive_Max_Pos(int sock, unsigned char joint, float position) {
    return Set_Joint_Drive_Max_Pos(sock, joint, position);
}
int NQ_Service::Service_Get_Joint_Drive_Speed(int sock, float* speeds) { return Get_Joint_Drive_Speed(sock, speeds); }
int NQ_Service::Service_Get_Joint_Drive_Acc(int sock, float* accs) { return Get_Joint_Drive_Acc(sock, accs); }
int NQ_Service::Service_Get_Joint_Drive_Min_Pos(int sock, float* positions) {
    return Get_Joint_Drive_Min_Pos(sock, positions);
}
int NQ_Service::Service_Get_Joint_Drive_Max_Pos(int sock, float* positions) {
    return Get_Joint_Drive_Max_Pos(sock, positions);
}
int NQ_Service::Service_Auto_Fix_Joint_Over_Soft_Limit(int sock, bool block) {
    // Takes no joint number, so the caller cannot limit it to one joint.
    return Auto_Fix_Joint_Over_Soft_Limit(sock, block);
}

// Arm-level settings.
int NQ_Service::Service_Set_Arm_Line_Speed(int sock, float speed, bool block) {
    // The value goes through unscaled, as in the other three line and angular setters; any
    // conversion of units belongs to the caller or the library.
    return Set_Arm_Line_Speed(sock, speed, block);
}
int NQ_Service::Service_Set_Arm_Line_Acc(int sock, float acc, bool block) { return Set_Arm_Line_Acc(sock, acc, block); }
int NQ_Service::Service_Set_Arm_Angular_Speed(int sock, float speed, bool block) {
    return Set_Arm_Angular_Speed(sock, speed, block);
}
int NQ_Service::Service_Set_Arm_Angular_Acc(int sock, float acc, bool block) {
    return Set_Arm_Angular_Acc(sock, acc, block);
}
int NQ_Service::Service_Get_Arm_Line_Speed(int sock, float* speed) { return Get_Arm_Line_Speed(sock, speed); }
int NQ_Service::Service_Get_Arm_Line_Acc(int sock, float* acc) { return Get_Arm_Line_Acc(sock, acc); }
int NQ_Service::Service_Get_Arm_Angular_Speed(int sock, float* speed) { return Get_Arm_Angular_Speed(sock, speed); }
int NQ_Service::Service_Get_Arm_Angular_Acc(int sock, float* acc) { return Get_Arm_Angular_Acc(sock, acc); }
int NQ_Service::Service_Set_Arm_Tip_Init(int sock, bool block) { return Set_Arm_Tip_Init(sock, block); }
int NQ_Service::Service_Set_Collision_Stage(int sock, int stage, bool block) {
    return Set_Collision_Stage(sock, stage, block);
}
int NQ_Service::Service_Get_Collision_Stage(int sock, int* stage) { return Get_Collision_Stage(sock, stage); }
int NQ_Service::Service_Set_DH_Data(int sock, float d1, float d2, float d3, float d4, float d5, bool block) {
    // The five values are told apart by position alone. Service_Get_DH_Data returns them in the
    // same order, so a read followed by a write keeps each in its place.
    return Set_DH_Data(sock, d1, d2, d3, d4, d5, block);
}
int NQ_Service::Service_Get_DH_Data(int sock, float* d1, float* d2, float* d3, float* d4, float* d5) {
    return Get_DH_Data(sock, d1, d2, d3, d4, d5);
}
int NQ_Service::Service_Set_Joint_Zero_Offset(int sock, const float* offsets, bool block) {
    // The offsets come as an array for the arm, whereas Service_Set_Joint_Zero_Pos names one joint
    // and takes no value.
    return Set_Joint_Zero_Offset(sock, offsets, block);
}
int NQ_Service::Service_Set_Arm_Dynamic_Parm(int sock, const float* parms, bool block) {
    return Set_Arm_Dynamic_Parm(sock, parms, block);
}
int NQ_Service::Service_Get_Tool_Software_Version(int sock, int* version) {
    return Get_Tool_Software_Version(sock, version);
}
int NQ_Service::Service_Set_Arm_Servo_State(int sock, bool state, bool block) {
    // Not the same command as Set_System_State_Servo, which takes an unsigned char state and waits
    // as a pending request.
    return Set_Arm_Servo_State(sock, state, block);
}

// Tool and work frames.
int NQ_Service::Service_Update_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x,
                                          float y, float z) {
    // payload precedes x, y and z, and all four are float. The order is the same in the Generate
    // and Manual calls, so keep the three in step.
    return Update_Tool_Frame(sock, tool_name, tool_pose, payload, x, y, z);
}
int NQ_Service::Service_Update_Work_Frame(int sock, const char* frame_name, Pose frame_pose) {
    return Update_Work_Frame(sock, frame_name, frame_pose);
}
int NQ_Service::Service_Auto_Set_Tool_Frame(int sock, unsigned char point_num, bool block) {
    // Takes a point number but no tool name; the name is given later, to
    // Service_Generate_Auto_Tool_Frame. The work frame version takes its name with every point.
    return Auto_Set_Tool_Frame(sock, point_num, block);
}
int NQ_Service::Service_Generate_Auto_Tool_Frame(int sock, const char* tool_name, float payload, float x, float y,
                                                 float z, bool block) {
    return Generate_Auto_Tool_Frame(sock, tool_name, payload, x, y, z, block);
}
int NQ_Service::Service_Manual_Set_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x,
                                              float y, float z, bool block) {
    // The name is passed as a pointer and the pose by value: the text must stay valid during the
    // call, while the pose is already a copy.
    return Manual_Set_Tool_Frame(sock, tool_name, tool_pose, payload, x, y, z, block);
}
int NQ_Service::Service_Change_Tool_Frame(int sock, const char* tool_name, bool block) {
    return Change_Tool_Frame(sock, tool_name, block);
}
int NQ_Service::Service_Delete_Tool_Frame(int sock, const char* tool_name, bool block) {
    return Delete_Tool_Frame(sock, tool_name, block);
}
int NQ_Service::Service_Get_Current_Tool_Frame(int sock, FRAME* frame) { return Get_Current_Tool_Frame(sock, frame); }
int NQ_Service::Service_Get_Given_Tool_Frame(int sock, const char* tool_name, FRAME* frame) {
    // The name is input and the FRAME is output.
    return Get_Given_Tool_Frame(sock, tool_name, frame);
}
int NQ_Service::Service_Get_All_Tool_Frame(int sock, FRAME_NAME* names, int* count) {
    // No capacity goes along with names, so the array must already be large enough for all the
    // frames the library may write; count cannot be used to announce its size in this signature by
    // value.
    return Get_All_Tool_Frame(sock, names, count);
}
int NQ_Service::Service_Auto_Set_Work_Frame(int sock, const char* frame_name, unsigned char point_num, bool block) {
    return Auto_Set_Work_Frame(sock, frame_name, point_num, block);
}
int NQ_Service::Service_Manual_Set_Work_Frame(int sock, const char* frame_name, Pose frame_pose, bool block) {
    return Manual_Set_Work_Frame(sock, frame_name, frame_pose, block);
}
int NQ_Service::Service_Change_Work_Frame(int sock, const char* frame_name, bool block) {
    return Change_Work_Frame(sock, frame_name, block);
}
int NQ_Service::Service_Delete_Work_Frame(int sock, const char* frame_name, bool block) {
    return Delete_Work_Frame(sock, frame_name, block);
}
int NQ_Service::Service_Get_Current_Work_Frame(int sock, FRAME* frame) { return Get_Current_Work_Frame(sock, frame); }
int NQ_Service::Service_Get_Given_Work_Frame(int sock, char* frame_name, Pose* pose) {
    // Differs from the tool version in two ways: frame_name is not const, so a string literal
    // cannot be passed, and the result is a Pose instead of a FRAME.
    return Get_Given_Work_Frame(sock, frame_name, pose);
}
int NQ_Service::Service_Get_All_Work_Frame(int sock, FRAME_NAME* names, int* count) {
    return Get_All_Work_Frame(sock, names, count);
}

// Controller system.
int NQ_Service::Service_Get_Controller_State(int sock, float* voltage, float* current, float* temperature,
                                             uint16_t* err_flag) {
    // Four results from one query. The three floats are adjacent and of one type, so their order
    // matters here.
    return Get_Controller_State(sock, voltage, current, temperature, err_flag);
}
// power selects on or off, block the form of the call; a caller that writes two bare literals
// should check which is which.
int NQ_Service::Service_Set_Arm_Power(int sock, bool power, bool block) { return Set_Arm_Power(sock, power, block); }
int NQ_Service::Service_Get_Arm_Power_State(int sock, int* power_state) {
    return Get_Arm_Power_State(sock, power_state);
}
int NQ_Service::Service_Clear_System_Err(int sock, bool block) { return Clear_System_Err(sock, block); }
int NQ_Service::Service_Get_Arm_Software_Version(int sock, char* plan_version, char* ctrl_version, char* kernal1,
                                                 char* kernal2, char* product_version) {
    // Five text buffers with no sizes. Nothing here limits what is written, so the caller has to
    // provide enough room in each.
    return Get_Arm_Software_Version(sock, plan_version, ctrl_version, kernal1, kernal2, product_version);
}
int NQ_Service::Service_Get_System_Runtime(int sock, int* day, int* hour, int* min, int* sec) {
    // The running time comes back split into four ints, largest unit first.
    return Get_System_Runtime(sock, day, hour, min, sec);
}
int NQ_Service::Service_Clear_System_Runtime(int sock, bool block) { return Clear_System_Runtime(sock, block); }
int NQ_Service::Service_Get_Joint_Odom(int sock, float* odom) { return Get_Joint_Odom(sock, odom); }
int NQ_Service::Service_Clear_Joint_Odom(int sock, bool block) { return Clear_Joint_Odom(sock, block); }
int NQ_Service::Service_Get_Arm_Software_Info(int sock, ArmSoftwareInfo* info) {
    // The structure replaces the five separate buffers of Service_Get_Arm_Software_Version, so
    // there is no order of arguments to get wrong.
    return Get_Arm_Software_Info(sock, info);
}

// Kinematics (no connection needed).
int NQ_Service::Service_Algo_Init_Sys_Data(RobotType type, SensorType sensor) {
    // From here on the calls take no sock, so they cannot name the connection whose kinematics
    // they mean.
    return Algo_Init_Sys_Data(type, sensor);
}
// Gives the angles to the kinematics alone. Service_Set_Install_Pose is the call that also sends
// them to the controller.
void NQ_Service::Service_Algo_Set_Angle(float x, float y, float z) { Algo_Set_Angle(x, y, z); }
// Calls the library directly. Get_Install_Pose makes the same call inside with_kinematics, which
// selects a connection by its index; no such selection is made here.
void NQ_Service::Service_Algo_Get_Angle(float* x, float* y, float* z) { Algo_Get_Angle(x, y, z); }
Pose NQ_Service::Service_Algo_Forward_Kinematics(const float* joint) { return Algo_Forward_Kinematics(joint); }
void NQ_Service::Service_Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse) {
    // A mode setting rather than a computation: it returns nothing, so a caller gets no
    // confirmation.
    Algo_Set_Redundant_Parameter_Traversal_Mode(traverse);
}
int NQ_Service::Service_Algo_Inverse_Kinematics(const float* q_in, const Pose* pose, float* q_out, uint8_t flag) {
    // Start joints, target pose, result, in that order. q_in is const and q_out is not; the int
    // returned tells whether q_out can be used.
    return Algo_Inverse_Kinematics(q_in, pose, q_out, flag);
}
int NQ_Service::Service_Algo_Inverse_Kinematics_Wrap(const IK_Params* params) {
    // The structure is handed on by pointer, not copied, so it and whatever it points to must stay
    // valid during the call.
    return Algo_Inverse_Kinematics_Wrap(params);
}
// step is an array without a length, and frame is a plain int that is not checked here.
Pose NQ_Service::Service_Algo_PoseMove(Pose p, const float* step, int frame) { return Algo_PoseMove(p, step, frame); }
Pose NQ_Service::Service_Algo_RotateMove(const float* joint, int axis, float angle, Pose f) {
    return Algo_RotateMove(joint, axis, angle, f);
}
// Takes and returns a Pose, as does its counterpart below, so only the name shows which frame the
// argument is in.
Pose NQ_Service::Service_Algo_End2Tool(Pose p) { return Algo_End2Tool(p); }
Pose NQ_Service::Service_Algo_Tool2End(Pose p) { return Algo_Tool2End(p); }
Euler NQ_Service::Service_Algo_Quaternion2Euler(Quat q) { return Algo_Quaternion2Euler(q); }
Quat NQ_Service::Service_Algo_Euler2Quaternion(Euler e) { return Algo_Euler2Quaternion(e); }
Matrix NQ_Service::Service_Algo_Euler2Matrix(Euler e) { return Algo_Euler2Matrix(e); }
Matrix NQ_Service::Service_Algo_Pos2Matrix(Pose p) { return Algo_Pos2Matrix(p); }
Pose NQ_Service::Service_Algo_Matrix2Pos(Matrix m) { return Algo_Matrix2Pos(m); }
// The matrix comes first, then the pose. The opposite conversion has the same signature, and the
// wrong one would still return a plausible Pose.
Pose NQ_Service::Service_Algo_Base2WorkFrame(Matrix m, Pose p) { return Algo_Base2WorkFrame(m, p); }
Pose NQ_Service::Service_Algo_WorkFrame2Base(Matrix m, Pose p) { return Algo_WorkFrame2Base(m, p); }
Pose NQ_Service::Service_Algo_Cartesian_Tool(const float* joint, float x, float y, float z) {
    // Returns the resulting pose instead of moving the arm; Service_MoveCartesianTool_Cmd is the
    // call with a connection.
    return Algo_Cartesian_Tool(joint, x, y, z);
}
// Setter and getter both take a FRAME pointer; const marks the one that reads it.
void NQ_Service::Service_Algo_Set_WorkFrame(const FRAME* f) { Algo_Set_WorkFrame(f); }
void NQ_Service::Service_Algo_Get_Curr_WorkFrame(FRAME* f) { Algo_Get_Curr_WorkFrame(f); }
void NQ_Service::Service_Algo_Set_ToolFrame(const FRAME* f) { Algo_Set_ToolFrame(f); }
void NQ_Service::Service_Algo_Get_Curr_ToolFrame(FRAME* f) { Algo_Get_Curr_ToolFrame(f); }
// The array is in degrees by its parameter name, and no conversion is done here. Speeds below are
// named rpm, so the two kinds of limit do not share a unit.
void NQ_Service::Service_Algo_Set_Joint_Max_Limit(const float* deg) { Algo_Set_Joint_Max_Limit(deg); }
void NQ_Service::Service_Algo_Get_Joint_Max_Limit(float* deg) { Algo_Get_Joint_Max_Limit(deg); }
void NQ_Service::Service_Algo_Set_Joint_Min_Limit(const float* deg) { Algo_Set_Joint_Min_Limit(deg); }
void NQ_Service::Service_Algo_Get_Joint_Min_Limit(float* deg) { Algo_Get_Joint_Min_Limit(deg); }
void NQ_Service::Service_Algo_Set_Joint_Max_Speed(const float* rpm) { Algo_Set_Joint_Max_Speed(rpm); }
void NQ_Service::Service_Algo_Get_Joint_Max_Speed(float* rpm) { Algo_Get_Joint_Max_Speed(rpm); }
void NQ_Service::Service_Algo_Set_Joint_Max_Acc(const float* v) { Algo_Set_Joint_Max_Acc(v); }
void NQ_Service::Service_Algo_Get_Joint_Max_Acc(float* v) { Algo_Get_Joint_Max_Acc(v); }
int NQ_Service::Service_Algo_Robot_Description(RobotType type, SensorType sensor, const char* prefix,
                                               const char* hardware_params, char* urdf, int size, int* length) {
    // size follows the buffer it belongs to, and length is a separate output. Passing a size
    // larger than urdf really has would defeat the limit.
    return Algo_Robot_Description(type, sensor, prefix, hardware_params, urdf, size, length);
}
const char* NQ_Service::Service_Algo_Robot_Description_Name(RobotType type, SensorType sensor) {
    // Returns the library's pointer uncopied, like the version strings; it needs no buffer, unlike
    // the description itself.
    return Algo_Robot_Description_Name(type, sensor);
}
