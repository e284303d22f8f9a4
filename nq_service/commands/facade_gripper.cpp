// The facade's gripper methods.
#include "NQ_Service.h"
#include "commands/facade_support.h"

// Relays gripper settings, motions and state queries to the calls without the Service_ prefix. The
// state query comes in two forms, for a raw pointer and for a shared pointer, and both end in the
// same Get_Gripper_State call.
int NQ_Service::Service_Set_Gripper_Route(int sock, int min, int max, bool block) {
    return Set_Gripper_Route(sock, min, max, block);
}
// Since bool and int convert to each other silently, swapping the last two arguments still
// compiles: ending a call with 30, true gives block = true and timeout = 1.
int NQ_Service::Service_Set_Gripper_Release(int sock, int speed, bool block, int timeout) {
    return Set_Gripper_Release(sock, speed, block, timeout);
}
int NQ_Service::Service_Set_Gripper_Pick(int sock, int speed, int force, bool block, int timeout) {
    return Set_Gripper_Pick(sock, speed, force, block, timeout);
}
int NQ_Service::Service_Set_Gripper_Pick_On(int sock, int speed, int force, bool block, int timeout) {
    return Set_Gripper_Pick_On(sock, speed, force, block, timeout);
}
int NQ_Service::Service_Set_Gripper_Position(int sock, int position, bool block, int timeout) {
    return Set_Gripper_Position(sock, position, block, timeout);
}
int NQ_Service::Service_Get_Gripper_State(int sock, GripperState* state) { return Get_Gripper_State(sock, state); }
// The non-const reference needs a named shared_ptr variable; a literal nullptr therefore selects
// the raw-pointer overload.
int NQ_Service::Service_Get_Gripper_State(int sock, std::shared_ptr<GripperState>& state) {
    return nq::facade::with_record(state, [&](GripperState* s) { return Get_Gripper_State(sock, s); });
}
