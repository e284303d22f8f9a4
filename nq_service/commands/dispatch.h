// Dispatcher guards shared by every command: file-upload lock-out, required
// pointers, the socket and thread checks some commands make, the settling
// sleep and the queue-suspension flag.
#ifndef NQ_COMMANDS_DISPATCH_H
#define NQ_COMMANDS_DISPATCH_H

#include "common/status.h"
#include "link/send_lanes.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq::cmd {

// Settling sleep of the dispatchers that take one.
inline constexpr int kSettleMs = 20;

struct Guards {
    bool upload = true;         // 18 while a file upload holds the connection
    bool sock_threads = false;  // 5 for a socket <= 0, 2 while the threads are not running
    int sleep_ms = 0;           // settle before sending
    bool suspend = false;       // raise SuspendQueue around the send-and-wait form
};

// An upload of the library's own holds its connection only; IsSendFile set by a
// program (none of the library's running) holds every connection.
inline bool uploading(int sock) { return nq::upload_holds(sock); }

// 19 when any required pointer is null.
template <class... P>
Status need(const P*... p) {
    return ((p == nullptr) || ...) ? NQ_ERR_ARGUMENT : NQ_OK;
}

// Runs the checks of g before a command; 0 when it may go on.
inline Status check(const Guards& g, int sock, Status pointers = NQ_OK) {
    if (g.upload && uploading(sock)) return NQ_ERR_FILE_TRANSFER;
    if (pointers != NQ_OK) return pointers;
    if (g.sock_threads) {
        if (sock <= 0) return NQ_ERR_NO_CONNECTION;
        if (nq::load_shared(m_nThreadIsRun) == 0) return NQ_ERR_NOT_STARTED;
    }
    if (g.sleep_ms > 0) sleep_cp(g.sleep_ms);
    return NQ_OK;
}

// A form's result: a helper's status, or what an exported form returned.
inline Status form_status(Status st) { return st; }
inline Status form_status(int st) { return Status::reported(st); }

// The send-and-wait call of a dispatcher, with SuspendQueue raised when asked.
template <class F>
Status waiting(const Guards& g, F&& f) {
    if (!g.suspend) return form_status(f());
    nq::store_shared(SuspendQueue, 1);
    const Status st = form_status(f());
    nq::store_shared(SuspendQueue, 0);
    return st;
}

// Dispatcher: guards, then the send-and-wait or the send-only form.
template <class B, class N>
Status dispatch(const Guards& g, int sock, Status pointers, bool block, B&& blocking, N&& sending) {
    const Status st = check(g, sock, pointers);
    if (st != NQ_OK) return st;
    return block ? waiting(g, blocking) : form_status(sending());
}

// Dispatcher of a command with a send-and-wait form only.
template <class B>
Status dispatch(const Guards& g, int sock, Status pointers, B&& blocking) {
    const Status st = check(g, sock, pointers);
    if (st != NQ_OK) return st;
    return waiting(g, blocking);
}

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_DISPATCH_H
