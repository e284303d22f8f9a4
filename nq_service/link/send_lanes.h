// What each socket's sends share, and nothing more: a stalled controller or an
// upload holds back the texts of its own connection only.
#ifndef NQ_LINK_SEND_LANES_H
#define NQ_LINK_SEND_LANES_H

#include <chrono>
#include <cstddef>

#include "link/entry_tie.h"
#include "link/send_whole.h"
#include "nq_link.h"

namespace nq {

// One socket's send path. Every sender on the socket holds lock while its text
// goes out, so texts on one socket never interleave; texts on other sockets
// never wait for it.
struct SendLane {
    SendLock lock;

    // Under lock: a queued text the send thread took from the ring that is not
    // whole on the wire yet (sent bytes of it left, from first_try on). It goes
    // before any later text of the socket, or is given up kSendWholeLimitMs
    // after first_try.
    bool has_text = false;
    std::size_t sent = 0;
    int first_try = 0;
    Tx_Record text{};

    // The send thread's own: when it took this socket's last queued text.
    std::chrono::steady_clock::time_point last_taken{};
};

// The lane of sock, made on first use and kept for the process's life.
SendLane& lane_of(int sock);

// Caller holds lane.lock. Moves the lane's text on without waiting: false while
// the socket takes no bytes and its time is not up. A text given up after part
// of it left ends the socket for writing.
bool advance_text(int sock, SendLane& lane);
// Caller holds lane.lock. The lane's text leaves whole, waiting for room until
// its time is up, or is given up as above.
void finish_text(int sock, SendLane& lane);

// The library's own uploads: one at a time on a connection, any number on
// different connections. A hold belongs to the connection that started the
// upload, not to its socket number: once that connection is closed it holds
// nothing, so a later connection under the same number is never held by it.
// begin_upload is false when t's connection has one already, or when a program
// set IsSendFile while none of the library's runs (it holds every connection);
// t must be a connection of the table. IsSendFile is 1 while any of them runs.
bool begin_upload(const Tie& t);
void end_upload(const Tie& t);
// Lets go of the holds of connections that are gone (Arm_Socket_Close).
void release_uploads_of_gone();
// Whether an upload holds sock: the library's own upload on the connection
// sock is now, or IsSendFile set while none of the library's own runs.
bool upload_holds(int sock);

}  // namespace nq

#endif  // NQ_LINK_SEND_LANES_H
