// Shared body of the frame parsers: the generations differ only in these rules.
#ifndef NQ_LINK_PARSERS_STRUCT_FRAMES_H
#define NQ_LINK_PARSERS_STRUCT_FRAMES_H

#include <cstddef>

#include "common/status.h"
#include "nq_parsers_struct.h"
#include "nq_status.h"

namespace nq::parse {

struct FrameRules {
    const char* name_key;         // null: no name is read
    std::size_t name_chars;       // characters a name copy keeps
    bool get_state;               // "get_state" false refuses the reply
    bool skip_odd_name;           // a name that is not a string is skipped, not refused
    Status pose_length_status;    // "pose" without six elements
    bool pose_all_thousandths;    // all six pose values are thousandths
    bool payload_unscaled;        // "payload" is kept as its integer value
    Status position_kind_status;  // "position" that is not an array
    float position_divisor;
};

// name, pose: where the name and pose go; with_payload: also "payload" and
// "position" into that record.
Status frame(const char* line, const FrameRules& rules, char* name, Pose* pose, FRAME* with_payload);
// Names up to "NULL", at most NQ_NAME_LIST_CAPACITY, entries stride bytes apart;
// 10 when more names follow: the list is cut there and the caller told.
Status name_list(const char* line, const char* key, std::size_t chars, char* first, std::size_t stride, int* count);

}  // namespace nq::parse

#endif  // NQ_LINK_PARSERS_STRUCT_FRAMES_H
