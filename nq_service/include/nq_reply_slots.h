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
// The slots belong to the library and are exported for compatibility only: a
// program leaves them alone and takes its answers from the commands.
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

// One exported array per reply kind, declared from the list of kinds
// (nq_reply_kinds.def).
#define NQ_ACK_SLOT(slot, parser, mark) NQ_API Reply_Slot slot[NQ_MAX_CONNECTIONS];
#define NQ_VALUE_SLOT(slot, payload, parse, mark) NQ_API Reply_Slot_Of<payload> slot[NQ_MAX_CONNECTIONS];
#include "nq_reply_kinds.def"

#endif  // NQ_REPLY_SLOTS_H
