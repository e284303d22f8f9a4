// Wakes a waiting command when a reply of its connection comes in.
//
// Every reply the receive thread hands over (a reply slot published, a pending
// list entry filled) counts one event for its connection. A waiting command
// sleeps until an event of its connection or its time limit, then looks again,
// instead of re-reading its slot on a fixed tick. Only a limit that follows a
// library-wide value is read again on a tick (kLimitLookMs), as nothing
// announces a change of it.
#ifndef NQ_LINK_REPLY_EVENT_H
#define NQ_LINK_REPLY_EVENT_H

#include <algorithm>
#include <climits>

#include "link/clock.h"
#include "link/shared_int.h"
#include "nq_link.h"

namespace nq {

// A limit in ms, saturated to int instead of overflowing.
inline int saturated_ms(long long ms) { return static_cast<int>(std::clamp<long long>(ms, INT_MIN, INT_MAX)); }

// A wait's time limit in ms: a fixed number, or a library-wide limit
// (m_nOutTime and the like) plus extra ms. The library-wide one is read again
// while the wait runs, so lowering it (as a stopping program does) ends a wait
// already running instead of the next one only.
class Limit {
public:
    constexpr Limit(int ms) noexcept : extra_(ms) {}  // NOLINT: a number of ms is a fixed limit

    static constexpr Limit following(int& base, int extra_ms = 0) noexcept {
        Limit l(extra_ms);
        l.base_ = &base;
        return l;
    }

    // The limit now, saturated to int: a very large base stays a long wait.
    int ms() const {
        if (base_ == nullptr) return extra_;
        return saturated_ms(static_cast<long long>(load_shared(*base_)) + extra_);
    }
    bool follows() const { return base_ != nullptr; }

private:
    int* base_ = nullptr;
    int extra_;
};

// How often a wait on a following limit reads it again.
inline constexpr int kLimitLookMs = 20;

namespace reply_event {

// Events counted so far for connection index (0 for an index outside the table).
unsigned count(int index);

// One more event for connection index; wakes its waiters. No-op for a bad index.
void signal(int index);

// Holds back the wake-ups of this thread's signals until the outermost batch
// ends: one reply line can fill several slots, and its waiter must not wake to
// find only the first of them.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

// Sleeps until the count of connection index differs from seen, or ms pass.
// A bad index just sleeps ms.
void wait_past(int index, unsigned seen, int ms);

// Waits until ready() holds (true) or the limit passes since start (false),
// looking again after every event of connection index.
template <class Ready>
bool await(int index, int start, Limit limit, Ready&& ready) {
    for (;;) {
        const unsigned seen = count(index);  // before the look: no event is missed
        if (ready()) return true;
        // Wide: a caller's limit near the bottom of int must not overflow here.
        const long long left = static_cast<long long>(limit.ms()) - runtime_since(start);
        if (left <= 0) return false;
        wait_past(index, seen, static_cast<int>(limit.follows() ? std::min<long long>(left, kLimitLookMs) : left));
    }
}

template <class Ready>
bool await(int index, Limit limit, Ready&& ready) {
    return await(index, Get_Program_Runtime(), limit, static_cast<Ready&&>(ready));
}

}  // namespace reply_event
}  // namespace nq

#endif  // NQ_LINK_REPLY_EVENT_H
