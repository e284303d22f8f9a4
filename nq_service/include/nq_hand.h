// Dexterous hand: stored postures and action sequences, six finger angles or
// positions (set once, or followed), speed and force. Values are the
// controller's ints, sent unchanged; finger arrays hold six values.
//
// The posture and sequence moves wait in their send-and-wait form for the
// hand's finish notice; notices of other devices that come meanwhile are
// consumed and the wait goes on; a refusal, even one that follows the
// acceptance, ends it. Their send-only form waits for the acceptance.
#ifndef NQ_HAND_H
#define NQ_HAND_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"

NQ_API int Set_Hand_Posture(int sock, int posture_num, bool block);
NQ_API int Set_Hand_Posture_Block(int sock, int posture_num);
NQ_API int Set_Hand_Posture_NonBlock(int sock, int posture_num);

NQ_API int Set_Hand_Seq(int sock, int seq_num, bool block);
NQ_API int Set_Hand_Seq_Block(int sock, int seq_num);
NQ_API int Set_Hand_Seq_NonBlock(int sock, int seq_num);

NQ_API int Set_Hand_Angle(int sock, const int* hand_angle, bool block);
NQ_API int Set_Hand_Angle_Block(int sock, const int* hand_angle);
NQ_API int Set_Hand_Angle_NonBlock(int sock, const int* hand_angle);

NQ_API int Set_Hand_Follow_Angle(int sock, const int* hand_angle, bool block);
NQ_API int Set_Hand_Follow_Angle_Block(int sock, const int* hand_angle);
NQ_API int Set_Hand_Follow_Angle_NonBlock(int sock, const int* hand_angle);

NQ_API int Set_Hand_Follow_Pos(int sock, const int* hand_pos, bool block);
NQ_API int Set_Hand_Follow_Pos_Block(int sock, const int* hand_pos);
NQ_API int Set_Hand_Follow_Pos_NonBlock(int sock, const int* hand_pos);

NQ_API int Set_Hand_Speed(int sock, int hand_speed, bool block);
NQ_API int Set_Hand_Speed_Block(int sock, int hand_speed);
NQ_API int Set_Hand_Speed_NonBlock(int sock, int hand_speed);

NQ_API int Set_Hand_Force(int sock, int hand_force, bool block);
NQ_API int Set_Hand_Force_Block(int sock, int hand_force);
NQ_API int Set_Hand_Force_NonBlock(int sock, int hand_force);

#endif  // NQ_HAND_H
