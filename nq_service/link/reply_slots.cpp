// The reply-slot arrays, zero at load, and the list of all of them.
#include "link/reply_slot.h"

#define NQ_ACK_SLOT(slot, parser, mark) Reply_Slot slot[NQ_MAX_CONNECTIONS];
#define NQ_VALUE_SLOT(slot, payload, parse, mark) Reply_Slot_Of<payload> slot[NQ_MAX_CONNECTIONS];
#include "nq_reply_kinds.def"

namespace nq::slot {
namespace {

const Array all_slots[] = {
#define NQ_ACK_SLOT(slot, parser, mark) array_of(slot),
#define NQ_VALUE_SLOT(slot, payload, parse, mark) array_of(slot),
#include "nq_reply_kinds.def"
};

}  // namespace

void reset_connection(int index) {
    for (const Array& a : all_slots) reset(a, index);
}

}  // namespace nq::slot
