// Each connection's own queued texts. A text is queued for a connection (a
// table entry under one generation, entry_tie.h), not for a socket number:
// numbers and entries are handed out again, connections never are. A close
// drops its connection's texts, and a text queued for it later, or racing the
// close, is refused, so none reaches a later connection under the same number
// or entry. Each connection has room for NQ_TX_RING_RECORDS - 1 texts of its
// own, so one arm's backlog never drops another arm's text; queueing and
// taking cost the same however many texts wait. A socket outside the table (a
// caller's own) keeps the process-wide ring Socket_Tx_Buffer.
#ifndef NQ_LINK_CONNECTION_QUEUES_H
#define NQ_LINK_CONNECTION_QUEUES_H

#include <vector>

#include "link/entry_tie.h"
#include "nq_link.h"

namespace nq {

enum class Queued { yes, full, closed, not_a_connection };

// Queues rec for t. full: no room, or no storage (before NQ_API_Init, after
// NQ_API_UnInit); closed: t's connection is gone; not_a_connection: t.idx is
// -1, the number was outside the table when the text came.
Queued queue_text(const Tie& t, const Tx_Record& rec);

// Add_Queue for a connection the caller already holds: a command turns its
// socket into its connection once, at its door, and queues for that.
void queue_for(const Tie& t, const char* text, int len);

// Every connection with queued texts. The texts of connections that are gone
// are dropped.
void connections_with_texts(std::vector<Tie>& out);

// Takes t's oldest text; false when it has none or its connection is gone
// (its texts are dropped then). Take it under the socket's send lock: a close
// takes that lock before it closes the descriptor.
bool take_text(const Tie& t, Tx_Record* out);

// Drops the texts of the connection in entry idx once it is gone.
void drop_texts(int idx);

// Texts queued for connections and not taken yet, all entries together.
int queued_texts();

// NQ_API_Init: every queue empty, Socket_Tx_Buffer made anew. 1 when made.
int renew_queues();
// NQ_API_UnInit: every queue loses its storage.
void release_queues();

}  // namespace nq

#endif  // NQ_LINK_CONNECTION_QUEUES_H
