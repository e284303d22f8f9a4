// The lift and the extension joint: the two axes the controller drives besides
// the arm. Values are the controller's integers, sent as they are.
#ifndef NQ_LIFT_H
#define NQ_LIFT_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"
#include "nq_parsers_struct.h"

// Lift height through the pending-request list.
NQ_API int Set_Lift(int sock, int height, int speed, bool block);
NQ_API int Set_Lift_Block(int sock, int height, int speed);
NQ_API int Set_Lift_NonBlock(int sock, int height, int speed);
// Always sent only; Set_Lift_Speed_Block is the pending-request form.
NQ_API int Set_Lift_Speed(int sock, int speed);
NQ_API int Set_Lift_Speed_Block(int sock, int speed);
NQ_API int Set_Lift_Speed_NonBlock(int sock, int speed);
// Lift move: the send-and-wait form waits for the lift's finish notice (14 when
// the lift stands still without one); the send-only form for the acceptance.
NQ_API int Set_Lift_Height(int sock, int height, int speed, bool block);
NQ_API int Set_Lift_Height_BLock(int sock, int height, int speed);
NQ_API int Set_Lift_Height_NonBLock(int sock, int height, int speed);
NQ_API int Get_Lift_State(int sock, int* height, int* current, int* err_flag, int* mode);
NQ_API int Get_Lift_State_Block(int sock, int* height, int* current, int* err_flag, int* mode);

NQ_API int Expand_Set_Version(int sock, int expand_version);
NQ_API int Expand_Set_Version_BLock(int sock, int expand_version);
NQ_API int Expand_Get_Version(int sock, int* expand_version);
NQ_API int Expand_Get_Version_BLock(int sock, int* expand_version);
// Note the order: err_flag before current.
NQ_API int Expand_Get_State(int sock, int* pos, int* err_flag, int* current, int* mode);
NQ_API int Expand_Get_State_BLock(int sock, int* pos, int* err_flag, int* current, int* mode);
NQ_API int Expand_Config(int sock, int rpm_max, int rpm_acc, int conversin_coe);
NQ_API int Expand_Config_Block(int sock, int rpm_max, int rpm_acc, int conversin_coe);
NQ_API int Expand_Get_Config(int sock, ExpandConfig* config);
NQ_API int Expand_Get_Config_Block(int sock, ExpandConfig* config);
// Extension moves: the send-and-wait forms wait for the joint's finish notice
// (12 for another device's notice).
NQ_API int Expand_Set_Speed(int sock, int speed, bool block);
NQ_API int Expand_Set_Speed_Block(int sock, int speed);
NQ_API int Expand_Set_Speed_NonBlock(int sock, int speed);
NQ_API int Expand_Set_Pos(int sock, int pos, int speed, bool block);
NQ_API int Expand_Set_Pos_Block(int sock, int pos, int speed);
NQ_API int Expand_Set_Pos_NonBlock(int sock, int pos, int speed);

#endif  // NQ_LIFT_H
