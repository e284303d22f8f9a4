// Moving the arm: planned moves and their control, real-time set-point streams,
// jogging and stepping, and the arm-level settings (speed limits, DH data,
// collision stage, servo states).
//
// Units at this interface: joint angles in degrees, positions in metres, Euler
// angles in radians. Each command is a dispatcher taking a final `block` flag,
// with a send-and-wait form (`_Block`) and a send-only form (`_NonBlock`); a
// query has a dispatcher and its `_Block` form. Statuses are those of nq_status.h.
#ifndef NQ_MOTION_H
#define NQ_MOTION_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"
#include "nq_types.h"

// Int-sized in both languages; in C++ every int value is a valid value, so a
// caller's out-of-range axis is defined behaviour (it leaves the axis out).
#ifdef __cplusplus
#define NQ_INT_ENUM enum : int
#else
#define NQ_INT_ENUM enum
#endif

// Axis of a Cartesian jog or step; other values leave the axis out of the request.
typedef NQ_INT_ENUM{
    POS_TEACH_X = 0,
    POS_TEACH_Y = 1,
    POS_TEACH_Z = 2,
} POS_TEACH_MODES;

// Axis of an orientation jog or step.
typedef NQ_INT_ENUM{
    ORT_TEACH_RX = 0,
    ORT_TEACH_RY = 1,
    ORT_TEACH_RZ = 2,
} ORT_TEACH_MODES;

// One sample of a force-position move stream.
typedef struct {
    int flag;  // 1: pose is the target; otherwise joint is
    Pose pose;
    float joint[7];  // degrees; the seventh on seven-joint arms only
    int sensor;
    int mode;
    bool follow;
    int control_mode[6];
    float desired_force[6];  // sent x 10
    float limit_vel[6];      // sent x 1000
    int trajectory_mode;
    int radio;
} ForcePositionMove;

#ifdef __cplusplus
static_assert(sizeof(POS_TEACH_MODES) == sizeof(int), "POS_TEACH_MODES is int-sized");
static_assert(sizeof(ORT_TEACH_MODES) == sizeof(int), "ORT_TEACH_MODES is int-sized");
static_assert(sizeof(ForcePositionMove) == 164, "ForcePositionMove layout");
#endif

// The fourth DH value of the last successful DH setting or query, on any connection.
NQ_API float lwt;

// ---------------------------------------------------------------------------
// Planned moves. trajectory_connect 0 ends a sequence (the send-and-wait form
// waits for the arm to finish); non-zero blends into the next move.
NQ_API int Movej_Cmd(int sock, const float* joint, uint8_t v, uint8_t r, int trajectory_connect, bool block);
NQ_API int Movej_Cmd_Block(int sock, const float* joint, uint8_t v, uint8_t r, int trajectory_connect);
NQ_API int Movej_Cmd_NonBlock(int sock, const float* joint, uint8_t v, uint8_t r, int trajectory_connect);
NQ_API int Movel_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block);
NQ_API int Movel_Cmd_Block(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect);
NQ_API int Movel_Cmd_NonBlock(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect);
NQ_API int Moves_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block);
NQ_API int Moves_Cmd_Block(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect);
NQ_API int Moves_Cmd_NonBlock(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect);
NQ_API int Movec_Cmd(int sock, Pose pose_via, Pose pose_to, uint8_t v, uint8_t r, uint8_t loop, int trajectory_connect,
                     bool block);
NQ_API int Movec_Cmd_Block(int sock, Pose pose_via, Pose pose_to, uint8_t v, uint8_t r, uint8_t loop,
                           int trajectory_connect);
NQ_API int Movec_Cmd_NonBlock(int sock, Pose pose_via, Pose pose_to, uint8_t v, uint8_t r, uint8_t loop,
                              int trajectory_connect);
NQ_API int Movej_P_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect, bool block);
NQ_API int Movej_P_Cmd_Block(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect);
NQ_API int Movej_P_Cmd_NonBlock(int sock, Pose pose, uint8_t v, uint8_t r, int trajectory_connect);

// Linear moves computed from the arm's measured joints: a rotation by angle
// about axis of frame, or a shift along the tool's own axes (joint and the int
// after z are not used).
NQ_API int MoveRotate_Cmd(int sock, int axis, float angle, Pose frame, uint8_t v, uint8_t r, int trajectory_connect,
                          bool block);
