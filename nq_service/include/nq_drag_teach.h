// Drag teaching: the arm guided by hand with its path recorded, the replay of
// that path and the move back to its start.
#ifndef NQ_DRAG_TEACH_H
#define NQ_DRAG_TEACH_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"

// Multi-mode drag teaching: which axes are free, in which frame.
typedef struct {
    int32_t free_axes[6];
    int32_t frame;
    int32_t singular_wall;
} MultiDragTeach;

#ifdef __cplusplus
static_assert(sizeof(MultiDragTeach) == 32, "MultiDragTeach layout");
#endif

// Start always records the path.
NQ_API int Start_Drag_Teach(int sock, bool block);
NQ_API int Start_Drag_Teach_Block(int sock);
NQ_API int Start_Drag_Teach_NonBlock(int sock);
NQ_API int Stop_Drag_Teach(int sock, bool block);
NQ_API int Stop_Drag_Teach_Block(int sock);
NQ_API int Stop_Drag_Teach_NonBlock(int sock);
NQ_API int Set_Drag_Teach_Sensitivity(int sock, int grade);
NQ_API int Set_Drag_Teach_Sensitivity_Block(int sock, int grade);
NQ_API int Get_Drag_Teach_Sensitivity(int sock, int* grade);
NQ_API int Get_Drag_Teach_Sensitivity_Block(int sock, int* grade);

// The replay's send-and-wait form returns once the controller accepted it and
// the arm replays or stands still, not when the replay ends.
NQ_API int Run_Drag_Trajectory(int sock, bool block);
NQ_API int Run_Drag_Trajectory_Block(int sock);
NQ_API int Run_Drag_Trajectory_NonBlock(int sock);
NQ_API int Pause_Drag_Trajectory(int sock, bool block);
NQ_API int Pause_Drag_Trajectory_Block(int sock);
NQ_API int Pause_Drag_Trajectory_NonBlock(int sock);
NQ_API int Continue_Drag_Trajectory(int sock, bool block);
NQ_API int Continue_Drag_Trajectory_Block(int sock);
NQ_API int Continue_Drag_Trajectory_NonBlock(int sock);
NQ_API int Stop_Drag_Trajectory(int sock, bool block);
NQ_API int Stop_Drag_Trajectory_Block(int sock);
NQ_API int Stop_Drag_Trajectory_NonBlock(int sock);
// Back to the recorded path's start: the arm's finish notice, or 14 once the
// arm stands still.
NQ_API int Drag_Trajectory_Origin(int sock, bool block);
NQ_API int Drag_Trajectory_Origin_Block(int sock);
NQ_API int Drag_Trajectory_Origin_NonBlock(int sock);

NQ_API int Start_Multi_Drag_Teach(int sock, int mode, int singular_wall, bool block);
NQ_API int Start_Multi_Drag_Teach_Block(int sock, int mode, int singular_wall);
NQ_API int Start_Multi_Drag_Teach_NonBlock(int sock, int mode, int singular_wall);
NQ_API int Start_Multi_Drag_Teach_New(int sock, MultiDragTeach param);
NQ_API int Start_Multi_Drag_Teach_New_Block(int sock, MultiDragTeach param);

#endif  // NQ_DRAG_TEACH_H
