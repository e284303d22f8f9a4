// Frame replies and the lists of frame and safety-zone names, both generations.
#include "link/parsers_struct_frames.h"

#include <cstring>

#include "link/parsers_struct_reader.h"
#include "nq_parsers_struct.h"
#include "nq_status.h"

namespace nq::parse {

// Parses coordinate-frame replies and name lists for both generations through two shared bodies,
// frame and name_list. The exported functions only choose a FrameRules constant, or a key and name
// length, and pass on their destinations. frame checks for refusal, then reads the name, the pose
// and, when with_payload is not null, the payload and its position. It returns at the first
// failure, and what was stored before that stays in the caller's record.
Status frame(const char* line, const FrameRules& rules, char* name, Pose* pose, FRAME* with_payload) {
    return with_reply(line, [&](const cJSON* root) {
        if (rules.get_state && cJSON_IsFalse(member(root, "get_state"))) return kParseRefused;
        Reader r(root);
        if (rules.name_key != nullptr) {
            if (rules.skip_odd_name) {
                // Only a name of another kind is skipped. An absent one still records
                // kParseMissing in r, which makes r.array below return null and ends the parse.
                const cJSON* found = r.get(rules.name_key);
                if (cJSON_IsString(found)) copy_name(name, rules.name_chars + 1, found->valuestring, rules.name_chars);
            } else {
                r.name(rules.name_key, name, rules.name_chars);
            }
        }
        const cJSON* array = r.array("pose");
        if (array == nullptr) return r.status();
        // Exactly six are required because both branches below read indexes 0 to 5 without
        // checking each element.
        if (cJSON_GetArraySize(array) != 6) return rules.pose_length_status;
        if (rules.pose_all_thousandths) {
            // Differs from store_pose in the position only: 1500 becomes 1.5 here and 0.0015
            // there. The angles are thousandths in both.
            float* values[6] = {&pose->position[0], &pose->position[1], &pose->position[2],
                                &pose->euler.rx,    &pose->euler.ry,    &pose->euler.rz};
            for (int i = 0; i < 6; ++i) *values[i] = int_div(cJSON_GetArrayItem(array, i), 1000.0f);
        } else {
            store_pose(array, pose);
        }
        if (with_payload == nullptr) return kParseOk;

        const cJSON* mass = r.get("payload", Kind::Number);
        if (mass == nullptr) return r.status();
        // A payload of 2500 is stored as 2500 when unscaled, otherwise as 2.5.
        with_payload->payload = rules.payload_unscaled ? static_cast<float>(int_value(mass)) : double_div(mass, 1000.0);
        // Fetched without a required kind, since the status for a non-array depends on the rules.
        // A wrong element count is kParseWrongType in both generations.
        const cJSON* centre = r.get("position");
        if (centre == nullptr) return r.status();
        if (!cJSON_IsArray(centre)) return rules.position_kind_status;
        if (cJSON_GetArraySize(centre) != 3) return kParseWrongType;
        float* xyz[3] = {&with_payload->x, &with_payload->y, &with_payload->z};
        // With a divisor of 1000000 an element of 50000 becomes 0.05; with 1000 it becomes 50.
        for (int i = 0; i < 3; ++i) *xyz[i] = int_div(cJSON_GetArrayItem(centre, i), rules.position_divisor);
        return kParseOk;
    });
}

// *count is written only after a name has been stored, so a list that is empty or starts with
// "NULL" leaves it as the caller set it. On a later bad element it tells how many names were kept.
Status name_list(const char* line, const char* key, std::size_t chars, char* first, std::size_t stride, int* count) {
    return with_reply(line, [&](const cJSON* root) {
        const Lookup names = require(root, key, Kind::Array, kParseWrongType);
        if (names.status != kParseOk) return names.status;
        int stored = 0;
        const cJSON* e = names.item->child;
        for (; e != nullptr && stored < NQ_NAME_LIST_CAPACITY; e = e->next) {
            if (!cJSON_IsString(e)) return kParseWrongType;
            if (std::strcmp(e->valuestring, "NULL") == 0) return kParseOk;
            // stride steps over whole records although first points at a char array: with two
            // names stored, the third goes 2 * stride bytes further on. Each slot needs chars + 1
            // bytes.
            copy_name(first + stride * stored, chars + 1, e->valuestring, chars);
            *count = ++stored;
        }
        // e is not null only when the capacity stopped the loop. A "NULL" right after the last
        // stored name means the list fitted exactly; another element there means it was cut.
        const bool more = e != nullptr && !(cJSON_IsString(e) && std::strcmp(e->valuestring, "NULL") == 0);
        return more ? kParseBadLength : kParseOk;
    });
}

}  // namespace nq::parse

