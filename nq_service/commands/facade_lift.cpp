// The facade's lift and extension-joint methods.
#include "NQ_Service.h"
#include "commands/facade_support.h"

using nq::facade::with_record;

// Forwards lift and extension-joint commands and queries to the calls without the Service_ prefix.
// Both groups work on the same sock handle, and results other than the returned int come back
// through pointers or an ExpandConfig record.
int NQ_Service::Service_Set_Lift_Speed(int sock, int speed) { return Set_Lift_Speed(sock, speed); }
int NQ_Service::Service_Set_Lift_Height(int sock, int height, int speed, bool block) {
    return Set_Lift_Height(sock, height, speed, block);
}
int NQ_Service::Service_Get_Lift_State(int sock, int* height, int* current, int* err_flag, int* mode) {
    return Get_Lift_State(sock, height, current, err_flag, mode);
}
int NQ_Service::Service_Expand_Set_Version(int sock, int expand_version) {
    return Expand_Set_Version(sock, expand_version);
}
int NQ_Service::Service_Expand_Get_Version(int sock, int* expand_version) {
    return Expand_Get_Version(sock, expand_version);
}
// The outputs run pos, err_flag, current, mode, whereas Service_Get_Lift_State has current before
// err_flag. As all are int*, reusing the argument list of one for the other would silently
// exchange those two values.
int NQ_Service::Service_Expand_Get_State(int sock, int* pos, int* err_flag, int* current, int* mode) {
    return Expand_Get_State(sock, pos, err_flag, current, mode);
}
int NQ_Service::Service_Expand_Config(int sock, int rpm_max, int rpm_acc, int conversin_coe) {
    return Expand_Config(sock, rpm_max, rpm_acc, conversin_coe);
}
int NQ_Service::Service_Expand_Get_Config(int sock, ExpandConfig* config) { return Expand_Get_Config(sock, config); }
// Lends the record held by the shared pointer to the same Expand_Get_Config call that the
// raw-pointer overload uses.
int NQ_Service::Service_Expand_Get_Config(int sock, std::shared_ptr<ExpandConfig>& config) {
    return with_record(config, [&](ExpandConfig* c) { return Expand_Get_Config(sock, c); });
}
int NQ_Service::Service_Expand_Set_Speed(int sock, int speed, bool block) {
    return Expand_Set_Speed(sock, speed, block);
}
int NQ_Service::Service_Expand_Set_Pos(int sock, int pos, int speed, bool block) {
    return Expand_Set_Pos(sock, pos, speed, block);
}
