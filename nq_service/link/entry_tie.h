// What ties a wait to its connection. A close ends every wait on the
// connection at once, and the platform hands a closed socket number out again
// at once: the next connection can take the same table entry under the same
// number. A wait therefore takes the entry's generation when it starts, and
// ends with 5 (no connection) once the entry holds another generation; nor
// does it take a reply published after that.
#ifndef NQ_LINK_ENTRY_TIE_H
#define NQ_LINK_ENTRY_TIE_H

#include "link/limit.h"
#include "link/reply_event.h"

namespace nq {

struct Tie {
    int sock = 0;
    int idx = -1;  // -1: no entry (a number outside the table, never current)
    unsigned generation = 0;

    // True while entry idx still holds sock under the generation taken.
    bool current() const;
};

// sock's connection now; 0 with *out filled, or 5 when sock is not in the table.
int tie_to(int sock, Tie* out);

// tie_to for a socket that may be outside the table: its tie then has idx -1;
// neither it nor one closed meanwhile is current, so nothing is sent on it.
inline Tie tie_of(int sock) {
    Tie t;
    t.sock = sock;
    (void)tie_to(sock, &t);
    return t;
}

enum class Waited { ready, limit, closed };

// Waits until ready() holds, the limit passes since start, or the connection
// closes; woken by every event of the connection, a close included. A reply
// seen ready after the close does not count: it belongs to the next
// connection of the entry.
template <class Ready>
Waited await(const Tie& t, int start, Limit limit, Ready&& ready) {
    bool closed = false;
    const bool ended = reply_event::await(t.idx, start, limit, [&] {
        if (!t.current()) return closed = true;
        if (!ready()) return false;
        closed = !t.current();
        return true;
    });
    return closed ? Waited::closed : ended ? Waited::ready : Waited::limit;
}

template <class Ready>
Waited await(const Tie& t, Limit limit, Ready&& ready) {
    return await(t, Get_Program_Runtime(), limit, static_cast<Ready&&>(ready));
}

// Sleeps up to ms; a close of the connection cuts it short (false).
inline bool nap_unless_closed(const Tie& t, int ms) {
    return await(t, ms, [] { return false; }) != Waited::closed;
}

}  // namespace nq

#endif  // NQ_LINK_ENTRY_TIE_H
