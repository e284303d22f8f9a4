// Whole-text sends with a bounded wait for socket buffer room.
#include "link/send_whole.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>

#include "link/clock.h"
#include "link/send_lanes.h"
#include "nq_link.h"

namespace nq {
namespace {

// Waits until sock takes bytes again or the limit (from start) passes.
bool wait_writable(int sock, int start, const Limit& limit) {
    for (;;) {
        const long long left = limit.left_since(start);
        if (left <= 0) return false;
        // The poll is cut to look_ms(left), so a limit that follows another value is read again
        // between polls. A timeout (rc 0) only goes round the loop.
        pollfd p{sock, POLLOUT, 0};
        const int rc = poll(&p, 1, limit.look_ms(left));
        // A signal counts as writable: the caller's send then meets a full buffer and comes back
        // with the same start, so signals never lengthen the wait.
        if (rc != 0) return rc > 0 || errno == EINTR;
    }
}

constexpr int kFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

}  // namespace

int send_rest(int sock, const char* data, size_t len, size_t sent, int start, const Limit& limit) {
    while (sent < len) {
        const ssize_t n = send(sock, data + sent, len - sent, kFlags);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        const bool retry = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        if (retry && (errno == EINTR || wait_writable(sock, start, limit))) continue;
        // sent includes bytes that left before this call, so a resumed text shuts the socket even
        // when this call itself sent nothing.
        if (sent > 0) end_writing(sock);
        return -1;
    }
    return static_cast<int>(len);
}

SendLock::SendLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

void SendLock::lock() { pthread_mutex_lock(&mutex_); }
bool SendLock::try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
void SendLock::unlock() { pthread_mutex_unlock(&mutex_); }

SendLock& send_mutex(int sock) { return lane_of(sock).lock; }

void end_writing(int sock) { shutdown(sock, SHUT_WR); }

int send_whole_held(int sock, const void* data, size_t len, Limit limit) {
    // A longer text is refused because its length could not be returned as an int.
    if ((data == nullptr && len > 0) || len > INT_MAX) return -1;
    finish_text(sock, lane_of(sock));
    const char* text = static_cast<const char*>(data);
    // send_rest's loop would not run for zero bytes and would report success unseen; this call
    // lets a bad descriptor give -1.
    if (len == 0) return send(sock, text, 0, kFlags) < 0 ? -1 : 0;
    // The clock is read after finish_text, so time spent on the older text is not taken from this
    // one's limit.
    return send_rest(sock, text, len, 0, Get_Program_Runtime(), limit);
}

int send_whole(int sock, const void* data, size_t len) {
    std::lock_guard<SendLock> lock(send_mutex(sock));
    return send_whole_held(sock, data, len);
}

// Looked at under the lock a close takes before it closes the descriptor.
int send_whole(const Tie& t, const void* data, size_t len) {
    std::lock_guard<SendLock> lock(send_mutex(t.sock));
    return t.current() ? send_whole_held(t.sock, data, len) : -1;
}

}  // namespace nq