namespace {

using nq::Status;
using nq::parse::FrameRules;

// Values follow the member order of FrameRules. Neighbouring bools can be swapped without a
// compile error, so check them against the struct when editing.
constexpr FrameRules tool_current{"tool_name",         10,        false, false, NQ_ERR_REPLY_LENGTH, false, false,
                                  NQ_ERR_REPLY_FORMAT, 1000000.0f};
constexpr FrameRules tool_given{
    "tool_name", 10, true, false, NQ_ERR_REPLY_LENGTH, false, false, NQ_ERR_REPLY_VALUE_TYPE, 1000000.0f};
// Keeps 9 name characters instead of 10 and leaves the payload unscaled.
constexpr FrameRules tool_current_e{"tool_name",         9,         false, false, NQ_ERR_OTHER_DEVICE, false, true,
                                    NQ_ERR_REPLY_FORMAT, 1000000.0f};
// The null key means no name is read, so out->frame_name keeps its old contents. This is the one
// rule set with a pose all in thousandths.
constexpr FrameRules tool_given_e{nullptr, 0, false, false, NQ_ERR_OTHER_DEVICE, true, false, NQ_ERR_REPLY_VALUE_TYPE,
                                  1000.0f};
// Work frames carry no payload: the last four rules are not used.
constexpr FrameRules work_current{"frame_name", 10, false, false, NQ_ERR_REPLY_LENGTH, false, false, NQ_OK, 1.0f};
constexpr FrameRules work_given{"frame_name", 10, true, true, NQ_ERR_REPLY_LENGTH, false, false, NQ_OK, 1.0f};
constexpr FrameRules work_current_e{"frame_name", 9, false, false, NQ_ERR_OTHER_DEVICE, false, false, NQ_OK, 1.0f};
constexpr FrameRules work_given_e{nullptr, 0, false, false, NQ_ERR_OTHER_DEVICE, false, false, NQ_OK, 1.0f};

// The null test must come first, because member addresses of *out are formed in the call. Without
// with_payload, the payload and x, y, z of the record are not written.
Status frame_record(const char* line, const FrameRules& rules, FRAME* out, bool with_payload) {
    if (!out) return NQ_ERR_ARGUMENT;
    return nq::parse::frame(line, rules, out->frame_name, &out->pose, with_payload ? out : nullptr);
}

// Passing sizeof(FRAME_NAME) as stride makes name_list fill the name member of successive array
// elements.
Status names(const char* line, const char* key, std::size_t chars, FRAME_NAME* out, int* count) {
    if (!out) return NQ_ERR_ARGUMENT;
    return nq::parse::name_list(line, key, chars, out->name, sizeof(FRAME_NAME), count);
}

}  // namespace

int Parser_Get_Current_Tool_Frame(char* line, FRAME* out) { return frame_record(line, tool_current, out, true); }
int Parser_Get_Given_Tool_Frame(char* line, FRAME* out) { return frame_record(line, tool_given, out, true); }
int Parser_Get_Current_Work_Frame(char* line, FRAME* out) { return frame_record(line, work_current, out, false); }
// name receives up to 10 characters and a terminator, so it needs 11 bytes.
int Parser_Get_Given_Work_Frame(char* line, char* name, Pose* pose) {
    return nq::parse::frame(line, work_given, name, pose, nullptr);
}
int Parser_Get_Current_Tool_Frame_E(char* line, FRAME* out) { return frame_record(line, tool_current_e, out, true); }
int Parser_Get_Given_Tool_Frame_E(char* line, FRAME* out) { return frame_record(line, tool_given_e, out, true); }
int Parser_Get_Current_Work_Frame_E(char* line, FRAME* out) { return frame_record(line, work_current_e, out, false); }
// The null name is never used, because work_given_e has no name key.
int Parser_Get_Given_Work_Frame_E(char* line, Pose* pose) {
    return nq::parse::frame(line, work_given_e, nullptr, pose, nullptr);
}

int Parser_Get_All_Tool_Frame(char* line, FRAME_NAME* out, int* count) {
    return names(line, "tool_names", 10, out, count);
}
int Parser_Get_All_Work_Frame(char* line, FRAME_NAME* out, int* count) {
    return names(line, "frame_names", 10, out, count);
}
int Parser_Get_All_Tool_Frame_E(char* line, FRAME_NAME* out, int* count) {
    return names(line, "tool_names", 9, out, count);
}
int Parser_Get_All_Work_Frame_E(char* line, FRAME_NAME* out, int* count) {
    return names(line, "frame_names", 9, out, count);
}
int Parser_Get_Electronic_Fence_List_Names(char* line, ElectronicFenceNames* out, int* count) {
    if (!out) return NQ_ERR_ARGUMENT;
    // Same walk as for frame names, but the stride is that of ElectronicFenceNames, so the names
    // land in that array's records.
    return nq::parse::name_list(line, "name_list", 10, out->name, sizeof(ElectronicFenceNames), count);
}