NQ_API int MoveCartesianTool_Cmd(int sock, float* joint, float x, float y, float z, int unused, uint8_t v, uint8_t r,
                                 int trajectory_connect, bool block);

// Control of the running trajectory.
NQ_API int Move_Stop_Cmd(int sock, bool block);
NQ_API int Move_Stop_Cmd_Block(int sock);
NQ_API int Move_Stop_Cmd_NonBlock(int sock);
NQ_API int Move_Slow_Stop_Cmd(int sock, bool block);
NQ_API int Move_Slow_Stop_Cmd_Block(int sock);
NQ_API int Move_Slow_Stop_Cmd_NonBlock(int sock);
NQ_API int Move_Pause_Cmd(int sock, bool block);
NQ_API int Move_Pause_Cmd_Block(int sock);
NQ_API int Move_Pause_Cmd_NonBlock(int sock);
NQ_API int Move_Continue_Cmd(int sock, bool block);
NQ_API int Move_Continue_Cmd_Block(int sock);
NQ_API int Move_Continue_Cmd_NonBlock(int sock);
NQ_API int Clear_Current_Trajectory(int sock, bool block);
NQ_API int Clear_Current_Trajectory_Block(int sock);
NQ_API int Clear_Current_Trajectory_NonBlock(int sock);
NQ_API int Clear_All_Trajectory(int sock, bool block);
NQ_API int Clear_All_Trajectory_Block(int sock);
NQ_API int Clear_All_Trajectory_NonBlock(int sock);

// The controller's waypoint list and timer.
NQ_API int Add_Waypoint(int sock, const float* joint, bool block);
NQ_API int Add_Waypoint_Block(int sock, const float* joint);
NQ_API int Add_Waypoint_NonBlock(int sock, const float* joint);
NQ_API int Start_Waypoint(int sock, int frequency, bool block);
NQ_API int Start_Waypoint_Block(int sock, int frequency);
NQ_API int Start_Waypoint_NonBlock(int sock, int frequency);
NQ_API int Clear_Waypoint(int sock, bool block);
NQ_API int Clear_Waypoint_Block(int sock);
NQ_API int Clear_Waypoint_NonBlock(int sock);
NQ_API int Stop_Waypoint(int sock, bool block);
NQ_API int Stop_Waypoint_Block(int sock);
NQ_API int Stop_Waypoint_NonBlock(int sock);
NQ_API int Timer(int sock, int wait_time, bool block);
NQ_API int Timer_Block(int sock, int wait_time);
NQ_API int Timer_NonBlock(int sock, int wait_time);

// ---------------------------------------------------------------------------
// Real-time streams: each set-point is written to the socket at once.
NQ_API int Movej_CANFD(int sock, const float* joint, bool follow, float expand);
NQ_API int Movej_CANFD_With_Radio(int sock, const float* joint, bool follow, float expand, uint8_t trajectory_mode,
                                  uint8_t radio);
NQ_API int Movej_CANFD_NonBlock(int sock, const float* joint, bool follow, uint8_t trajectory_mode, uint8_t radio,
                                float expand);
NQ_API int Movej_CANFD_Block(int sock, const float* joint);
NQ_API int Movep_CANFD(int sock, Pose pose, bool follow);
NQ_API int Movep_CANFD_With_Radio(int sock, Pose pose, bool follow, uint8_t trajectory_mode, uint8_t radio);
NQ_API int Movep_CANFD_NonBlock(int sock, bool follow, uint8_t trajectory_mode, uint8_t radio, Pose pose);
NQ_API int Movep_CANFD_Block(int sock, bool follow, Pose pose);
NQ_API int Movej_Follow(int sock, const float* joint);
NQ_API int Movej_Follow_NonBlock(int sock, const float* joint);
NQ_API int Movep_Follow(int sock, Pose pose);
NQ_API int Movep_Follow_NonBlock(int sock, Pose pose);

// Force-position move stream, framed by its start and stop commands.
NQ_API int Start_Force_Position_Move(int sock, bool block);
NQ_API int Start_Force_Position_Move_Block(int sock);
NQ_API int Start_Force_Position_Move_NonBlock(int sock);
NQ_API int Stop_Force_Position_Move(int sock, bool block);
NQ_API int Stop_Force_Position_Move_Block(int sock);
NQ_API int Stop_Force_Position_Move_NonBlock(int sock);
NQ_API int Force_Position_Move_Pose(int sock, Pose pose, uint8_t sensor, uint8_t mode, int dir, float force,
                                    bool follow);
