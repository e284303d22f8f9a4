// Second-generation commands (names ending in _E or _NC_E): always
// send-and-wait, with reply slots of their own; the software update, the
// drag-teach save file and a few library-wide accessors.
#ifndef NQ_GEN2_H
#define NQ_GEN2_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"

NQ_API int m_update_scale;   // progress of a software update (0 from its start)
NQ_API int drag_teach_flag;  // save flag of the drag-teach recording: one for the process, not a connection's
NQ_API int m_is_popup;
NQ_API int m_popup_pos;

NQ_API int Auto_Set_Joint_Limit(int sock, uint8_t limit_mode);
NQ_API int Auto_Set_Joint_Limit_E(int sock, uint8_t limit_mode);
NQ_API int Auto_Set_Joint_Limit_Block_E(int sock, uint8_t limit_mode);
NQ_API int Set_IO_Mode_NC_E(int sock, uint8_t io_num, int io_mode);
NQ_API int Set_IO_Mode_NC_Block_E(int sock, uint8_t io_num, int io_mode);
NQ_API int Set_IO_State_NC_E(int sock, uint8_t io_num, int state);
NQ_API int Set_IO_State_NC_Block_E(int sock, uint8_t io_num, int state);
NQ_API int Get_IO_State_NC_E(int sock, uint8_t io_num, int* mode, int* state);
NQ_API int Get_IO_State_NC_Block_E(int sock, uint8_t io_num, int* mode, int* state);
NQ_API int Get_Controller_Voltage_NC_E(int sock, uint8_t* voltage_type);
NQ_API int Get_Controller_Voltage_Block_NC_E(int sock, uint8_t* voltage_type);
NQ_API int Set_Controller_Voltage_NC_E(int sock, uint8_t voltage_type, bool start_enable);
NQ_API int Set_Controller_Voltage_Block_NC_E(int sock, uint8_t voltage_type, bool start_enable);
NQ_API int Set_Controller_ResetIP_NC_E(int sock);
NQ_API int Set_Controller_ResetIP_Block_NC_E(int sock);
NQ_API int Set_Controller_IP_NC_E(int sock, const char* ip);
NQ_API int Set_Controller_IP_Block_NC_E(int sock, const char* ip);
NQ_API int Set_Arm_Run_Mode(int sock, int mode);
NQ_API int Set_Arm_Run_Mode_Block_NC_E(int sock, int mode);
NQ_API int Get_Arm_Run_Mode(int sock, int* mode);
NQ_API int Get_Arm_Run_Mode_Block_NC_E(int sock, int* mode);
NQ_API int Set_Online_Next_E(int sock);
NQ_API int Set_Online_Next_Block_E(int sock);
NQ_API int Set_Lift_Version_E(int sock, int lift_version);
NQ_API int Set_Lift_Version_Block_E(int sock, int lift_version);
NQ_API int Set_Sale_Version_E(int sock, int sale_version);
NQ_API int Set_Sale_Version_Block_E(int sock, int sale_version);
NQ_API int Get_Tool_Hardware_Version_E(int sock, int* version);
NQ_API int Get_Tool_Hardware_Version_Block_E(int sock, int* version);
NQ_API int Set_Popup_NonBlock_E(int sock);

// Drag-teach save file: the controller's points of the last drag teach go to
// path, one line each; *total_num is the number announced. The save belongs to
// the connection sock: from the controller's answer on, the file takes that
// connection's point lines only, so saves on different connections run side by
// side. Points that arrive before the answer (the rest of an earlier save) are
// neither written nor counted. A new save on the same connection ends its
// earlier one; closing the connection ends its save. A refusal, a time-out or a
// path without '/' or '\' leaves no save file open. The path must name a
// regular file (created when missing): 17 for a FIFO, device or directory and
// 22 for a file that cannot be created, both before the controller is asked.
// Save_Trajectory (Save_Drag_Teach_File_Block_NC_E) also waits while the
// announced points arrive: 22 when one of them could not be written (the file
// keeps the points before it and is closed; later points are not written), a
// later save on the connection took the file's place or the connection was
// closed; 0 once the last one is in the file, or when none came for m_nOutTime
// (the file stays open for the rest). Save_Drag_Teach_File_NonBlock returns
// with the answer; a point that fails after that only ends the save.
NQ_API int Save_Trajectory(int sock, const char* path, int* total_num);
NQ_API int Save_Drag_Teach_File_Block_NC_E(int sock, const char* path, int* total_num);
NQ_API int Save_Drag_Teach_File_NonBlock(int sock, const char* path, int* total_num);

// Software update: 15 for a path_len above 300 or a name that does not fit the
// request, 16 for a path without '/' or '\' or a refusal, 17 for a file that is
// missing, empty or not a regular file (refused at once), 18 while another
// upload runs, 6 when a send fails. A body that does not leave whole (6, or 17
// when the file shrinks or cannot be read) ends the connection for writing.
NQ_API int UpdataSoftWare_Block_E(int sock, const char* path, int path_len);
NQ_API int Run_Update_Software_Block_E(int sock, const char* update_name, int name_len, int file_size);
NQ_API int Send_Update_Software_Block_E(int sock, const char* path, int path_len);

// Accessors of library-wide values; no controller exchange. A getter given a
// null pointer returns 19.
NQ_API int Get_Update_Scale_E(int* scale);
NQ_API void Cancle_Save_Trajectory_E(void);
NQ_API int Get_Save_Trajectory_Flag_E(int* flag);
NQ_API void Set_Popup_State_E(int is_popup, int popup_pos);
NQ_API int Get_Popup_State_E(int* is_popup, int* popup_pos);

#endif  // NQ_GEN2_H
