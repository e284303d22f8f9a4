// Send-ring operations beyond the exported ones.
#ifndef NQ_LINK_TX_RING_H
#define NQ_LINK_TX_RING_H

#include <chrono>
#include <vector>

#include "nq_link.h"

namespace nq {

// Replaces the ring's storage by a new empty ring of count records in one
// locked step, releasing the old storage. 1 when made, 0 without storage.
int ring_renew(Tx_Queue* q, int count);

// Drops every queued record of sock, keeping the order of the others.
// Returns the number of records dropped.
int ring_purge_socket(Tx_Queue* q, int sock);

// The sockets that have records in the ring, in the order of their oldest record.
void ring_sockets(Tx_Queue* q, std::vector<int>& out);

// Takes the oldest record of sock out of the ring, keeping the order of the
// others. False when the ring holds none.
bool ring_take_oldest(Tx_Queue* q, int sock, Tx_Record* out);

// A count that changes with every record added and every ring_wake.
unsigned ring_changes();
// Blocks until ring_changes() differs from seen, or until the time point
// (steady clock) when one is given. Returns ring_changes() then.
unsigned ring_wait_change(unsigned seen, const std::chrono::steady_clock::time_point* until);
// Wakes a ring_wait_change: something other than a new record may let a text leave.
void ring_wake();

// A record length the ring can carry.
constexpr bool record_len_fits(int len) { return len >= 0 && len <= NQ_TX_RECORD_BYTES; }

// Holds Queue_hMutex, which guards every ring and the connections' queues.
class RingLock {
public:
    RingLock();
    ~RingLock();
    RingLock(const RingLock&) = delete;
    RingLock& operator=(const RingLock&) = delete;
};

// The ring steps below, for a caller that holds RingLock. A ring without
// storage (or without a sane capacity) counts as full and empty.
bool usable(const Tx_Queue* q);
bool full_locked(const Tx_Queue* q);
bool empty_locked(const Tx_Queue* q);
void copy_record(Tx_Record* to, const Tx_Record* from);
// Adds rec at the tail and wakes ring_wait_change; false when full or rec's
// length does not fit.
bool push_locked(Tx_Queue* q, const Tx_Record& rec);
// Takes the record at the head; false when empty.
bool pop_locked(Tx_Queue* q, Tx_Record* out);
// Counts a change and wakes ring_wait_change.
void changed_locked();

}  // namespace nq

#endif  // NQ_LINK_TX_RING_H
