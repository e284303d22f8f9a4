// Safety zones: electronic fences, the virtual wall, tool envelopes and
// self-collision detection. Every command waits for its answer.
#include <algorithm>
#include <cstring>

#include "commands/family.h"
#include "nq_safety_zones.h"

using namespace nq::cmd;

namespace {

using Zone = ElectronicFenceConfig;

// Request bytes of the tool envelope, the one zone request larger than usual.
constexpr std::size_t kEnvelopeBytes = 500;

// Pairs a request key with a pointer to the Zone member it is filled from, so one loop can write a
// box, three points or a sphere. A further member of a form needs only a row in its table.
struct ZoneKey {
    const char* key;
    float Zone::*field;
};
constexpr ZoneKey kBox[] = {{"x_min_limit", &Zone::x_min_limit}, {"x_max_limit", &Zone::x_max_limit},
                            {"y_min_limit", &Zone::y_min_limit}, {"y_max_limit", &Zone::y_max_limit},
                            {"z_min_limit", &Zone::z_min_limit}, {"z_max_limit", &Zone::z_max_limit}};
constexpr ZoneKey kPoints[] = {{"x1", &Zone::x1}, {"y1", &Zone::y1}, {"z1", &Zone::z1},
                               {"x2", &Zone::x2}, {"y2", &Zone::y2}, {"z2", &Zone::z2},
                               {"x3", &Zone::x3}, {"y3", &Zone::y3}, {"z3", &Zone::z3}};
constexpr ZoneKey kSphere[] = {{"radius", &Zone::radius}, {"x", &Zone::x}, {"y", &Zone::y}, {"z", &Zone::z}};

// These values are compared with the record's own form number, which also goes out unchanged as
// "form". Renumbering them here would pair a form number with the wrong table.
enum Form { kBoxForm = 1, kPointsForm = 2, kSphereForm = 3 };

// Taking the table as a reference to an array lets N be deduced, so the loop covers the whole
// table without a separate length.
template <std::size_t N>
void add_keys(Request& r, const Zone& z, const ZoneKey (&keys)[N]) {
    // Member access binds tighter than .*, and .* tighter than the product, so this reads
    // (z.*(k.field)) * 1000. A radius of 0.25 is handed to scaled() as 250.
    for (const ZoneKey& k : keys) r.scaled(k.key, z.*k.field * 1000.0f);
}

// A fixed name field as request text; a field without its terminating zero
// makes the request invalid rather than reading past it.
const char* field_text(const char* field, std::size_t width) { return strnlen(field, width) < width ? field : nullptr; }

// "form", the name when named, then the members of the form. A wall knows
// boxes and spheres only.
Request zone(const char* word, const Zone& z, bool named, bool wall = false) {
    Request r(word);
    r.integer("form", z.form);
    // The caller decides whether the name is sent, not the record: with named false a filled
    // form_name is left out.
    if (named) r.text("form_name", field_text(z.form_name, sizeof z.form_name));
    // A form other than 1, 2 or 3 adds no members here; the request then holds the number and,
    // when asked for, the name.
    if (z.form == kBoxForm) add_keys(r, z, kBox);
    // With wall set, form 2 matches none of the three branches, so the number goes out without x1
    // to z3.
    if (z.form == kPointsForm && !wall) add_keys(r, z, kPoints);
    if (z.form == kSphereForm) add_keys(r, z, kSphere);
    return r;
}

// The setter hands back a reference to the temporary request. std::move turns that into a move
// into the return value, which happens before the temporary dies at the end of the statement.
Request named(const char* word, const char* key, const char* name) { return std::move(Request(word).text(key, name)); }

// Shared by the fence and the wall, whose enable requests differ only in the command word. Both
// integers are passed on without a range check here.
Request enable(const char* word, bool set_enable, int in_out_side, int effective_region) {
    return std::move(Request(word)
                         .flag("set_enable", set_enable)
                         .integer("in_out_side", in_out_side)
                         .integer("effective_region", effective_region));
}

// The envelope request, or 19 (nothing to send) for a count outside 0..5, a
// name without its terminating zero or a value that does not fit the wire.
Status envelope(const ToolEnvelopeList& list, Request* r) {
    // Checked before the loop because i indexes the fixed array list.list. A count of 0 passes and
    // gives an empty "list".
    if (list.count < 0 || list.count > NQ_ENVELOPE_CAPACITY) return NQ_ERR_ARGUMENT;
    r->text("tool_name", field_text(list.tool_name, sizeof list.tool_name));
    // The array belongs to r's tree from here on; spheres is a borrowed pointer for appending and
    // must not be freed.
    cJSON* spheres = cJSON_AddArrayToObject(r->json(), "list");
    for (int i = 0; i < list.count; ++i) {
        const ToolEnvelope& e = list.list[i];
        // Starts without a command word, since this object becomes an element of "list" and not a
        // request of its own.
        Request s = Request::empty();
        s.text("name", field_text(e.name, sizeof e.name))
            .scaled("radius", e.radius * 1000.0f)
            .scaled("x", e.x * 1000.0f)
            .scaled("y", e.y * 1000.0f)
            .scaled("z", e.z * 1000.0f);
        // A trial print whose text is thrown away. Only the JSON tree of s is copied into the
        // list, so a refused name or value has to be caught here, while s can still report it.
        RequestText probe;
        if (Status st = s.print(probe, kMaxRequestBytes)) return st;
        // A deep copy, because s goes out of scope with this pass of the loop while the array
        // keeps its element until r is done.
        if (!cJSON_AddItemToArray(spheres, cJSON_Duplicate(s.json(), true))) return NQ_ERR_ARGUMENT;
    }
    return NQ_OK;
}

// Reads an enable state for the fence or the wall; the caller picks the slot array and the word.
// The three outputs are written only in the callback, together, from one reply slot. A nonzero
// enable_state counts as on.
Status enable_query(int sock, Reply_Slot_Of<Slot_Fence_Enable> (&slots)[NQ_MAX_CONNECTIONS], const char* word, bool* on,
                    int* in_out_side, int* effective_region) {
    // Comes before the query because the callback dereferences the three pointers without testing
    // them.
    if (Status st = need(on, in_out_side, effective_region)) return st;
    return query(
        sock, slots, Request(word),
        [&](const Slot_Fence_Enable& s, const Conn&) {
            *effective_region = s.effective_region;
            *in_out_side = s.in_out_side;
            *on = s.enable_state != 0;
        },
        Take::consume_clear);
}

// Common path of the queries that return one zone record. The request comes by value, so a caller
// can pass either a bare word or one built with named(), and it is moved on into query().
Status zone_query(int sock, Reply_Slot_Of<Zone> (&slots)[NQ_MAX_CONNECTIONS], Request request, Zone* out) {
    if (!out) return NQ_ERR_ARGUMENT;
    return query(sock, slots, std::move(request), whole_into(out), Take::consume_clear);
}

}  // namespace

