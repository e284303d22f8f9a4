#include "link/connection_queues.h"

#include <cstdlib>

#include "link/tx_ring.h"

namespace nq {
namespace {

// One connection's texts, in a ring of its own (storage made on its first
// text): the connection they belong to, and the texts themselves.
struct ConnectionQueue {
    int sock = 0;
    unsigned generation = 0;
    Tx_Queue ring{nullptr, 0, 0, 0};
};

ConnectionQueue g_queues[NQ_MAX_CONNECTIONS];

// Whether t is still the connection its texts were queued for: once it is
// gone, none of them leaves.
bool alive(const Tie& t) { return t.current(); }

Tie owner_of(int idx) { return Tie{g_queues[idx].sock, idx, g_queues[idx].generation}; }

bool same(const Tie& a, const Tie& b) { return a.sock == b.sock && a.generation == b.generation; }

void clear_locked(ConnectionQueue& q) { q.ring.head = q.ring.tail = 0; }

void release_locked(ConnectionQueue& q) {
    std::free(q.ring.buf);
    q = ConnectionQueue{};
}

// Drops what entry idx holds for a connection that is gone.
void drop_if_gone_locked(int idx) {
    if (!alive(owner_of(idx))) clear_locked(g_queues[idx]);
}

// Entry idx's queue, now t's: whatever it held for an earlier connection is
// dropped. Null when its storage cannot be made.
Tx_Queue* ring_for_locked(const Tie& t) {
    ConnectionQueue& q = g_queues[t.idx];
    if (!same(owner_of(t.idx), t)) {
        clear_locked(q);
        q.sock = t.sock;
        q.generation = t.generation;
    }
    if (q.ring.buf == nullptr) {
        q.ring.buf = static_cast<Tx_Record*>(std::calloc(NQ_TX_RING_RECORDS, sizeof(Tx_Record)));
        q.ring.capacity = q.ring.buf != nullptr ? NQ_TX_RING_RECORDS : 0;
        q.ring.head = q.ring.tail = 0;
    }
    return q.ring.buf != nullptr ? &q.ring : nullptr;
}

}  // namespace

Queued queue_text(const Tie& t, const Tx_Record& rec) {
    RingLock lock;
    // No storage for the process-wide ring: the queues are down (NQ_API_UnInit).
    if (!usable(&Socket_Tx_Buffer)) return Queued::full;
    if (t.idx < 0) return Queued::not_a_connection;
    // Checked under the lock the close's drop takes after it counts the new
    // generation: a text either sees the close or is dropped by it.
    if (!alive(t)) return Queued::closed;
    Tx_Queue* ring = ring_for_locked(t);
    return ring != nullptr && push_locked(ring, rec) ? Queued::yes : Queued::full;
}

void connections_with_texts(std::vector<Tie>& out) {
    out.clear();
    RingLock lock;
    for (int idx = 0; idx < NQ_MAX_CONNECTIONS; ++idx) {
        drop_if_gone_locked(idx);
        if (!nq::empty_locked(&g_queues[idx].ring)) out.push_back(owner_of(idx));
    }
}

bool take_text(const Tie& t, Tx_Record* out) {
    if (t.idx < 0 || t.idx >= NQ_MAX_CONNECTIONS) return false;
    RingLock lock;
    drop_if_gone_locked(t.idx);
    return alive(t) && same(owner_of(t.idx), t) && pop_locked(&g_queues[t.idx].ring, out);
}

void drop_texts(int idx) {
    if (idx < 0 || idx >= NQ_MAX_CONNECTIONS) return;
    RingLock lock;
    drop_if_gone_locked(idx);
}

int queued_texts() {
    RingLock lock;
    int n = 0;
    for (const ConnectionQueue& q : g_queues)
        if (usable(&q.ring)) n += (q.ring.tail - q.ring.head + q.ring.capacity) % q.ring.capacity;
    return n;
}

int renew_queues() {
    {
        RingLock lock;
        for (ConnectionQueue& q : g_queues) clear_locked(q);
    }
    return ring_renew(&Socket_Tx_Buffer, NQ_TX_RING_RECORDS);
}

void release_queues() {
    {
        RingLock lock;
        for (ConnectionQueue& q : g_queues) release_locked(q);
    }
    NQ_Queue_Deleate(&Socket_Tx_Buffer);
}

}  // namespace nq
