// Sending one command text on a controller socket.
#ifndef NQ_LINK_SEND_WHOLE_H
#define NQ_LINK_SEND_WHOLE_H

#include <pthread.h>

#include <cstddef>
#include <mutex>

#include "link/entry_tie.h"
#include "link/limit.h"

namespace nq {

// How long a text may take to leave whole before it is given up.
constexpr int kSendWholeLimitMs = 500;

// Sends len bytes of data on sock, whole or not at all on the stream:
// - never raises SIGPIPE (a reset connection gives an error instead);
// - a partial send is completed, waiting for buffer room up to kSendWholeLimitMs;
// - a text that cannot start in that time is dropped whole; one that started
//   but cannot finish leaves the socket shut for writing, so no later text is
//   glued onto its torn end.
// Every sender (send thread, probe, direct commands) holds the socket's lane
// (send_lanes.h), so texts on one socket never interleave and a stalled socket
// holds back no other. A queued text the send thread left unfinished on the
// socket goes first. Returns len (0 for an empty send) or -1.
int send_whole(int sock, const void* data, size_t len);
// send_whole on t's connection: nothing leaves once it is gone, since its
// socket number may already be another connection's (-1 then).
int send_whole(const Tie& t, const void* data, size_t len);

// A mutex whose holder runs at the priority of its most urgent waiter, so a
// real-time sender (a streaming player) never waits behind an ordinary thread
// that the scheduler set aside while it held the lock.
class SendLock {
public:
    // Never destroyed: the library's threads run until the process ends.
    SendLock();
    SendLock(const SendLock&) = delete;
    SendLock& operator=(const SendLock&) = delete;
    void lock();
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t mutex_;
};

// Held by every send on sock; hold it to take the socket out of service while
// no text is on its way to it.
SendLock& send_mutex(int sock);

// send_whole for a caller that already holds send_mutex(sock); limit bounds the
// wait for buffer room (a following one is read again while it waits).
int send_whole_held(int sock, const void* data, size_t len, Limit limit = kSendWholeLimitMs);

// Sends data[sent, len) of a text whose first sent bytes already left, waiting
// for room up to limit from start; a text given up after any byte of it left
// ends the socket for writing. len, or -1.
int send_rest(int sock, const char* data, size_t len, size_t sent, int start, const Limit& limit);

// Shuts sock for writing: what the controller already took stays whole, and
// nothing sent later can join a text or body that was cut short.
void end_writing(int sock);

}  // namespace nq

#endif  // NQ_LINK_SEND_WHOLE_H
