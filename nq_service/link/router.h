// The routing table: for each reply key code, the reply slots it fills (with
// the parser and the marking rule of each) and its side effect.
#ifndef NQ_LINK_ROUTER_H
#define NQ_LINK_ROUTER_H

#include "link/reply_slot.h"

namespace nq::route {

// Parses line into a slot's payload record; sock selects the joint count.
using Parse = int (*)(int sock, char* line, void* payload);

enum class Effect {
    none,
    tool_matrix,     // a good frame reply refreshes Tool_Matrix (see arm::set_matrix)
    frame_matrix,    // ... Frame_Matrix
    install_angles,  // a good install-angle reply goes to the connection's arm facts
    joint_notice,    // notices for the start-up callback, no slot
    pose_notice,
    force_notice,
    drag_teach_point,   // a point line for the connection's drag-teach save file, no slot
    drag_teach_answer,  // a good save answer: the connection's save takes its points from here on
};

struct Target {
    slot::Array slots;
    Parse parse;  // null: no slot
    slot::Mark mark;
};

struct Row {
    int code;
    Target first;
    Target second;  // a few replies fill two slots; parse null when not
    Effect effect;
};

// The row of code, or null when the code has no routing entry.
const Row* find(int code);

}  // namespace nq::route

#endif  // NQ_LINK_ROUTER_H