NQ_API int Force_Position_Move_Pose_NonBlock(int sock, Pose pose, uint8_t sensor, uint8_t mode, int dir, float force,
                                             bool follow);
NQ_API int Force_Position_Move_Pose_Block(int sock, uint8_t sensor, uint8_t mode, int dir, float force, Pose pose);
NQ_API int Force_Position_Move_Joint(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir, float force,
                                     bool follow);
NQ_API int Force_Position_Move_Joint_NonBlock(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir,
                                              float force, bool follow);
NQ_API int Force_Position_Move_Joint_Block(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir,
                                           float force);
NQ_API int Force_Position_Move(int sock, ForcePositionMove sample);
NQ_API int Force_Position_Move_NonBlock(int sock, ForcePositionMove sample);

// ---------------------------------------------------------------------------
// Jogging (until Teach_Stop_Cmd), stepping and the teach frame. A direction
// of non-zero jogs positive.
NQ_API int Joint_Teach_Cmd(int sock, uint8_t joint, uint8_t direction, uint8_t v, bool block);
NQ_API int Joint_Teach_Cmd_Block(int sock, uint8_t joint, uint8_t direction, uint8_t v);
NQ_API int Joint_Teach_Cmd_NonBlock(int sock, uint8_t joint, uint8_t direction, uint8_t v);
NQ_API int Pos_Teach_Cmd(int sock, POS_TEACH_MODES type, uint8_t direction, uint8_t v, bool block);
NQ_API int Pos_Teach_Cmd_Block(int sock, POS_TEACH_MODES type, uint8_t direction, uint8_t v);
NQ_API int Pos_Teach_Cmd_NonBlock(int sock, POS_TEACH_MODES type, uint8_t direction, uint8_t v);
NQ_API int Ort_Teach_Cmd(int sock, ORT_TEACH_MODES type, uint8_t direction, uint8_t v, bool block);
NQ_API int Ort_Teach_Cmd_Block(int sock, ORT_TEACH_MODES type, uint8_t direction, uint8_t v);
NQ_API int Ort_Teach_Cmd_NonBlock(int sock, ORT_TEACH_MODES type, uint8_t direction, uint8_t v);
NQ_API int Teach_Stop_Cmd(int sock, bool block);
NQ_API int Teach_Stop_Cmd_Blcok(int sock);
NQ_API int Teach_Stop_Cmd_NonBlcok(int sock);
NQ_API int Joint_Step_Cmd(int sock, uint8_t joint, float step, uint8_t v, bool block);
NQ_API int Joint_Step_Cmd_Block(int sock, uint8_t joint, float step, uint8_t v);
NQ_API int Joint_Step_Cmd_NonBlock(int sock, uint8_t joint, float step, uint8_t v);
NQ_API int Pos_Step_Cmd(int sock, POS_TEACH_MODES type, float step, uint8_t v, bool block);
NQ_API int Pos_Step_Cmd_Block(int sock, POS_TEACH_MODES type, float step, uint8_t v);
NQ_API int Pos_Step_Cmd_NonBlock(int sock, POS_TEACH_MODES type, float step, uint8_t v);
NQ_API int Ort_Step_Cmd(int sock, ORT_TEACH_MODES type, float step, uint8_t v, bool block);
NQ_API int Ort_Step_Cmd_Block(int sock, ORT_TEACH_MODES type, float step, uint8_t v);
NQ_API int Ort_Step_Cmd_NonBlock(int sock, ORT_TEACH_MODES type, float step, uint8_t v);
NQ_API int Set_Teach_Frame(int sock, int frame_type, bool block);
NQ_API int Set_Teach_Frame_Block(int sock, int frame_type);
NQ_API int Set_Teach_Frame_NonBlock(int sock, int frame_type);
NQ_API int Get_Teach_Frame(int sock, int* frame_type);
NQ_API int Get_Teach_Frame_Block(int sock, int* frame_type);

