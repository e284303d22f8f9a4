// Value types shared by every part of the library: orientations, poses, the
// fixed-size matrices and the record handed to the start-up callback.
#ifndef NQ_TYPES_H
#define NQ_TYPES_H

#include <stdint.h>

#include "nq_export.h"

// Quaternion, scalar part first.
typedef struct {
    float w;
    float x;
    float y;
    float z;
} Quat;

// Fixed-axis angles in radians; orientation R = Rz(rz) * Ry(ry) * Rx(rx).
typedef struct {
    float rx;
    float ry;
    float rz;
} Euler;

// Position in metres with both orientation forms.
typedef struct {
    float position[3];
    Quat quaternion;
    Euler euler;
} Pose;

// Room for 4x4 entries, row-major; only the top-left rows x cols block counts.
typedef struct {
    int16_t rows;
    int16_t cols;
    float data[4][4];
} Matrix;

// The 7x7 twin of Matrix.
typedef struct {
    int16_t rows;
    int16_t cols;
    float data[7][7];
} Matrix_dim7;

// A tool or work frame: its name (at most 10 characters), its pose relative to
// the flange (tool) or the base (work), the payload and the payload's centre (m).
typedef struct {
    char frame_name[12];
    Pose pose;
    float payload;
    float x;
    float y;
    float z;
} FRAME;

// Joint-state, pose-state and force-position notices, handed to the start-up
// callback by value. Fields a notice does not supply are zero; arm_err starts at 8.
typedef struct {
    int sockhand;
    int codeKey;  // 1 joint_state, 2 pose_state, 3 Force_Position_State
    int errCode;
    Pose pose;
    float joint[7];
    float force[7];
    int nforce;
    uint16_t arm_err;
} CallbackData;

#ifdef __cplusplus
static_assert(sizeof(Quat) == 16, "Quat layout");
static_assert(sizeof(Euler) == 12, "Euler layout");
static_assert(sizeof(Pose) == 40, "Pose layout");
static_assert(sizeof(Matrix) == 68, "Matrix layout");
static_assert(sizeof(Matrix_dim7) == 200, "Matrix_dim7 layout");
static_assert(sizeof(FRAME) == 68, "FRAME layout");
#endif

#endif  // NQ_TYPES_H
