// The facade's force-control and force-sensor methods.
#include "NQ_Service.h"

// Passes force-control and force-sensor requests straight to the calls without the Service_
// prefix, and returns their int result as it comes. Settings go in by value or through const
// pointers, while readings come back through float pointers that the caller supplies. No reading
// is cached here, so each query makes a fresh underlying call.
int NQ_Service::Service_Set_Force_Postion(int sock, int sensor, int mode, int direction, int N, bool block) {
    return Set_Force_Postion(sock, sensor, mode, direction, N, block);
}
int NQ_Service::Service_Set_Force_Postion_New(int sock, ForcePosition param) {
    return Set_Force_Postion_New(sock, param);
}
int NQ_Service::Service_Stop_Force_Postion(int sock, bool block) { return Stop_Force_Postion(sock, block); }
int NQ_Service::Service_Clear_Force_Data(int sock, bool block) { return Clear_Force_Data(sock, block); }
// The four outputs share the type float*, so the compiler cannot catch a swap; the order must stay
// the same here, in the forwarded call and at the caller.
int NQ_Service::Service_Get_Force_Data(int sock, float* force_data, float* zero_force_data, float* work_zero_force_data,
                                       float* tool_zero_force_data) {
    return Get_Force_Data(sock, force_data, zero_force_data, work_zero_force_data, tool_zero_force_data);
}
int NQ_Service::Service_Set_Force_Sensor(int sock) { return Set_Force_Sensor(sock); }
int NQ_Service::Service_Manual_Set_Force(int sock, int pose_num, const float* joint) {
    return Manual_Set_Force(sock, pose_num, joint);
}
int NQ_Service::Service_Stop_Set_Force_Sensor(int sock, bool block) { return Stop_Set_Force_Sensor(sock, block); }
// Same output order as Service_Get_Force_Data: the plain value first, then the zero, work-zero and
// tool-zero variants.
int NQ_Service::Service_Get_Fz(int sock, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz) {
    return Get_Fz(sock, Fz, zero_Fz, work_zero_Fz, tool_zero_Fz);
}
int NQ_Service::Service_Clear_Fz(int sock, bool block) { return Clear_Fz(sock, block); }
int NQ_Service::Service_Auto_Set_Fz(int sock) { return Auto_Set_Fz(sock); }
int NQ_Service::Service_Manual_Set_Fz(int sock, const float* pose1, const float* pose2) {
    return Manual_Set_Fz(sock, pose1, pose2);
}
