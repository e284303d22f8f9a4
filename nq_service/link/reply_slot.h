// Accessors of the reply slots (nq_reply_slots.h). Commands never touch mark,
// result or payload by hand; they use these, which keep the mark atomic and copy
// result and payload under the record's guard.
//
// Disciplines of a waiting command (index from Get_Socket_Idx; a bad index makes
// every accessor a no-op: ready() false, take_*() NQ_ERR_NO_CONNECTION):
//   clear and wait:   nq::slot::clear(Slot, i); send; poll ready(Slot, i);
//                     status = take_clear(Slot, i [, &out]);
//   consume:          send; poll ready(Slot, i); status = take_consume(Slot, i, &out);
//   consume, clear:   send; poll ready(Slot, i); status = take_consume_reset(Slot, i, &out);
// Per-joint payloads copy only the connection's joints:
//   take_consume(Joint_Max_Speed_Cmd, i, out, joint_count * sizeof(float));
// A take finds the reply it waited for gone when a command sharing the record
// took or cleared it in between: it then copies nothing, reports 7 (no answer)
// and leaves *answered false, so the caller writes nothing either.
// peek() copies an unread reply without taking it.
// A waiting command takes with its Tie in place of the index: the take then
// refuses (5, nothing copied) once the connection closed, so a reply that the
// next connection of the entry was sent never reaches it.
#ifndef NQ_LINK_REPLY_SLOT_H
#define NQ_LINK_REPLY_SLOT_H

#include <cstddef>

#include "common/status.h"
#include "link/entry_tie.h"
#include "nq_reply_slots.h"

namespace nq::slot {

// Where the fields of one slot array live; the same for every record of it.
struct Array {
    void* base;
    std::size_t stride;
    std::size_t payload_offset;
    std::size_t payload_size;  // 0 for acknowledgement slots
    std::size_t guard_offset;
};

// The largest payload of any slot (one page of waypoints).
constexpr std::size_t max_payload_bytes = sizeof(WaypointsList);

constexpr Array array_of(Reply_Slot (&slots)[NQ_MAX_CONNECTIONS]) {
    return {slots, sizeof(Reply_Slot), 0, 0, offsetof(Reply_Slot, guard)};
}

template <typename P>
constexpr Array array_of(Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS]) {
    static_assert(sizeof(P) <= max_payload_bytes, "payload larger than the router's scratch record");
    using S = Reply_Slot_Of<P>;
    return {slots, sizeof(S), offsetof(S, payload), sizeof(P), offsetof(S, guard)};
}

// The record a take reads: an index alone, or a wait's tie.
struct At {
    At(int index) : index(index) {}                    // NOLINT: an index is a record
    At(const Tie& tie) : index(tie.idx), tie(&tie) {}  // NOLINT: so is a wait's tie
    int index;
    const Tie* tie = nullptr;
};

// How a published reply changes the mark.
enum class Mark { set_one, add_one };

bool valid_index(int index);

// Untyped operations on record index of an array.
void clear(const Array& a, int index);
int pending(const Array& a, int index);
Status take(const Array& a, At at, bool consume, void* out, std::size_t out_bytes, bool* answered = nullptr);
Status take_reset(const Array& a, At at, void* out, std::size_t out_bytes, bool* answered = nullptr);
Status peek(const Array& a, int index, void* out, std::size_t out_bytes);
void reset(const Array& a, int index);
// Receive side: copies the current payload (the parser starts from it, so fields a
// reply does not carry keep their values), then publishes result and payload.
void load(const Array& a, int index, void* out);
void publish(const Array& a, int index, int result, const void* payload, Mark rule);

// Zeroes every reply-slot record of one connection index.
void reset_connection(int index);

// Typed forms for commands.
template <typename S>
void clear(S (&slots)[NQ_MAX_CONNECTIONS], int index) {
    clear(array_of(slots), index);
}

// Replies published and not yet taken (0 for a bad index).
template <typename S>
int pending(S (&slots)[NQ_MAX_CONNECTIONS], int index) {
    return pending(array_of(slots), index);
}

template <typename S>
bool ready(S (&slots)[NQ_MAX_CONNECTIONS], int index) {
    return pending(slots, index) >= 1;
}

// mark := 0; returns result.
inline Status take_clear(Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], At at, bool* answered = nullptr) {
    return take(array_of(slots), at, false, nullptr, 0, answered);
}
template <typename P>
Status take_clear(Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], At at, P* out = nullptr, bool* answered = nullptr) {
    return take(array_of(slots), at, false, out, out ? sizeof(P) : 0, answered);
}

// mark -= 1; returns result.
inline Status take_consume(Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], At at) {
    return take(array_of(slots), at, true, nullptr, 0);
}
template <typename P>
Status take_consume(Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], At at, P* out = nullptr, bool* answered = nullptr) {
    return take(array_of(slots), at, true, out, out ? sizeof(P) : 0, answered);
}
// Copies the first out_bytes of the payload (at most the payload's size).
template <typename P>
Status take_consume(Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], At at, void* out, std::size_t out_bytes) {
    return take(array_of(slots), at, true, out, out_bytes);
}

// mark -= 1, copy, then the whole record := 0; returns the result read before.
template <typename P>
Status take_consume_reset(Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], At at, P* out, bool* answered = nullptr) {
    return take_reset(array_of(slots), at, out, out ? sizeof(P) : 0, answered);
}

// Copies result and payload without changing the mark; returns result.
template <typename P>
Status peek(Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], int index, P* out) {
    return peek(array_of(slots), index, out, out ? sizeof(P) : 0);
}

}  // namespace nq::slot

#endif  // NQ_LINK_REPLY_SLOT_H