// The flag is called set_enable for a reason: a parameter named enable would hide the helper
// enable() called below.
int Set_Electronic_Fence_Enable_Block(int sock, bool set_enable, int in_out_side, int effective_region) {
    return ack(sock, Set_Electronic_Fence_Enable_Cmd,
               enable("set_electronic_fence_enable", set_enable, in_out_side, effective_region));
}
// The form without _Block runs the _Block form inside ask() with the same arguments. The other
// pairs below are built alike, so a change to a request belongs in the _Block form.
int Set_Electronic_Fence_Enable(int sock, bool set_enable, int in_out_side, int effective_region) {
    return ask(sock,
               [&] { return Set_Electronic_Fence_Enable_Block(sock, set_enable, in_out_side, effective_region); });
}

// Here the parameter enable does hide the helper of that name, which is harmless as long as this
// function does not call it.
int Get_Electronic_Fence_Enable_Block(int sock, bool* enable, int* in_out_side, int* effective_region) {
    return enable_query(sock, Get_Electronic_Fence_Enable_Cmd, "get_electronic_fence_enable", enable, in_out_side,
                        effective_region);
}
// The output pointers are given to ask() as well as to the lambda; the _Block form keeps its own
// check because it can be called directly.
int Get_Electronic_Fence_Enable(int sock, bool* enable, int* in_out_side, int* effective_region) {
    return ask(
        sock, [&] { return Get_Electronic_Fence_Enable_Block(sock, enable, in_out_side, effective_region); }, enable,
        in_out_side, effective_region);
}

// Sends the zone without its name. Add and Update below pass true instead and include form_name.
int Set_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig config) {
    return ack(sock, Set_Electronic_Fence_Config_Cmd, zone("set_electronic_fence_config", config, false));
}
int Set_Electronic_Fence_Config(int sock, ElectronicFenceConfig config) {
    return ask(sock, [&] { return Set_Electronic_Fence_Config_Block(sock, config); });
}

int Get_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig* config) {
    return zone_query(sock, Get_Electronic_Fence_Config_Cmd, Request("get_electronic_fence_config"), config);
}
int Get_Electronic_Fence_Config(int sock, ElectronicFenceConfig* config) {
    return ask(
        sock, [&] { return Get_Electronic_Fence_Config_Block(sock, config); }, config);
}

