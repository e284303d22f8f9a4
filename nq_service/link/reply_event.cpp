// Reply events (see the header): a count per connection under one lock.
#include "link/reply_event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace nq::reply_event {
namespace {

// One lock guards all counts, while a condition variable per connection lets an event wake only
// that connection's waiters.
struct Events {
    std::mutex lock;
    std::condition_variable changed[NQ_MAX_CONNECTIONS];
    unsigned counts[NQ_MAX_CONNECTIONS] = {};
};

// Never destroyed: the receive thread may signal while the process exits.
Events& events() {
    static Events* const e = new Events;
    return *e;
}

bool valid(int index) { return index >= 0 && index < NQ_MAX_CONNECTIONS; }

// Per thread, so an open batch never delays signals raised on other threads.
thread_local int t_batch_depth = 0;
thread_local unsigned long t_held = 0;  // one bit per connection
static_assert(NQ_MAX_CONNECTIONS <= 32, "one bit per connection");

void count_and_wake(int index) {
    Events& e = events();
    {
        std::lock_guard<std::mutex> hold(e.lock);
        ++e.counts[index];
    }
    // The count changed under the lock, so a waiter either sees it in its predicate or is already
    // asleep and gets this notify.
    e.changed[index].notify_all();
}

}  // namespace

Batch::Batch() { ++t_batch_depth; }

Batch::~Batch() {
    // An inner batch ending (depth 2 to 1) leaves the held bits for the outermost one.
    if (--t_batch_depth > 0) return;
    const unsigned long held = t_held;
    t_held = 0;
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i)
        if (held & (1ul << i)) count_and_wake(i);
}

unsigned count(int index) {
    if (!valid(index)) return 0;
    Events& e = events();
    std::lock_guard<std::mutex> hold(e.lock);
    return e.counts[index];
}

void signal(int index) {
    if (!valid(index)) return;
    if (t_batch_depth > 0) {
        // Repeated signals collapse: three for connection 2 set bit 4 once and later add one
        // event.
        t_held |= 1ul << index;
        return;
    }
    count_and_wake(index);
}

void wait_past(int index, unsigned seen, int ms) {
    if (ms <= 0) return;
    if (!valid(index)) {
        sleep_cp(ms);
        return;
    }
    Events& e = events();
    std::unique_lock<std::mutex> hold(e.lock);
    // If seen is 4 and the count is already 5, this returns without sleeping; testing inequality
    // also survives unsigned wrap-around.
    e.changed[index].wait_for(hold, std::chrono::milliseconds(ms), [&] { return e.counts[index] != seen; });
}

}  // namespace nq::reply_event
