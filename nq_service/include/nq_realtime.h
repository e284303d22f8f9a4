// Real-time arm state pushed by the controller over UDP, one JSON object per
// datagram, parsed into the process-wide record robotstatus.
#ifndef NQ_REALTIME_H
#define NQ_REALTIME_H

#include <stdint.h>

#include "nq_types.h"

// Arm-status words of the push ("arm_current_status").
typedef enum {
    ARM_IDLE = 0,                     // "idle"
    ARM_MOVE_L = 1,                   // "move_L"
    ARM_MOVE_J = 2,                   // "move_J"
    ARM_MOVE_C = 3,                   // "move_C"
    ARM_MOVE_S = 4,                   // "move_S"
    ARM_MOVE_THROUGH_JOINT = 5,       // "move_through_joint"
    ARM_MOVE_THROUGH_POSE = 6,        // "move_through_pose"
    ARM_MOVE_THROUGH_FORCE_POSE = 7,  // "move_through_force_pose"
    ARM_MOVE_THROUGH_CURRENT = 8,     // "move_through_current"
    ARM_STOP = 9,                     // "stop"
    ARM_SLOW_STOP = 10,               // "slow_stop"
    ARM_PAUSE = 11,                   // "pause"
    ARM_CURRENT_DRAG = 12,            // "current_drag"
    ARM_SENSOR_DRAG = 13,             // "sensor_drag"
    ARM_TECH_DEMONSTRATION = 14,      // "tech_demonstration"
} ARM_CURRENT_STATUS;

// The last pushed state. Per-joint arrays hold the 6 or 7 values the datagram
// carried; an element not carried keeps its earlier value. Units: degrees,
// metres, radians; currents, temperatures, voltages and forces in whole units.
typedef struct {
    int errCode;   // status of the datagram's parse: 0, 9, 10 or 11
    char* arm_ip;  // sender's IPv4 address; rewritten for every datagram
    float joint_current[7];
    uint8_t joint_en_flag[7];
    uint16_t joint_err_code[7];
    float joint_position[7];
    float joint_temperature[7];
    float joint_voltage[7];
    float joint_speed[7];
    float force[6];
    float zero_force[6];
    int coordinate;
    uint8_t err_len;  // number of valid entries of err (at most 24)
    uint16_t err[24];
    Pose waypoint;  // tool pose
    int lift_height;
    float lift_pos;
    int lift_current;
    int lift_err_flag;
    int lift_en_flag;
    float expand_pos;
    int expand_current;
    int expand_err_flag;
    int expand_en_flag;
    int expand_joint_id;
    int expand_mode;
    int hand_pos[6];
    int hand_angle[6];
    int hand_force[6];
    int hand_state[6];
    int hand_err;
    int arm_current_status;  // an ARM_CURRENT_STATUS value
    int aloha_io1_state;
    int aloha_io2_state;
} RobotStatus;

typedef void (*NQ_RobotStatusCallback)(RobotStatus);

// Where a pushed state came from, so a program with several arms tells them apart.
typedef struct {
    int socket;       // the connection whose controller's address and push port match; -1: none, or several
    int port;         // the local UDP port the datagram arrived on
    char sender[16];  // the sender's dotted IPv4 address
} RobotStatusOrigin;

typedef void (*NQ_RobotStatusOriginCallback)(RobotStatus, RobotStatusOrigin);

// Registers a function the UDP thread calls with every pushed state and its
// origin (NULL: none). It runs beside the Realtime_Arm_Joint_State callback,
// both when both are set, and a start clears it as it clears that one.
NQ_API void Realtime_Arm_Joint_State_Origin(NQ_RobotStatusOriginCallback cb);

NQ_API RobotStatus robotstatus;

// Parses one datagram's text into *st; returns 0, 9, 10 or 11. Fields read before
// a failure keep their new values. More error codes than err holds fill it and
// give 10, the other members read all the same. Does not write errCode or arm_ip.
NQ_API int Parser_Realtime_Arm_Joint_State(const char* data, RobotStatus* st);
// ARM_CURRENT_STATUS of an arm-status word (exact match); 0 for any other text.
NQ_API int get_arm_status_from_string(const char* word);

#ifdef __cplusplus
static_assert(sizeof(RobotStatus) == 480, "RobotStatus layout");
static_assert(sizeof(RobotStatusOrigin) == 24, "RobotStatusOrigin layout");
#endif

#endif  // NQ_REALTIME_H
