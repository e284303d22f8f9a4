// Force control and force sensors: force-position control (one direction and
// force, or a ForcePosition record), the six-axis sensor's data, zeroing and
// calibration, and the same for the one-axis (z) sensor.
//
// Forces travel in tenths, speed limits and calibration angles (degrees) in
// thousandths; sensor data comes back in the controller's units / 1000.
// Calibration poses hold six angles, seven on seven-joint arms.
#ifndef NQ_FORCE_H
#define NQ_FORCE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"

typedef struct {
    int32_t sensor;
    int32_t mode;
    int32_t control_mode[6];
    float desired_force[6];  // sent x 10
    float limit_vel[6];      // sent x 1000
} ForcePosition;

#ifdef __cplusplus
static_assert(sizeof(ForcePosition) == 80, "ForcePosition layout");
#endif

// Force-position control; the dispatcher sends N x 10 (19 when that does not
// fit an int), the forms send N as given.
NQ_API int Set_Force_Postion(int sock, int sensor, int mode, int direction, int N, bool block);
NQ_API int Set_Force_Postion_Block(int sock, int sensor, int mode, int direction, int N);
NQ_API int Set_Force_Postion_NonBlock(int sock, int sensor, int mode, int direction, int N);
NQ_API int Set_Force_Postion_New(int sock, ForcePosition param);
NQ_API int Set_Force_Postion_New_Block(int sock, ForcePosition param);
NQ_API int Stop_Force_Postion(int sock, bool block);
NQ_API int Stop_Force_Postion_Block(int sock);
NQ_API int Stop_Force_Postion_NonBlock(int sock);

// Six-axis sensor: six floats into each array.
NQ_API int Get_Force_Data(int sock, float* force_data, float* zero_force_data, float* work_zero_force_data,
                          float* tool_zero_force_data);
NQ_API int Get_Force_Data_Block(int sock, float* force_data, float* zero_force_data, float* work_zero_force_data,
                                float* tool_zero_force_data);
NQ_API int Clear_Force_Data(int sock, bool block);
NQ_API int Clear_Force_Data_Block(int sock);
NQ_API int Clear_Force_Data_NonBlock(int sock);
NQ_API int Set_Force_Sensor(int sock);
NQ_API int Set_Force_Sensor_Block(int sock);
NQ_API int Set_Force_Sensor_NonBlock(int sock);
// Manual calibration from four taught poses, sent one by one (pose_num 1 to 4,
// anything else is refused with 19); the fourth waits for the result.
NQ_API int Manual_Set_Force(int sock, int pose_num, const float* joint);
NQ_API int Manual_Set_Force_Block(int sock, int pose_num, const float* joint);
NQ_API int Manual_Set_Force_NonBlock(int sock, int pose_num, const float* joint);
NQ_API int Stop_Set_Force_Sensor(int sock, bool block);
NQ_API int Stop_Set_Force_Sensor_Block(int sock);
NQ_API int Stop_Set_Force_Sensor_NonBlock(int sock);

// One-axis sensor.
NQ_API int Get_Fz(int sock, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz);
NQ_API int Get_Fz_Block(int sock, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz);
NQ_API int Clear_Fz(int sock, bool block);
NQ_API int Clear_Fz_Block(int sock);
NQ_API int Clear_Fz_NonBlock(int sock);
NQ_API int Auto_Set_Fz(int sock);
NQ_API int Auto_Set_Fz_Block(int sock);
NQ_API int Auto_Set_Fz_NonBlock(int sock);
NQ_API int Manual_Set_Fz(int sock, const float* pose1, const float* pose2);
NQ_API int Manual_Set_Fz_Block(int sock, const float* pose1, const float* pose2);

#endif  // NQ_FORCE_H
