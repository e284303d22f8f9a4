// The widest reply each list request of the library can bring, worked out from
// the records the replies fill: the receive side's line limit is sized from it.
//
// A reply is counted as the controller writes it: one JSON object with no
// white space, holding the members its parser reads plus the command word and
// page members it echoes. Every text is as long as its record field keeps, each
// of its bytes written as widely as JSON allows ("\u001f", 6 bytes); every
// number is as wide as an int prints ("-2147483648"); every list has as many
// entries as its record holds.
#ifndef NQ_LINK_REPLY_WIDTHS_H
#define NQ_LINK_REPLY_WIDTHS_H

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "nq_parsers_struct.h"

namespace nq::widest {

inline constexpr std::size_t kNumber = 11;      // "-2147483648"
inline constexpr std::size_t kEscapedByte = 6;  // "\u001f"

// A text of up to `bytes` bytes, quoted.
constexpr std::size_t text(std::size_t bytes) { return 2 + bytes * kEscapedByte; }
// A text that fills a record field of `field_bytes` (one byte is its terminator).
constexpr std::size_t field(std::size_t field_bytes) { return text(field_bytes - 1); }
// A word the controller writes as it is.
constexpr std::size_t word(std::string_view w) { return 2 + w.size(); }
// "key":value
constexpr std::size_t member(std::string_view key, std::size_t value) { return word(key) + 1 + value; }
constexpr std::size_t list(std::size_t n, std::size_t each) { return 2 + n * each + (n > 0 ? n - 1 : 0); }
constexpr std::size_t numbers(std::size_t n) { return list(n, kNumber); }
constexpr std::size_t object(std::initializer_list<std::size_t> members) {
    std::size_t w = 2 + (members.size() > 0 ? members.size() - 1 : 0);
    for (std::size_t m : members) w += m;
    return w;
}
// The members a page request's reply echoes: its numbers and search text.
constexpr std::size_t page_members(std::size_t search_field) {
    return member("page_num", kNumber) + member("page_size", kNumber) + member("total_size", kNumber) +
           member("vague_search", field(search_field)) + 3;
}

// Elements of a record's array field.
#define NQ_FIELD_BYTES(record, name) std::extent_v<decltype(record::name)>

inline constexpr std::size_t kWaypoint =
    object({member("point_name", field(NQ_FIELD_BYTES(Waypoint, point_name))),
            member("tool_frame", field(NQ_FIELD_BYTES(Waypoint, tool_frame))),
            member("work_frame", field(NQ_FIELD_BYTES(Waypoint, work_frame))),
            member("time", field(NQ_FIELD_BYTES(Waypoint, time))),
            member("joint", numbers(NQ_FIELD_BYTES(Waypoint, joint))), member("pose", numbers(6))});
inline constexpr std::size_t kWaypointPage = object({member("command", word("get_global_waypoints_list")),
                                                     page_members(NQ_FIELD_BYTES(WaypointsList, vague_search)),
                                                     member("list", list(NQ_WAYPOINT_LIST_CAPACITY, kWaypoint))});

inline constexpr std::size_t kProgram =
    object({member("id", kNumber), member("size", kNumber), member("speed", kNumber),
            member("trajectory_name", field(NQ_FIELD_BYTES(ProgramTrajectoryItem, trajectory_name)))});
inline constexpr std::size_t kProgramPage = object({member("command", word("get_program_trajectory_list")),
                                                    page_members(NQ_FIELD_BYTES(ProgramTrajectoryData, vague_search)),
                                                    member("list", list(NQ_PROGRAM_LIST_CAPACITY, kProgram))});

// A zone counted with the 19 values of all three forms at once, each under the
// longest key ("x_min_limit"): wider than any one form.
inline constexpr std::size_t kZone =
    object({member("form_name", field(NQ_FIELD_BYTES(ElectronicFenceConfig, form_name))), member("form", kNumber),
            19 * member("x_min_limit", kNumber) + 18});
inline constexpr std::size_t kZoneList = object({member("command", word("get_electronic_fence_list_infos")),
                                                 member("info_list", list(NQ_FENCE_LIST_CAPACITY, kZone))});

inline constexpr std::size_t kEnvelope =
    object({member("name", field(NQ_FIELD_BYTES(ToolEnvelope, name))), member("radius", kNumber), member("x", kNumber),
            member("y", kNumber), member("z", kNumber)});
inline constexpr std::size_t kEnvelopeList =
    object({member("command", word("get_tool_envelope")), member("get_state", word("true")),
            member("tool_name", field(NQ_FIELD_BYTES(ToolEnvelopeList, tool_name))),
            member("list", list(NQ_ENVELOPE_CAPACITY, kEnvelope))});

// Frame and zone name lists: as many names as the record holds, then "NULL".
inline constexpr std::size_t kNameList =
    object({member("command", word("get_electronic_fence_list_names")),
            member("name_list", list(NQ_NAME_LIST_CAPACITY + 1, field(NQ_FIELD_BYTES(FRAME_NAME, name))))});

inline constexpr std::size_t kRunState =
    object({member("state", word("get_program_run_state")), member("run_state", kNumber), member("id", kNumber),
            member("plan_num", kNumber), member("plan_speed", kNumber), member("step_mode", kNumber),
            member("edit_id", kNumber), member("loop_num", numbers(NQ_PROGRAM_LOOP_CAPACITY)),
            member("loop_cont", numbers(NQ_PROGRAM_LOOP_CAPACITY))});

// The widest of them all: the waypoint page, by far.
inline constexpr std::size_t kReply =
    std::max({kWaypointPage, kProgramPage, kZoneList, kEnvelopeList, kNameList, kRunState});

#undef NQ_FIELD_BYTES

}  // namespace nq::widest

#endif  // NQ_LINK_REPLY_WIDTHS_H
