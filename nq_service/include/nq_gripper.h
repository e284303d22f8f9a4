// Gripper: travel range, release, the two force-limited picks, a move to a
// position, and its state. Values are the controller's ints, sent unchanged.
//
// The four moves take a time-out in seconds. Their send-and-wait form waits at
// most that long for the controller's acceptance and the gripper's finish
// notice (12 when another device's notice comes first; a refusal, even one
// that follows the acceptance, ends it with its result); their send-only form
// returns 0 right after sending when the time-out is 0 and otherwise waits for
// the acceptance only.
#ifndef NQ_GRIPPER_H
#define NQ_GRIPPER_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"
#include "nq_parsers_struct.h"

#ifdef __cplusplus
static_assert(sizeof(GripperState) == 24, "GripperState layout");
#endif

NQ_API int Set_Gripper_Route(int sock, int min, int max, bool block);
NQ_API int Set_Gripper_Route_Block(int sock, int min, int max);
NQ_API int Set_Gripper_Route_NonBlock(int sock, int min, int max);

NQ_API int Set_Gripper_Release(int sock, int speed, bool block, int timeout);
NQ_API int Set_Gripper_Release_Block(int sock, int speed, int timeout);
NQ_API int Set_Gripper_Release_NonBlock(int sock, int speed, int timeout);

NQ_API int Set_Gripper_Pick(int sock, int speed, int force, bool block, int timeout);
NQ_API int Set_Gripper_Pick_Block(int sock, int speed, int force, int timeout);
NQ_API int Set_Gripper_Pick_NonBlock(int sock, int speed, int force, int timeout);

NQ_API int Set_Gripper_Pick_On(int sock, int speed, int force, bool block, int timeout);
NQ_API int Set_Gripper_Pick_On_Block(int sock, int speed, int force, int timeout);
NQ_API int Set_Gripper_Pick_On_NonBlock(int sock, int speed, int force, int timeout);

NQ_API int Set_Gripper_Position(int sock, int position, bool block, int timeout);
NQ_API int Set_Gripper_Position_Block(int sock, int position, int timeout);
NQ_API int Set_Gripper_Position_NonBlock(int sock, int position, int timeout);

NQ_API int Get_Gripper_State(int sock, GripperState* state);
NQ_API int Get_Gripper_State_Block(int sock, GripperState* state);

#endif  // NQ_GRIPPER_H
