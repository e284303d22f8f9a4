// The facade's drag-teaching methods.
#include "NQ_Service.h"

// Forwards drag-teaching requests: every method here hands its arguments, in the same order, to
// the call of the same name without the Service_ prefix and returns that call's int unchanged. No
// state is kept on the way, so the order of start, run, pause, continue and stop calls is not
// enforced at this level.
int NQ_Service::Service_Start_Drag_Teach(int sock, bool block) { return Start_Drag_Teach(sock, block); }
int NQ_Service::Service_Stop_Drag_Teach(int sock, bool block) { return Stop_Drag_Teach(sock, block); }
int NQ_Service::Service_Run_Drag_Trajectory(int sock, bool block) { return Run_Drag_Trajectory(sock, block); }
int NQ_Service::Service_Pause_Drag_Trajectory(int sock, bool block) { return Pause_Drag_Trajectory(sock, block); }
int NQ_Service::Service_Continue_Drag_Trajectory(int sock, bool block) { return Continue_Drag_Trajectory(sock, block); }
int NQ_Service::Service_Stop_Drag_Trajectory(int sock, bool block) { return Stop_Drag_Trajectory(sock, block); }
int NQ_Service::Service_Drag_Trajectory_Origin(int sock, bool block) { return Drag_Trajectory_Origin(sock, block); }
int NQ_Service::Service_Start_Multi_Drag_Teach(int sock, int mode, int singular_wall, bool block) {
    return Start_Multi_Drag_Teach(sock, mode, singular_wall, block);
}
// Unlike the overload-like method above, this one has no separate block argument; everything
// beyond sock travels inside param, a copy of the caller's struct.
int NQ_Service::Service_Start_Multi_Drag_Teach_New(int sock, MultiDragTeach param) {
    return Start_Multi_Drag_Teach_New(sock, param);
}
int NQ_Service::Service_Set_Drag_Teach_Sensitivity(int sock, int grade) {
    return Set_Drag_Teach_Sensitivity(sock, grade);
}
int NQ_Service::Service_Get_Drag_Teach_Sensitivity(int sock, int* grade) {
    return Get_Drag_Teach_Sensitivity(sock, grade);
}
