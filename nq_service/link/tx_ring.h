// Send-ring operations beyond the exported ones.
#ifndef NQ_LINK_TX_RING_H
#define NQ_LINK_TX_RING_H

#include "nq_link.h"

namespace nq {

// Replaces the ring's storage by a new empty ring of count records in one
// locked step, releasing the old storage. 1 when made, 0 without storage.
int ring_renew(Tx_Queue* q, int count);

// Drops every queued record of sock, keeping the order of the others.
// Returns the number of records dropped.
int ring_purge_socket(Tx_Queue* q, int sock);

// Blocks while the ring holds no record.
void ring_wait_filled(Tx_Queue* q);

// A record length the ring can carry.
constexpr bool record_len_fits(int len) { return len >= 0 && len <= NQ_TX_RECORD_BYTES; }

}  // namespace nq

#endif  // NQ_LINK_TX_RING_H
