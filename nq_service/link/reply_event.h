// Wakes a waiting command when a reply of its connection comes in.
//
// Every reply the receive thread hands over (a reply slot published, a pending
// list entry filled) counts one event for its connection, and so does its
// close. A command's waits tie themselves to their connection (entry_tie.h). A waiting command
// sleeps until an event of its connection or its time limit, then looks again,
// instead of re-reading its slot on a fixed tick. Only a limit that follows a
// library-wide value is read again on a tick (kLimitLookMs), as nothing
// announces a change of it.
#ifndef NQ_LINK_REPLY_EVENT_H
#define NQ_LINK_REPLY_EVENT_H

#include "link/limit.h"
#include "nq_link.h"

namespace nq {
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
        const long long left = limit.left_since(start);
        if (left <= 0) return false;
        wait_past(index, seen, limit.look_ms(left));
    }
}

template <class Ready>
bool await(int index, Limit limit, Ready&& ready) {
    return await(index, Get_Program_Runtime(), limit, static_cast<Ready&&>(ready));
}

}  // namespace reply_event
}  // namespace nq

#endif  // NQ_LINK_REPLY_EVENT_H
