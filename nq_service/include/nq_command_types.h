// Records of the command interface that requests carry and reply parsers fill.
#ifndef NQ_COMMAND_TYPES_H
#define NQ_COMMAND_TYPES_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_types.h"

// The controller's UDP push settings. The six block flags are tri-state when
// sent: negative leaves the key out, 0 sends false, positive sends true.
typedef struct {
    int cycle;  // push period in 5 ms units
    bool enable;
    int port;
    int force_coordinate;  // -1 when the controller's answer has none
    char ip[28];           // at most 27 characters
    int joint_speed;
    int lift_state;
    int expand_state;
    int hand;
    int arm_current_status;
    int aloha_state;
} Realtime_Push_Config;

// One safety zone (electronic fence or virtual wall); lengths in metres.
typedef struct {
    int form;  // 1 box, 2 three points, 3 sphere
    char form_name[12];
    float x_min_limit, x_max_limit, y_min_limit, y_max_limit, z_min_limit, z_max_limit;
    float x1, y1, z1, x2, y2, z2, x3, y3, z3;
    float radius;
    float x, y, z;
} ElectronicFenceConfig;

typedef struct {
    ElectronicFenceConfig config[10];
} ElectronicFenceConfigList;

// One envelope sphere of a tool.
typedef struct {
    char name[12];
    float radius;
    float x, y, z;
} ToolEnvelope;

typedef struct {
    char tool_name[12];
    ToolEnvelope list[5];
    int count;  // entries in use, 0..5
} ToolEnvelopeList;

// One stored program of the controller.
typedef struct {
    int32_t id;
    int32_t size;
    int32_t speed;
    char trajectory_name[32];
} ProgramTrajectoryItem;

// One page of the controller's program list: request fields in, reply fields out.
typedef struct {
    int32_t page_num;
    int32_t page_size;
    int32_t total_size;
    char vague_search[32];
    ProgramTrajectoryItem list[100];
} ProgramTrajectoryData;

// One named global waypoint.
typedef struct {
    char point_name[16];
    float joint[7];  // degrees
    Pose pose;       // metres and radians; the quaternion is not used
    char work_frame[12];
    char tool_frame[12];
    char time[20];  // "YYYY-MM-DD hh:mm:ss"
} Waypoint;

// One page of the waypoint store.
typedef struct {
    int page_num;
    int page_size;
    int total_size;
    char vague_search[32];
    Waypoint list[100];
} WaypointsList;

#ifdef __cplusplus
static_assert(sizeof(Realtime_Push_Config) == 68, "Realtime_Push_Config layout");
static_assert(sizeof(ElectronicFenceConfig) == 92, "ElectronicFenceConfig layout");
static_assert(sizeof(ElectronicFenceConfigList) == 920, "ElectronicFenceConfigList layout");
static_assert(sizeof(ToolEnvelope) == 28, "ToolEnvelope layout");
static_assert(sizeof(ToolEnvelopeList) == 156, "ToolEnvelopeList layout");
static_assert(sizeof(ProgramTrajectoryItem) == 44, "ProgramTrajectoryItem layout");
static_assert(sizeof(Waypoint) == 128, "Waypoint layout");
#endif

#endif  // NQ_COMMAND_TYPES_H
