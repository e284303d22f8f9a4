// Reply-slot accessors: atomic marks, guarded result and payload.
#include "link/reply_slot.h"

#include <sched.h>
#include <atomic>
#include <cstring>

#include "link/reply_event.h"
#include "nq_status.h"

namespace nq::slot {
namespace {

char* record(const Array& a, int index) { return static_cast<char*>(a.base) + a.stride * index; }
int& mark_of(const Array& a, int index) { return *reinterpret_cast<int*>(record(a, index)); }
int& result_of(const Array& a, int index) { return *reinterpret_cast<int*>(record(a, index) + sizeof(int)); }
char* payload_of(const Array& a, int index) { return record(a, index) + a.payload_offset; }

std::atomic_ref<int> mark_ref(const Array& a, int index) { return std::atomic_ref<int>(mark_of(a, index)); }

// Held only while a record is copied: a few hundred bytes, rarely contended.
class Guard {
public:
    Guard(const Array& a, int index) : word_(*reinterpret_cast<int*>(record(a, index) + a.guard_offset)) {
        for (int spins = 0;; ++spins) {
            int expected = 0;
            if (word_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
            if (spins > 64) sched_yield();
        }
    }
    ~Guard() { word_.store(0, std::memory_order_release); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    std::atomic_ref<int> word_;
};

void copy_out(const Array& a, int index, void* out, std::size_t out_bytes) {
    if (out == nullptr || a.payload_size == 0) return;
    std::memcpy(out, payload_of(a, index), out_bytes < a.payload_size ? out_bytes : a.payload_size);
}

// Result and payload := 0 (the caller holds the guard).
void zero_record(const Array& a, int index) {
    result_of(a, index) = 0;
    if (a.payload_size) std::memset(payload_of(a, index), 0, a.payload_size);
}

// Takes one unread reply off the mark (all of them unless consume); false,
// with the mark untouched, when there is none. One atomic step: a clear by
// another thread between a look and a decrement must not drive the mark negative.
bool take_mark(const Array& a, int index, bool consume) {
    auto mark = mark_ref(a, index);
    int seen = mark.load(std::memory_order_relaxed);
    do {
        if (seen <= 0) return false;
    } while (!mark.compare_exchange_weak(seen, consume ? seen - 1 : 0, std::memory_order_relaxed));
    return true;
}

}  // namespace

bool valid_index(int index) { return index >= 0 && index < NQ_MAX_CONNECTIONS; }

void clear(const Array& a, int index) {
    if (valid_index(index)) mark_ref(a, index).store(0, std::memory_order_release);
}

int pending(const Array& a, int index) {
    return valid_index(index) ? mark_ref(a, index).load(std::memory_order_acquire) : 0;
}

namespace {

// Takes an unread reply and copies it out; with wipe, result and payload are
// zeroed after. 7 with *answered false when there is none.
Status take_record(const Array& a, At at, bool consume, bool wipe, void* out, std::size_t out_bytes, bool* answered) {
    if (answered) *answered = false;
    const int index = at.index;
    if (!valid_index(index)) return NQ_ERR_NO_CONNECTION;
    Guard guard(a, index);
    // Under the guard: a reply of the entry's next connection is published
    // under it too, after that connection's generation was counted.
    if (at.tie && !at.tie->current()) return NQ_ERR_NO_CONNECTION;
    if (!take_mark(a, index, consume)) return NQ_ERR_TIMEOUT;
    if (answered) *answered = true;
    copy_out(a, index, out, out_bytes);
    const int result = result_of(a, index);
    if (wipe) zero_record(a, index);
    return Status::reported(result);
}

}  // namespace

Status take(const Array& a, At at, bool consume, void* out, std::size_t out_bytes, bool* answered) {
    return take_record(a, at, consume, false, out, out_bytes, answered);
}

Status take_reset(const Array& a, At at, void* out, std::size_t out_bytes, bool* answered) {
    return take_record(a, at, false, true, out, out_bytes, answered);
}

Status peek(const Array& a, int index, void* out, std::size_t out_bytes) {
    if (!valid_index(index)) return NQ_ERR_NO_CONNECTION;
    Guard guard(a, index);
    copy_out(a, index, out, out_bytes);
    return Status::reported(result_of(a, index));
}

void reset(const Array& a, int index) {
    if (!valid_index(index)) return;
    Guard guard(a, index);
    mark_ref(a, index).store(0, std::memory_order_relaxed);
    zero_record(a, index);
}

void load(const Array& a, int index, void* out) {
    if (!valid_index(index)) return;
    Guard guard(a, index);
    copy_out(a, index, out, a.payload_size);
}

void publish(const Array& a, int index, int result, const void* payload, Mark rule) {
    if (!valid_index(index)) return;
    {
        Guard guard(a, index);
        result_of(a, index) = result;
        if (payload != nullptr && a.payload_size) std::memcpy(payload_of(a, index), payload, a.payload_size);
        // The mark is the last store: a poller that sees it also sees result and payload.
        auto mark = mark_ref(a, index);
        if (rule == Mark::set_one) {
            mark.store(1, std::memory_order_release);
        } else {
            mark.fetch_add(1, std::memory_order_release);
        }
    }
    reply_event::signal(index);
}

}  // namespace nq::slot
