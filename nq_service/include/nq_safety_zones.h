// Safety zones: electronic fences (the current one and a named list), the
// virtual wall, tool envelopes and self-collision detection. Lengths in metres,
// sent in millimetres truncated toward zero. Every command waits for its answer.
// Lists hand out at most NQ_FENCE_LIST_CAPACITY entries (caller arrays hold as
// many), tool envelopes at most NQ_ENVELOPE_CAPACITY; a longer list from the
// controller is cut there with status 10.
// Texts must fit their fields: a longer name, or a tool envelope with a count
// outside 0..5, is refused with 19 and nothing is sent.
#ifndef NQ_SAFETY_ZONES_H
#define NQ_SAFETY_ZONES_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_command_types.h"
#include "nq_export.h"
#include "nq_parsers_struct.h"

NQ_API int Set_Electronic_Fence_Enable(int sock, bool set_enable, int in_out_side, int effective_region);
NQ_API int Set_Electronic_Fence_Enable_Block(int sock, bool set_enable, int in_out_side, int effective_region);
NQ_API int Get_Electronic_Fence_Enable(int sock, bool* enable, int* in_out_side, int* effective_region);
NQ_API int Get_Electronic_Fence_Enable_Block(int sock, bool* enable, int* in_out_side, int* effective_region);
NQ_API int Set_Electronic_Fence_Config(int sock, ElectronicFenceConfig config);
NQ_API int Set_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig config);
NQ_API int Get_Electronic_Fence_Config(int sock, ElectronicFenceConfig* config);
NQ_API int Get_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig* config);
NQ_API int Add_Electronic_Fence_Config(int sock, ElectronicFenceConfig config);
NQ_API int Add_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig config);
NQ_API int Update_Electronic_Fence_Config(int sock, ElectronicFenceConfig config);
NQ_API int Update_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig config);
NQ_API int Delete_Electronic_Fence_Config(int sock, const char* form_name);
NQ_API int Delete_Electronic_Fence_Config_Block(int sock, const char* form_name);
NQ_API int Get_Electronic_Fence_List_Names(int sock, ElectronicFenceNames* names, int* count);
NQ_API int Get_Electronic_Fence_List_Names_Block(int sock, ElectronicFenceNames* names, int* count);
NQ_API int Given_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig* config);
NQ_API int Given_Electronic_Fence_Config_Block(int sock, const char* form_name, ElectronicFenceConfig* config);
NQ_API int Get_Electronic_Fence_List_Info(int sock, ElectronicFenceConfig* configs, int* count);
NQ_API int Get_Electronic_Fence_List_Info_Block(int sock, ElectronicFenceConfig* configs, int* count);

NQ_API int Set_Self_Collision_Enable(int sock, bool set_enable);
NQ_API int Set_Self_Collision_Enable_Block(int sock, bool set_enable);
NQ_API int Get_Self_Collision_Enable(int sock, bool* enable);
NQ_API int Get_Self_Collision_Enable_Block(int sock, bool* enable);

NQ_API int Set_Tool_Envelope(int sock, ToolEnvelopeList list);
NQ_API int Set_Tool_Envelope_Block(int sock, ToolEnvelopeList list);
NQ_API int Get_Tool_Envelope(int sock, const char* tool_name, ToolEnvelopeList* list);
NQ_API int Get_Tool_Envelope_Block(int sock, const char* tool_name, ToolEnvelopeList* list);

// The wall is a box or a sphere; a three-point wall is sent with its form alone.
NQ_API int Set_Virtual_Wall_Config(int sock, ElectronicFenceConfig config);
NQ_API int Set_Virtual_Wall_Config_Block(int sock, ElectronicFenceConfig config);
NQ_API int Get_Virtual_Wall_Config(int sock, ElectronicFenceConfig* config);
NQ_API int Get_Virtual_Wall_Config_Block(int sock, ElectronicFenceConfig* config);
NQ_API int Set_Virtual_Wall_Enable(int sock, bool set_enable, int in_out_side, int effective_region);
NQ_API int Set_Virtual_Wall_Enable_Block(int sock, bool set_enable, int in_out_side, int effective_region);
NQ_API int Get_Virtual_Wall_Enable(int sock, bool* enable, int* in_out_side, int* effective_region);
NQ_API int Get_Virtual_Wall_Enable_Block(int sock, bool* enable, int* in_out_side, int* effective_region);

#endif  // NQ_SAFETY_ZONES_H
