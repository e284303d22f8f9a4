// The facade's safety-zone methods: forwarders, the shared-pointer overloads,
// the envelope entry edit, the named fence add/update and the fence list
// copy-outs.
#include <algorithm>
#include <cstring>

#include "NQ_Service.h"
#include "commands/facade_support.h"

using nq::facade::with_record;

namespace {

// Sets and reads tool envelopes, the virtual wall, electronic fences and the self-collision
// switch, mostly by passing the call to the command of the same name without Service_.
// Shared-pointer overloads refuse an empty pointer first. Editing one envelope entry is a read,
// change and write back of the whole list, so it takes two exchanges with the controller. The
// fence list overloads collect into zeroed local arrays and then copy all ten places into the
// caller's record.
constexpr int kEnvelopeEntries = 5;

// Copies text into a 12-byte name field: 19 when it is null or longer than 11
// characters, so a zone is never configured under a name cut short.
nq::Status put_name(char (&field)[12], const char* text) {
    // strnlen looks at no more than 12 bytes, so text is not read beyond the field's size: 11
    // characters give 11 and pass, 12 or more give 12 and are refused.
    if (!text || strnlen(text, sizeof field) >= sizeof field) return NQ_ERR_ARGUMENT;
    // Clearing the whole field first supplies the terminator and removes the rest of a longer name
    // that was there before.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text, std::strlen(text));
    return NQ_OK;
}

template <class Plain>
nq::Status named_fence(int sock, const char* form_name, ElectronicFenceConfig config, Plain&& plain) {
    // config is a copy, so the name given separately replaces its form_name without touching the
    // caller's structure. A refused name returns before plain is called.
    if (nq::Status st = put_name(config.form_name, form_name)) return st;
    return nq::Status::reported(plain(sock, config));
}

}  // namespace

int NQ_Service::Service_Set_Tool_Envelope(int sock, ToolEnvelopeList list) { return Set_Tool_Envelope(sock, list); }

// Index 0 sends a list that holds the tool's name and no entries. Index 1 to 5 replaces that entry
// or appends one directly after the last, leaving the others as the controller reported them.
int NQ_Service::Service_Set_Tool_Envelope(int sock, const char* tool_name, int index, const char* name,
                                          ToolEnvelope envelope) {
    // The cast turns a negative index into a very large number, so one comparison refuses both
    // ends: -1 and 6 fail, 0 to 5 pass.
    if (static_cast<unsigned>(index) > static_cast<unsigned>(kEnvelopeEntries)) return NQ_ERR_LOCAL_CHECK;
    ToolEnvelopeList list{};
    if (index == 0) {
        if (nq::Status st = put_name(list.tool_name, tool_name)) return st;
        return Set_Tool_Envelope(sock, list);
    }
    // The whole list is sent back below, so the entries not being edited must be read first. If
    // this fails, nothing is set.
    if (int st = Get_Tool_Envelope(sock, tool_name, &list)) return st;
    // The count comes from the reply; clamping it to 0 to 5 keeps the tests below within the array
    // whatever was reported.
    const int count = std::clamp(list.count, 0, kEnvelopeEntries);
    // With two entries, index 2 edits, index 3 appends and index 4 is refused.
    if (index > count + 1) return NQ_ERR_CONTROLLER_FALSE;  // no gaps in the list
    // Only an append raises the count: with two entries, index 3 makes it 3, while index 1 leaves
    // it at 2.
    list.count = index > count ? index : count;
    // index counts from 1, and it lies between 1 and 5 here, so the subscript is 0 to 4.
    ToolEnvelope& entry = list.list[index - 1];
    // The entry is named by the name argument; envelope.name is not read. A null name leaves the
    // entry's name empty.
    nq::facade::cut_text(entry.name, name);
    entry.radius = envelope.radius;
    entry.x = envelope.x;
    entry.y = envelope.y;
    entry.z = envelope.z;
    return Set_Tool_Envelope(sock, list);
}

int NQ_Service::Service_Get_Tool_Envelope(int sock, const char* tool_name, ToolEnvelopeList* list) {
    return Get_Tool_Envelope(sock, tool_name, list);
}
int NQ_Service::Service_Get_Tool_Envelope(int sock, const char* tool_name, std::shared_ptr<ToolEnvelopeList>& list) {
    return with_record(list, [&](ToolEnvelopeList* l) { return Get_Tool_Envelope(sock, tool_name, l); });
}

int NQ_Service::Service_Set_Virtual_Wall_Enable(int sock, bool set_enable, int in_out_side, int effective_region) {
    return Set_Virtual_Wall_Enable(sock, set_enable, in_out_side, effective_region);
}
int NQ_Service::Service_Get_Virtual_Wall_Enable(int sock, bool* enable, int* in_out_side, int* effective_region) {
    return Get_Virtual_Wall_Enable(sock, enable, in_out_side, effective_region);
}
int NQ_Service::Service_Set_Virtual_Wall_Config(int sock, ElectronicFenceConfig config) {
    return Set_Virtual_Wall_Config(sock, config);
}
int NQ_Service::Service_Get_Virtual_Wall_Config(int sock, ElectronicFenceConfig* config) {
    return Get_Virtual_Wall_Config(sock, config);
}
int NQ_Service::Service_Get_Virtual_Wall_Config(int sock, std::shared_ptr<ElectronicFenceConfig>& config) {
    return with_record(config, [&](ElectronicFenceConfig* c) { return Get_Virtual_Wall_Config(sock, c); });
}