int Add_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig config) {
    return ack(sock, Add_Electronic_Fence_Config_Cmd, zone("add_electronic_fence_config", config, true));
}
int Add_Electronic_Fence_Config(int sock, ElectronicFenceConfig config) {
    return ask(sock, [&] { return Add_Electronic_Fence_Config_Block(sock, config); });
}

// Builds the same members as Add; only the command word and the reply slot tell the two apart.
int Update_Electronic_Fence_Config_Block(int sock, ElectronicFenceConfig config) {
    return ack(sock, Update_Electronic_Fence_Config_Cmd, zone("update_electronic_fence_config", config, true));
}
int Update_Electronic_Fence_Config(int sock, ElectronicFenceConfig config) {
    return ask(sock, [&] { return Update_Electronic_Fence_Config_Block(sock, config); });
}

int Delete_Electronic_Fence_Config_Block(int sock, const char* form_name) {
    return ack(sock, Delete_Electronic_Fence_Config_Cmd,
               named("delete_electronic_fence_config", "form_name", form_name));
}
int Delete_Electronic_Fence_Config(int sock, const char* form_name) {
    return ask(
        sock, [&] { return Delete_Electronic_Fence_Config_Block(sock, form_name); }, form_name);
}

// names must hold NQ_FENCE_LIST_CAPACITY entries.
int Get_Electronic_Fence_List_Names_Block(int sock, ElectronicFenceNames* names, int* count) {
    // Tested before the request is built, since the callback writes through both pointers.
    if (Status st = need(names, count)) return st;
    return query(
        sock, Get_Electronic_Fence_List_Name_Cmd, Request("get_electronic_fence_list_names"),
        [&](const Slot_Fence_Names& s, const Conn&) {
            *count = std::clamp(s.count, 0, NQ_FENCE_LIST_CAPACITY);
            // The loop runs to the clamped count, so a reply count of -1 copies nothing and one
            // above the capacity stops at the capacity. Entries of the caller's array past *count
            // keep their old contents.
            for (int i = 0; i < *count; ++i) {
                // The length stops one byte short of the slot field, so a field without a
                // terminating zero is cut by its last byte.
                const std::size_t n = strnlen(s.names[i].name, sizeof s.names[i].name - 1);
                // Clearing first supplies the terminating zero, as memcpy below copies only the n
                // text bytes, and removes what a longer earlier name left behind.
                std::memset(names[i].name, 0, sizeof names[i].name);
                std::memcpy(names[i].name, s.names[i].name, n);
            }
        },
        Take::consume_clear);
}
int Get_Electronic_Fence_List_Names(int sock, ElectronicFenceNames* names, int* count) {
    return ask(
        sock, [&] { return Get_Electronic_Fence_List_Names_Block(sock, names, count); }, names, count);
}

// The name goes into the request to choose the zone; the reply is then read like the other
// single-zone queries.
int Given_Electronic_Fence_Config_Block(int sock, const char* form_name, ElectronicFenceConfig* config) {
    return zone_query(sock, Given_Electronic_Fence_Config_Cmd,
                      named("given_electronic_fence_config", "form_name", form_name), config);
}
int Given_Electronic_Fence_Config(int sock, const char* form_name, ElectronicFenceConfig* config) {
    return ask(
        sock, [&] { return Given_Electronic_Fence_Config_Block(sock, form_name, config); }, form_name, config);
}

// configs must hold NQ_FENCE_LIST_CAPACITY records.
int Get_Electronic_Fence_List_Info_Block(int sock, ElectronicFenceConfig* configs, int* count) {
    if (Status st = need(configs, count)) return st;
    return query(
        sock, Get_Electronic_Fence_List_Info_Cmd, Request("get_electronic_fence_list_infos"),
        [&](const Slot_Fence_List& s, const Conn&) {
            *count = std::clamp(s.count, 0, NQ_FENCE_LIST_CAPACITY);
            // Uses the clamped count, so the copy stays within NQ_FENCE_LIST_CAPACITY. Whole
            // records are copied, name fields included, without the length check the name list
            // makes.
            std::copy_n(s.list, *count, configs);
        },
        Take::consume_clear);
}
int Get_Electronic_Fence_List_Info(int sock, ElectronicFenceConfig* configs, int* count) {
    return ask(
        sock, [&] { return Get_Electronic_Fence_List_Info_Block(sock, configs, count); }, configs, count);
}

