// Programs and trajectory files: uploading a trajectory file to the controller
// (optionally as a time-stamped copy with two header lines) and the commands of
// the controller's program store. Statuses are those of nq_status.h; while an
// upload runs every dispatcher returns 18.
#ifndef NQ_PROGRAMS_H
#define NQ_PROGRAMS_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_command_types.h"
#include "nq_export.h"
#include "nq_parsers_struct.h"

// One upload: the local file and the members of its run request.
typedef struct {
    char project_path[300];    // NUL-terminated, at most 299 characters
    int32_t project_path_len;  // characters of project_path that form the path
    int32_t plan_speed;
    int32_t only_save;
    int32_t save_id;
    uint32_t step_flag;   // low 8 bits are sent
    uint32_t auto_start;  // low 8 bits are sent
    int32_t save_copy;    // non-zero: upload a time-stamped copy with header lines
} Send_Project_Params;

#ifdef __cplusplus
static_assert(sizeof(Send_Project_Params) == 328, "Send_Project_Params layout");
static_assert(sizeof(ProgramTrajectoryData) == 4444, "ProgramTrajectoryData layout");
static_assert(sizeof(ProgramRunState) == 104, "ProgramRunState layout");
#endif

// The upload: 18 while another one runs on this connection (or a program set
// IsSendFile), -4 for a copy path without '/' or one too long, 17 for a file that cannot be read or is not a regular
// file (a FIFO, device or directory is refused at once), 19 for a name that does not fit the run request, 6 when a send
// fails, 7 without an answer, 16 when the controller refuses (*err_line, when given, is the line it names). A body that
// does not leave whole (a send fails, the file shrinks or cannot be read: 6 or 17) ends the connection for writing,
// since the controller would take the next command's text as the missing body bytes. The time-stamped copy (save_copy)
// is never written over: when its name is taken, "_2", "_3", ... goes before ".txt".
NQ_API int Send_TrajectoryFile(int sock, Send_Project_Params params, int* err_line);
NQ_API int Send_TrajectoryFile_Block(int sock, int save_id, int only_save, const char* path, int path_len,
                                     int plan_speed, uint8_t auto_start, uint8_t step_flag, int* err_line,
                                     int save_copy);
// The run request announcing an upload of file_size bytes (name_len is not used).
NQ_API int Run_Project_Block(int sock, int save_id, int only_save, const char* project_name, int name_len,
                             int file_size, int plan_speed, uint8_t auto_start, uint8_t step_flag);
// Sends len bytes of body and waits for the controller's verdict; a body that
// does not leave whole (6) ends the connection for writing.
NQ_API int Send_Project_Block(int sock, const char* data, int len, int* err_line);
// Writes dst: the two header lines for connection sock, then src byte for byte.
NQ_API void add_lines_to_file(int sock, const char* src, const char* dst);
// Lines of path as read through a 1024-byte buffer; -1 when it cannot be read.
NQ_API int countLinesInFile(const char* path);
// Local time as "YYYY-MM-DD hh_mm_ss" in a buffer of the calling thread, which its next call overwrites.
NQ_API char* nq_get_cur_time(void);

// Online programs.
NQ_API int Set_Plan_Speed(int sock, int speed, bool block);
NQ_API int Set_Plan_Speed_Block(int sock, int speed);
NQ_API int Set_Plan_Speed_NonBlock(int sock, int speed);
NQ_API int Popup(int sock, int content, bool block);
NQ_API int Popup_Block(int sock, int content);
NQ_API int Popup_NonBlock(int sock, int content);
// A page of more entries than data's list holds fills it and gives 10.
NQ_API int Get_Program_Trajectory_List(int sock, ProgramTrajectoryData* data);
NQ_API int Get_Program_Trajectory_List_Block(int sock, ProgramTrajectoryData* data);
// A run state with more loops than state holds fills it and gives 10.
NQ_API int Get_Program_Run_State(int sock, ProgramRunState* state);
NQ_API int Get_Program_Run_State_Block(int sock, ProgramRunState* state);
NQ_API int Delete_Program_Trajectory(int sock, int id);
NQ_API int Delete_Program_Trajectory_Block(int sock, int id);
// block true waits until the program has run to its end.
NQ_API int Set_Program_ID_Start(int sock, int id, int speed, bool block);
NQ_API int Set_Program_ID_Start_Block(int sock, int id, int speed);
NQ_API int Set_Program_ID_Start_NonBlock(int sock, int id, int speed);
NQ_API int Update_Program_Trajectory(int sock, int id, int plan_speed, const char* project_name);
NQ_API int Update_Program_Trajectory_Block(int sock, int id, int plan_speed, const char* project_name);
NQ_API int Set_Default_Run_Program(int sock, int id);
NQ_API int Set_Default_run_program_Block(int sock, int id);
NQ_API int Get_Default_Run_Program(int sock, int* id);
NQ_API int Get_Default_run_program_Block(int sock, int* id);

#endif  // NQ_PROGRAMS_H
