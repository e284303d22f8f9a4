// The send queue: Add_Queue queues a text for its socket's connection
// (connection_queues.h), WriteThread sends each connection's texts at most one
// every 20 ms, in the order they were accepted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "link/connection_queues.h"
#include "link/send_lanes.h"
#include "link/tx_ring.h"
#include "nq_link.h"

Tx_Queue Socket_Tx_Buffer = {nullptr, 0, 0, 0};

namespace {

constexpr int kTurnMs = 20;
// How soon a socket that took no bytes, or whose lane another sender holds, is looked at again.
constexpr int kLookMs = 5;

void report_dropped(int sock) {
    std::printf("enqueue socket:%d\r\n", sock);
    std::fflush(stdout);
}

}  // namespace

// The socket becomes its connection here, once. A number outside the table is
// no connection of the library's: its text is dropped with the line, never
// sent on that number, which a later connection may be given.
void Add_Queue(int sock, const char* text, int len) { nq::queue_for(nq::tie_of(sock), text, len); }

namespace nq {

// A text that no record can carry (negative length, longer than a record, or
// missing) is dropped like one that meets a full queue (or no storage), or one
// for a number outside the table. A text for a connection that closed since
// its door is dropped without a word, as a closed connection loses the texts
// queued before its close.
void queue_for(const Tie& t, const char* text, int len) {
    NQ_Mutex_Lock();
    Tx_Record rec{};
    const bool fits = nq::record_len_fits(len) && (text != nullptr || len == 0);
    if (fits) {
        if (len > 0) std::memcpy(rec.data, text, static_cast<size_t>(len));
        rec.len = len;
        rec.sock = t.sock;
    }
    const Queued q = fits ? nq::queue_text(t, rec) : Queued::full;
    if (q == Queued::full || q == Queued::not_a_connection) report_dropped(t.sock);
    NQ_Mutex_UnLock();
}

}  // namespace nq

// Each connection's queued texts leave in the order they were accepted, at
// most one every 20 ms on that socket; texts of different sockets never wait
// for each other. The send thread itself never waits on a socket: a text the
// socket does not take whole at once stays with the socket's lane
// (send_lanes.h) and is moved on every few ms until it is whole or its time is
// up, while the other sockets' texts go on leaving. Taking a text, and looking
// whether an upload holds the socket, happen under the lane's lock: closing a
// connection (which drops its texts under the same lock before it closes the
// descriptor) cannot race with a text already taken for it, and whoever raised
// a hold knows no text is taken past it once it held that lock itself. An
// upload holds its own socket's texts; IsSendFile set by a program, with no
// upload of the library's own running, holds every socket's. Neither has a
// signal of its own here: held texts are looked at every turn.
void WriteThread() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kTurn = std::chrono::milliseconds(kTurnMs);
    constexpr auto kLook = std::chrono::milliseconds(kLookMs);
    std::vector<int> unfinished;  // sockets whose lane holds a text taken earlier
    std::vector<nq::Tie> queued;
    unsigned seen = nq::ring_changes();
    for (;;) {
        const auto now = Clock::now();
        auto next = Clock::time_point::max();
        const auto look_again = [&](Clock::time_point at) { next = std::min(next, at); };

        std::erase_if(unfinished, [&](int sock) {
            nq::SendLane& lane = nq::lane_of(sock);
            if (!lane.lock.try_lock()) {
                look_again(now + kLook);
                return false;
            }
            const bool done = !nq::upload_holds(sock) && nq::advance_text(sock, lane);
            lane.lock.unlock();
            if (!done) look_again(now + kLook);
            return done;
        });

        nq::connections_with_texts(queued);
        for (const nq::Tie& t : queued) {
            const int sock = t.sock;
            if (std::find(unfinished.begin(), unfinished.end(), sock) != unfinished.end()) continue;
            nq::SendLane& lane = nq::lane_of(sock);
            if (now < lane.last_taken + kTurn) {
                look_again(lane.last_taken + kTurn);
                continue;
            }
            if (!lane.lock.try_lock()) {
                look_again(now + kLook);
                continue;
            }
            if (nq::upload_holds(sock)) {
                look_again(now + kTurn);
            } else if (nq::take_text(t, &lane.text)) {
                lane.last_taken = Clock::now();
                lane.has_text = true;
                lane.sent = 0;
                lane.first_try = Get_Program_Runtime();
                if (!nq::advance_text(sock, lane)) unfinished.push_back(sock);
                look_again(now + (lane.has_text ? kLook : kTurn));
            }
            lane.lock.unlock();
        }
        seen = nq::ring_wait_change(seen, next == Clock::time_point::max() ? nullptr : &next);
    }
}
