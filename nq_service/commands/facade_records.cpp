// The facade's overloads that do a little more than forward: records through
// shared pointers, the integer trajectory type and 4x4 arrays.
#include <cstring>

#include "NQ_Service.h"
#include "commands/facade_support.h"

using nq::facade::with_record;

namespace {

// Adapts records, the trajectory type and matrices between the caller's types and those of the
// underlying commands. Record queries run on the object the shared pointer already owns, so the
// caller must allocate it first. Matrix results are returned and also copied to the array when one
// is given, while matrix inputs take their data from the array when there is one and from the
// Matrix otherwise.
void copy_out(const Matrix& m, float (*out)[4]) {
    if (out) std::memcpy(out, m.data, sizeof m.data);
}

// The Matrix with its 4x4 data taken from in; its counts stay as they are.
Matrix with_data(Matrix m, const float (*in)[4]) {
    // The type of in fixes the row width but not the number of rows, so the caller must supply all
    // four. m is a copy, so the caller's Matrix is not altered.
    if (in) std::memcpy(m.data, in, sizeof m.data);
    return m;
}

}  // namespace

int NQ_Service::Service_Get_Realtime_Arm_Joint_State(std::shared_ptr<RobotStatus>& state) {
    return with_record(state, [](RobotStatus* s) { return Get_Realtime_Arm_Joint_State(s); });
}
int NQ_Service::Service_Get_Realtime_Push(int sock, std::shared_ptr<Realtime_Push_Config>& config) {
    return with_record(config, [&](Realtime_Push_Config* c) { return Get_Realtime_Push(sock, c); });
}
int NQ_Service::Service_Get_Current_Arm_State(int sock, float* joint, std::shared_ptr<Pose>& pose, uint16_t* err,
                                              uint8_t* err_count) {
    // Only pose is checked here; joint, err and err_count go to the command as they came.
    return with_record(pose, [&](Pose* p) { return Get_Current_Arm_State(sock, joint, p, err, err_count); });
}
int NQ_Service::Service_Get_Arm_All_State(int sock, std::shared_ptr<JOINT_STATE>& state) {
    return with_record(state, [&](JOINT_STATE* s) { return Get_Arm_All_State(sock, s); });
}
int NQ_Service::Service_Get_Arm_Software_Info(int sock, std::shared_ptr<ArmSoftwareInfo>& info) {
    return with_record(info, [&](ArmSoftwareInfo* i) { return Get_Arm_Software_Info(sock, i); });
}
void NQ_Service::Service_Algo_Get_Curr_WorkFrame(std::shared_ptr<FRAME>& frame) {
    // There is no status to return, so an empty pointer ends the call without any sign to the
    // caller.
    if (frame) Algo_Get_Curr_WorkFrame(frame.get());
}
void NQ_Service::Service_Algo_Get_Curr_ToolFrame(std::shared_ptr<FRAME>& frame) {
    if (frame) Algo_Get_Curr_ToolFrame(frame.get());
}

int NQ_Service::Service_Get_Current_Trajectory(int sock, int* mode, float* data) {
    if (!mode || !data) return NQ_ERR_ARGUMENT;
    // The command writes an ARM_CTRL_MODES, so it gets a local of that type instead of the
    // caller's int. The starting value means that *mode is assigned a defined number even if the
    // command fails before setting type.
    ARM_CTRL_MODES type = ARM_CTRL_NONE;
    const int st = Get_Current_Trajectory(sock, &type, data);
    *mode = static_cast<int>(type);
    return st;
}

Matrix NQ_Service::Service_Algo_Euler2Matrix(Euler e, float (*out)[4]) {
    const Matrix m = Algo_Euler2Matrix(e);
    copy_out(m, out);
    return m;
}
Matrix NQ_Service::Service_Algo_Pos2Matrix(Pose p, float (*out)[4]) {
    const Matrix m = Algo_Pos2Matrix(p);
    copy_out(m, out);
    return m;
}
Pose NQ_Service::Service_Algo_Matrix2Pos(Matrix m, float (*in)[4]) { return Algo_Matrix2Pos(with_data(m, in)); }
Pose NQ_Service::Service_Algo_Base2WorkFrame(Matrix frame, float (*in)[4], Pose p) {
    return Algo_Base2WorkFrame(with_data(frame, in), p);
}
Pose NQ_Service::Service_Algo_WorkFrame2Base(Matrix frame, float (*in)[4], Pose p) {
    return Algo_WorkFrame2Base(with_data(frame, in), p);
}