int NQ_Service::Service_Set_Electronic_Fence_Enable(int sock, bool set_enable, int in_out_side, int effective_region) {
    return Set_Electronic_Fence_Enable(sock, set_enable, in_out_side, effective_region);
}
int NQ_Service::Service_Get_Electronic_Fence_Enable(int sock, bool* enable, int* in_out_side, int* effective_region) {
    return Get_Electronic_Fence_Enable(sock, enable, in_out_side, effective_region);
}
int NQ_Service::Service_Set_Electronic_Fence_Config(int sock, ElectronicFenceConfig config) {
    return Set_Electronic_Fence_Config(sock, config);
}
int NQ_Service::Service_Get_Electronic_Fence_Config(int sock, ElectronicFenceConfig* config) {
    return Get_Electronic_Fence_Config(sock, config);
}
int NQ_Service::Service_Get_Electronic_Fence_Config(int sock, std::shared_ptr<ElectronicFenceConfig>& config) {
    return with_record(config, [&](ElectronicFenceConfig* c) { return Get_Electronic_Fence_Config(sock, c); });
}
int NQ_Service::Service_Add_Electronic_Fence_Config(int sock, ElectronicFenceConfig config) {
    return Add_Electronic_Fence_Config(sock, config);
}
int NQ_Service::Service_Update_Electronic_Fence_Config(int sock, ElectronicFenceConfig config) {
    return Update_Electronic_Fence_Config(sock, config);
}
int NQ_Service::Service_Add_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig config) {
    // The command is passed by its bare name, so it must have a single overload for the template
    // to deduce its type. form_name takes precedence over the name inside config.
    return named_fence(sock, form_name, config, Add_Electronic_Fence_Config);
}
int NQ_Service::Service_Update_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig config) {
    return named_fence(sock, form_name, config, Update_Electronic_Fence_Config);
}
int NQ_Service::Service_Delete_Electronic_Fence_Config(int sock, const char* form_name) {
    return Delete_Electronic_Fence_Config(sock, form_name);
}
int NQ_Service::Service_Get_Electronic_Fence_List_Names(int sock, ElectronicFenceNames* names, int* count) {
    return Get_Electronic_Fence_List_Names(sock, names, count);
}
int NQ_Service::Service_Given_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig* config) {
    return Given_Electronic_Fence_Config(sock, form_name, config);
}
int NQ_Service::Service_Given_Electronic_Fence_Config(int sock, const char* form_name,
                                                      std::shared_ptr<ElectronicFenceConfig>& config) {
    return with_record(config,
                       [&](ElectronicFenceConfig* c) { return Given_Electronic_Fence_Config(sock, form_name, c); });
}
int NQ_Service::Service_Get_Electronic_Fence_List_Info(int sock, ElectronicFenceConfig* configs, int* count) {
    return Get_Electronic_Fence_List_Info(sock, configs, count);
}

int NQ_Service::Service_Get_Electronic_Fence_List_Names(int sock, std::shared_ptr<NAMES>& names, int* count) {
    // Both are checked before the command is sent, since names is dereferenced after it has
    // returned.
    if (!names || !count) return NQ_ERR_ARGUMENT;
    // Zeroed so that places the command does not fill come out as empty names.
    ElectronicFenceNames local[NQ_FENCE_LIST_CAPACITY] = {};
    const int st = Get_Electronic_Fence_List_Names(sock, local, count);
    static_assert(sizeof local == sizeof names->names, "ten names of 12 bytes");
    // All ten places are rewritten whatever *count and the status say, so names from an earlier
    // call do not survive, even after a failure.
    for (int i = 0; i < NQ_FENCE_LIST_CAPACITY; ++i) nq::facade::cut_text(names->names[i].name, local[i].name);
    return st;
}
int NQ_Service::Service_Get_Electronic_Fence_List_Info(int sock, std::shared_ptr<ElectronicFenceConfigList>& list,
                                                       int* count) {
    if (!list || !count) return NQ_ERR_ARGUMENT;
    // Zeroed for the same reason as the names: unused places reach the caller as blank zones.
    ElectronicFenceConfig local[NQ_FENCE_LIST_CAPACITY] = {};
    const int st = Get_Electronic_Fence_List_Info(sock, local, count);
    static_assert(sizeof local == sizeof list->config, "ten zones");
    // Copies all ten zones and not just *count of them, so the caller's previous list is replaced
    // even when st reports an error. The size check above keeps the copy within list->config.
    std::memcpy(list->config, local, sizeof local);
    return st;
}

int NQ_Service::Service_Set_Self_Collision_Enable(int sock, bool set_enable) {
    return Set_Self_Collision_Enable(sock, set_enable);
}
int NQ_Service::Service_Get_Self_Collision_Enable(int sock, bool* enable) {
    return Get_Self_Collision_Enable(sock, enable);
}
