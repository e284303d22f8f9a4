// The facade's dexterous-hand methods.
#include "NQ_Service.h"

// Forwards hand commands to the calls without the Service_ prefix and returns their result
// unchanged. Posture, sequence, speed and force each travel as one int, whereas angles and
// positions travel as a pointer to the caller's int array.
int NQ_Service::Service_Set_Hand_Posture(int sock, int posture_num, bool block) {
    return Set_Hand_Posture(sock, posture_num, block);
}
int NQ_Service::Service_Set_Hand_Seq(int sock, int seq_num, bool block) { return Set_Hand_Seq(sock, seq_num, block); }
// Only the pointer is passed on, with no element count, so the array must already have the length
// that Set_Hand_Angle expects.
int NQ_Service::Service_Set_Hand_Angle(int sock, const int* hand_angle, bool block) {
    return Set_Hand_Angle(sock, hand_angle, block);
}
int NQ_Service::Service_Set_Hand_Speed(int sock, int hand_speed, bool block) {
    return Set_Hand_Speed(sock, hand_speed, block);
}
int NQ_Service::Service_Set_Hand_Follow_Angle(int sock, const int* hand_angle, bool block) {
    return Set_Hand_Follow_Angle(sock, hand_angle, block);
}
int NQ_Service::Service_Set_Hand_Follow_Pos(int sock, const int* hand_pos, bool block) {
    return Set_Hand_Follow_Pos(sock, hand_pos, block);
}
int NQ_Service::Service_Set_Hand_Force(int sock, int hand_force, bool block) {
    return Set_Hand_Force(sock, hand_force, block);
}
