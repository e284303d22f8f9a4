// Global waypoints: named joint positions with their pose and frames, stored in
// the controller. Every dispatcher returns 18 while a file upload runs.
#ifndef NQ_WAYPOINTS_H
#define NQ_WAYPOINTS_H

#include "nq_command_types.h"
#include "nq_export.h"

#ifdef __cplusplus
static_assert(sizeof(WaypointsList) == 12844, "WaypointsList layout");
#endif

// The waypoint's time stamp is the local time of the call. 19 for a null
// name or out-record.
NQ_API int Add_Global_Waypoint(int sock, Waypoint waypoint);
NQ_API int Add_Global_Waypoint_Block(int sock, Waypoint waypoint);
NQ_API int Update_Global_Waypoint(int sock, Waypoint waypoint);
NQ_API int Update_Global_Waypoint_Block(int sock, Waypoint waypoint);
NQ_API int Delete_Global_Waypoint(int sock, const char* point_name);
NQ_API int Delete_Global_Waypoint_Block(int sock, const char* point_name);
NQ_API int Given_Global_Waypoint(int sock, const char* point_name, Waypoint* waypoint);
NQ_API int Given_Global_Waypoint_Block(int sock, const char* point_name, Waypoint* waypoint);
// list: page_num, page_size and vague_search in; the whole page out. A page
// of more entries than the list holds fills it and gives 10.
NQ_API int Get_Global_Point_List(int sock, WaypointsList* list);
NQ_API int Get_Global_Point_List_Block(int sock, WaypointsList* list);

#endif  // NQ_WAYPOINTS_H
