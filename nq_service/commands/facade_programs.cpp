// The facade's program, trajectory-file and second-generation methods.
#include <algorithm>
#include <cstring>

#include "NQ_Service.h"
#include "commands/facade_support.h"

using nq::facade::with_record;

// Passes program and trajectory-file calls on to the commands of the same name without the
// Service_ prefix and returns their status. The plain forwarders check nothing themselves. The
// overloads that take a shared pointer go through with_record, which refuses an empty one before
// the command runs, and the overload that takes a path first writes it into its own copy of the
// send parameters.
int NQ_Service::Service_Update_Program_Trajectory(int sock, int id, int plan_speed, const char* project_name) {
    return Update_Program_Trajectory(sock, id, plan_speed, project_name);
}
int NQ_Service::Service_Get_Default_Run_Program(int sock, int* id) { return Get_Default_Run_Program(sock, id); }
int NQ_Service::Service_Set_Default_Run_Program(int sock, int id) { return Set_Default_Run_Program(sock, id); }
int NQ_Service::Service_Send_TrajectoryFile(int sock, Send_Project_Params params, int* err_line) {
    return Send_TrajectoryFile(sock, params, err_line);
}
// A path cut to fit would name another file: it is refused instead.
int NQ_Service::Service_Send_TrajectoryFile(int sock, const char* path, Send_Project_Params params, int* err_line) {
    if (path == nullptr) return NQ_ERR_ARGUMENT;
    // The scan stops at the field's size, so n equals that size when no terminator was found in
    // time. The longest path accepted is therefore one character shorter than the field.
    const std::size_t n = strnlen(path, sizeof params.project_path);
    if (n == sizeof params.project_path) return NQ_ERR_PATH_TOO_LONG;
    // n + 1 takes the terminator along. params was passed by value, so the caller's structure
    // keeps its own project_path.
    std::memcpy(params.project_path, path, n + 1);
    return Send_TrajectoryFile(sock, params, err_line);
}
int NQ_Service::Service_Set_Plan_Speed(int sock, int speed, bool block) { return Set_Plan_Speed(sock, speed, block); }
int NQ_Service::Service_Popup(int sock, int content, bool block) { return Popup(sock, content, block); }
int NQ_Service::Service_Get_Program_Trajectory_List(int sock, ProgramTrajectoryData* data) {
    return Get_Program_Trajectory_List(sock, data);
}
int NQ_Service::Service_Get_Program_Trajectory_List(int sock, int page_num, int page_size, char* vague_search,
                                                    std::shared_ptr<ProgramTrajectoryData>& data) {
    // The record is both request and reply: the page number, page size and search text are written
    // into it before the query runs, so it is changed even when the query then fails. A null
    // vague_search becomes an empty search text.
    return with_record(data, [&](ProgramTrajectoryData* d) {
        nq::facade::fill_page_request(d, page_num, page_size, vague_search);
        return Get_Program_Trajectory_List(sock, d);
    });
}
int NQ_Service::Service_Get_Program_Run_State(int sock, ProgramRunState* state) {
    return Get_Program_Run_State(sock, state);
}
int NQ_Service::Service_Get_Program_Run_State(int sock, std::shared_ptr<ProgramRunState>& state) {
    return with_record(state, [&](ProgramRunState* s) { return Get_Program_Run_State(sock, s); });
}
int NQ_Service::Service_Set_Program_ID_Start(int sock, int id, int speed, bool block) {
    return Set_Program_ID_Start(sock, id, speed, block);
}
int NQ_Service::Service_Delete_Program_Trajectory(int sock, int id) { return Delete_Program_Trajectory(sock, id); }
int NQ_Service::Service_Save_Trajectory(int sock, const char* path, int* total_num) {
    return Save_Trajectory(sock, path, total_num);
}
int NQ_Service::Service_Auto_Set_Joint_Limit(int sock, uint8_t limit_mode) {
    return Auto_Set_Joint_Limit(sock, limit_mode);
}
int NQ_Service::Service_Set_Arm_Run_Mode(int sock, int mode) { return Set_Arm_Run_Mode(sock, mode); }
int NQ_Service::Service_Get_Arm_Run_Mode(int sock, int* mode) { return Get_Arm_Run_Mode(sock, mode); }