int Set_Self_Collision_Enable_Block(int sock, bool set_enable) {
    return ack(sock, Set_Self_Collision_Enable_Cmd,
               std::move(Request("set_self_collision_enable").flag("set_enable", set_enable)));
}
int Set_Self_Collision_Enable(int sock, bool set_enable) {
    return ask(sock, [&] { return Set_Self_Collision_Enable_Block(sock, set_enable); });
}

// This slot holds a plain int instead of a struct; the callback turns a nonzero value into true.
int Get_Self_Collision_Enable_Block(int sock, bool* enable) {
    if (!enable) return NQ_ERR_ARGUMENT;
    return query(sock, Get_Self_Collision_Enable_Cmd, Request("get_self_collision_enable"),
                 [&](const int& on, const Conn&) { *enable = on != 0; });
}
int Get_Self_Collision_Enable(int sock, bool* enable) {
    return ask(
        sock, [&] { return Get_Self_Collision_Enable_Block(sock, enable); }, enable);
}

// The text must fit 500 bytes with its "\r\n"; a longer one is refused with 19.
int Set_Tool_Envelope_Block(int sock, ToolEnvelopeList list) {
    Request r("set_tool_envelope");
    // Returns before ack(), so a list that is refused here sends nothing.
    if (Status st = envelope(list, &r)) return st;
    // out_time() is written out only because the buffer size comes after it in the argument list.
    // The other ack() calls here leave both to their defaults.
    return ack(sock, Set_Tool_Envelope_Cmd, std::move(r), out_time(), kEnvelopeBytes);
}
int Set_Tool_Envelope(int sock, ToolEnvelopeList list) {
    return ask(sock, [&] { return Set_Tool_Envelope_Block(sock, list); });
}

// The null check guards whole_into(list), which is handed the pointer for storing the reply.
// tool_name is not tested here but goes into the request through named().
int Get_Tool_Envelope_Block(int sock, const char* tool_name, ToolEnvelopeList* list) {
    if (!list) return NQ_ERR_ARGUMENT;
    return query(sock, Get_Tool_Envelope_Cmd, named("get_tool_envelope", "tool_name", tool_name), whole_into(list),
                 Take::consume_clear);
}
int Get_Tool_Envelope(int sock, const char* tool_name, ToolEnvelopeList* list) {
    return ask(
        sock, [&] { return Get_Tool_Envelope_Block(sock, tool_name, list); }, tool_name, list);
}

// The wall reuses the fence record. The first flag leaves the name out, the second drops the
// three-point members: form 1 sends six limits, form 3 a radius and x, y, z.
int Set_Virtual_Wall_Config_Block(int sock, ElectronicFenceConfig config) {
    return ack(sock, Set_Virtual_Wall_Config_Cmd, zone("set_virtual_wall_config", config, false, true));
}
int Set_Virtual_Wall_Config(int sock, ElectronicFenceConfig config) {
    return ask(sock, [&] { return Set_Virtual_Wall_Config_Block(sock, config); });
}

int Get_Virtual_Wall_Config_Block(int sock, ElectronicFenceConfig* config) {
    return zone_query(sock, Get_Virtual_Wall_Config_Cmd, Request("get_virtual_wall_config"), config);
}
int Get_Virtual_Wall_Config(int sock, ElectronicFenceConfig* config) {
    return ask(
        sock, [&] { return Get_Virtual_Wall_Config_Block(sock, config); }, config);
}

// Same members as the fence's enable request, under the wall's own word and slot.
int Set_Virtual_Wall_Enable_Block(int sock, bool set_enable, int in_out_side, int effective_region) {
    return ack(sock, Set_Virtual_Wall_Enable_Cmd,
               enable("set_virtual_wall_enable", set_enable, in_out_side, effective_region));
}
int Set_Virtual_Wall_Enable(int sock, bool set_enable, int in_out_side, int effective_region) {
    return ask(sock, [&] { return Set_Virtual_Wall_Enable_Block(sock, set_enable, in_out_side, effective_region); });
}

// Reads through the same helper as the fence, so a change in enable_query() affects both.
int Get_Virtual_Wall_Enable_Block(int sock, bool* enable, int* in_out_side, int* effective_region) {
    return enable_query(sock, Get_Virtual_Wall_Enable_Cmd, "get_virtual_wall_enable", enable, in_out_side,
                        effective_region);
}
int Get_Virtual_Wall_Enable(int sock, bool* enable, int* in_out_side, int* effective_region) {
    return ask(
        sock, [&] { return Get_Virtual_Wall_Enable_Block(sock, enable, in_out_side, effective_region); }, enable,
        in_out_side, effective_region);
}
