// Reply waits over a connection's record of a reply-slot array. Every waiting
// command clears its record before it sends, so an answer that arrived late for
// an earlier request is never taken as the answer to a new one.
#ifndef NQ_COMMANDS_WAITS_H
#define NQ_COMMANDS_WAITS_H

#include <climits>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "commands/conn.h"
#include "commands/dispatch.h"
#include "commands/request.h"
#include "commands/send.h"
#include "link/connection_queues.h"
#include "link/entry_tie.h"
#include "link/reply_slot.h"
#include "link/reply_turn.h"
#include "nq_link.h"
#include "nq_reply_slots.h"
#include "nq_status.h"

namespace nq::cmd {

inline constexpr int kPollMs = 10;

using nq::Limit;
using nq::saturated_ms;

// Time limits: a wait reads them again while it runs, so a lowered m_nOutTime
// ends the wait in progress, extra time and all (see Limit). A loop that
// compares with one makes it once, when its wait begins.
inline Limit out_time() { return Limit::following(m_nOutTime); }
inline Limit out_time_max() { return Limit::following(m_nOutTime_max); }
// A reply limit with extra time: a very large m_nOutTime stays a long wait
// instead of wrapping into a time-out at once.
inline Limit out_time_plus(int extra_ms) { return Limit::following(m_nOutTime, extra_ms); }
inline Limit out_time_max_plus(int extra_ms) { return Limit::following(m_nOutTime_max, extra_ms); }
// A wait with no end of its own (a move's completion, a program's run) that a
// lowered m_nOutTime still ends.
inline Limit until_out_time_lowered() { return out_time_plus(INT_MAX); }

// Milliseconds since start, right across the clock's wrap.
inline int since(int start) {
    return static_cast<int>(static_cast<unsigned>(Get_Program_Runtime()) - static_cast<unsigned>(start));
}

// How a wait on a connection ended: 0 with its reply, 7 at its limit, 5 once
// the connection was closed (every wait ends so, at once).
inline Status waited(nq::Waited w) {
    return w == nq::Waited::ready ? Status(NQ_OK) : w == nq::Waited::limit ? NQ_ERR_TIMEOUT : NQ_ERR_NO_CONNECTION;
}

// The course of a wait on c that polls: over() is 5 once the connection was
// closed, 7 once the limit passed since the wait began (by default: once
// m_nOutTime went below the time waited, see until_out_time_lowered()), else 0.
class Course {
public:
    explicit Course(const Conn& c, Limit limit = until_out_time_lowered()) : tie_(c), limit_(limit) {}
    bool closed() const { return !tie_.current(); }
    bool passed() const { return since(start_) >= limit_.ms(); }
    Status over() const { return closed() ? NQ_ERR_NO_CONNECTION : passed() ? NQ_ERR_TIMEOUT : Status(NQ_OK); }

private:
    nq::Tie tie_;
    int start_ = Get_Program_Runtime();
    Limit limit_;
};

// Waits until a reply is in c's record (0) or the limit passes (7); a reply of
// the connection wakes the wait, and its close ends it (5).
template <class S>
Status await(S (&slots)[NQ_MAX_CONNECTIONS], const Conn& c, Limit limit) {
    return waited(nq::await(c, limit, [&] { return nq::slot::ready(slots, c.idx); }));
}

// Sleeps up to ms, less when a reply puts c's record in waiting; 5 when the
// connection was closed, else 0.
template <class S>
Status nap_unless_reply(S (&slots)[NQ_MAX_CONNECTIONS], const Conn& c, int ms) {
    const nq::Waited w = nq::await(c, ms, [&] { return nq::slot::ready(slots, c.idx); });
    return w == nq::Waited::closed ? NQ_ERR_NO_CONNECTION : Status(NQ_OK);
}

// Sleeps ms; 5 when the connection was closed meanwhile (that ends it at once).
inline Status nap(const Conn& c, int ms) { return nq::nap_unless_closed(c, ms) ? Status(NQ_OK) : NQ_ERR_NO_CONNECTION; }

// A request is either ready or built from the connection (per-joint arrays).
template <class B>
Request build(B&& b, const Conn& c) {
    if constexpr (std::is_invocable_v<B, const Conn&>)
        return b(c);
    else
        return std::forward<B>(b);
}

// Prints the request, clears record idx of every slot array given and queues
// the text on a resolved connection.
template <class B, class... S>
Status print_clear_queue(const Conn& c, B&& request, std::size_t capacity, S&... slots) {
    RequestText t;
    if (Status st = build(std::forward<B>(request), c).print(t, capacity)) return st;
    (nq::slot::clear(slots, c.idx), ...);
    nq::queue_for(c, t.data, t.len);
    return NQ_OK;
}

// Resolves the socket, then prints, clears and queues as above.
template <class B, class... S>
Status clear_and_queue(int sock, Conn* c, B&& request, std::size_t capacity, S&... slots) {
    if (Status st = resolve(sock, c)) return st;
    return print_clear_queue(*c, std::forward<B>(request), capacity, slots...);
}

// How a query leaves its record once it has read it.
enum class Take { consume, consume_clear };

// Send-and-wait setting: the controller's status. Its reply names no request,
// so one caller at a time waits for it on a connection (reply_turn.h).
template <class B>
Status ack(int sock, Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], B&& request, Limit limit = out_time(),
           std::size_t capacity = kRequestBytes) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    const nq::ReplyTurn turn(nq::turn_of(slots), c, limit);
    if (Status st = turn.status()) return st;
    if (Status st = print_clear_queue(c, std::forward<B>(request), capacity, slots)) return st;
    if (Status st = await(slots, c, limit)) return st;
    return nq::slot::take_clear(slots, c);
}

// Send-and-wait query: use(payload, conn) copies the answer out; it runs only
// when an answer was taken (not when another command sharing the record took
// it). A reply need not name what was asked (a channel, a joint, a page), so
// one caller at a time asks and waits for a kind on a connection: it never
// takes another caller's answer for its own (reply_turn.h). A caller that does
// not get the turn within its limit returns 7 with nothing written.
template <class P, class B, class Use>
Status query(int sock, Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], B&& request, Use&& use, Take take = Take::consume,
             Limit limit = out_time()) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    const nq::ReplyTurn turn(nq::turn_of(slots), c, limit);
    if (Status st = turn.status()) return st;
    // A record that is cleared after reading is zero before every reply too: the
    // parsers fill only what a reply carries, so a late answer to an earlier
    // request must not leave entries behind for a shorter one.
    if (take == Take::consume_clear) nq::slot::reset(nq::slot::array_of(slots), c.idx);
    if (Status st = print_clear_queue(c, std::forward<B>(request), kRequestBytes, slots)) return st;
    if (Status st = await(slots, c, limit)) return st;
    P value{};
    bool answered = false;
    const Status st = take == Take::consume ? nq::slot::take_consume(slots, c, &value, &answered)
                                            : nq::slot::take_consume_reset(slots, c, &value, &answered);
    if (answered) use(static_cast<const P&>(value), c);
    return st;
}

// Send-only form: queue and report 0 (or why nothing was queued).
template <class B>
Status send_only(int sock, B&& request, std::size_t capacity = kRequestBytes) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    RequestText t;
    return queue(c, build(std::forward<B>(request), c), t, capacity);
}

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_WAITS_H
