// Turns on one kind of reply of one connection. A reply that does not name
// what was asked (a channel's state, a joint's value, a list page) cannot be
// told to be one caller's or another's, so two callers asking such a kind on
// one connection at once could each take the other's answer. A caller holds
// the kind's turn from before its request is queued until it has taken its
// answer (or given up): a second caller of that kind waits for the turn, and
// then asks and waits on its own. Other kinds and other connections never
// wait for it.
#ifndef NQ_LINK_REPLY_TURN_H
#define NQ_LINK_REPLY_TURN_H

#include <cstdint>

#include "common/status.h"
#include "link/entry_tie.h"
#include "link/limit.h"

namespace nq {

// What a turn is taken on: a reply record array, or a reply kind of the
// pending list (turn_of_key).
using TurnKind = std::uintptr_t;

inline TurnKind turn_of(const void* records) { return reinterpret_cast<TurnKind>(records); }
// Pending-list kinds are small numbers: never an address of a record array.
inline TurnKind turn_of_key(int key_code) { return static_cast<TurnKind>(static_cast<unsigned>(key_code)); }

class ReplyTurn {
public:
    // Waits for kind's turn on t's connection, up to limit: status() is then 0,
    // or 7 when the turn did not come in time, 5 once the connection closed.
    // A thread that holds the turn already gets it again.
    ReplyTurn(TurnKind kind, const Tie& t, Limit limit);
    ~ReplyTurn();
    ReplyTurn(const ReplyTurn&) = delete;
    ReplyTurn& operator=(const ReplyTurn&) = delete;
    Status status() const { return status_; }

private:
    TurnKind kind_;
    int idx_;
    Status status_;
};

}  // namespace nq

#endif  // NQ_LINK_REPLY_TURN_H