// ---------------------------------------------------------------------------
// Arm-level settings: tool-centre speed and acceleration limits (m/s, m/s^2,
// rad/s, rad/s^2), tip initialisation, collision stage, DH data, joint zero
// offsets (degrees), dynamics parameters, servo states.
NQ_API int Set_Arm_Line_Speed(int sock, float speed, bool block);
NQ_API int Set_Arm_Line_Speed_Block(int sock, float speed);
NQ_API int Set_Arm_Line_Speed_NonBlock(int sock, float speed);
NQ_API int Set_Arm_Line_Acc(int sock, float acc, bool block);
NQ_API int Set_Arm_Line_Acc_Block(int sock, float acc);
NQ_API int Set_Arm_Line_Acc_NonBlock(int sock, float acc);
NQ_API int Set_Arm_Angular_Speed(int sock, float speed, bool block);
NQ_API int Set_Arm_Angular_Speed_Block(int sock, float speed);
NQ_API int Set_Arm_Angular_Speed_NonBlock(int sock, float speed);
NQ_API int Set_Arm_Angular_Acc(int sock, float acc, bool block);
NQ_API int Set_Arm_Angular_Acc_Block(int sock, float acc);
NQ_API int Set_Arm_Angular_Acc_NonBlock(int sock, float acc);
NQ_API int Set_Arm_Tip_Init(int sock, bool block);
NQ_API int Set_Arm_Tip_Init_Block(int sock);
NQ_API int Set_Arm_Tip_Init_NonBlock(int sock);
NQ_API int Set_Collision_Stage(int sock, int stage, bool block);
NQ_API int Set_Collision_Stage_Block(int sock, int stage);
NQ_API int Set_Collision_Stage_NonBlock(int sock, int stage);
NQ_API int Set_DH_Data(int sock, float d1, float d2, float d3, float d4, float d5, bool block);
NQ_API int Set_DH_Data_Block(int sock, float d1, float d2, float d3, float d4, float d5);
NQ_API int Set_DH_Data_NonBlock(int sock, float d1, float d2, float d3, float d4, float d5);
NQ_API int Set_Joint_Zero_Offset(int sock, const float* offsets, bool block);
NQ_API int Set_Joint_Zero_Offset_Block(int sock, const float* offsets);
NQ_API int Set_Joint_Zero_Offset_NonBlock(int sock, const float* offsets);
NQ_API int Set_Arm_Dynamic_Parm(int sock, const float* parms, bool block);
NQ_API int Set_Arm_Dynamic_Parm_Block(int sock, const float* parms);
NQ_API int Set_Arm_Dynamic_Parm_NonBlock(int sock, const float* parms);
NQ_API int Set_Arm_Servo_State(int sock, bool state, bool block);
NQ_API int Set_Arm_Servo_State_Block(int sock, bool state);
NQ_API int Set_Arm_Servo_State_NonBlock(int sock, bool state);
NQ_API int Set_System_State_Servo(int sock, unsigned char state, bool block);
NQ_API int Set_System_State_Servo_Block(int sock, unsigned char state);
NQ_API int Set_System_State_Servo_NonBlock(int sock, unsigned char state);

NQ_API int Get_Arm_Line_Speed(int sock, float* speed);
NQ_API int Get_Arm_Line_Speed_Block(int sock, float* speed);
NQ_API int Get_Arm_Line_Acc(int sock, float* acc);
NQ_API int Get_Arm_Line_Acc_Block(int sock, float* acc);
NQ_API int Get_Arm_Angular_Speed(int sock, float* speed);
NQ_API int Get_Arm_Angular_Speed_Block(int sock, float* speed);
NQ_API int Get_Arm_Angular_Acc(int sock, float* acc);
NQ_API int Get_Arm_Angular_Acc_Block(int sock, float* acc);
NQ_API int Get_Collision_Stage(int sock, int* stage);
NQ_API int Get_Collision_Stage_Block(int sock, int* stage);
NQ_API int Get_DH_Data(int sock, float* d1, float* d2, float* d3, float* d4, float* d5);
NQ_API int Get_DH_Data_Block(int sock, float* d1, float* d2, float* d3, float* d4, float* d5);
NQ_API int Get_Tool_Software_Version(int sock, int* version);
NQ_API int Get_Tool_Software_Version_Block(int sock, int* version);

#endif  // NQ_MOTION_H
