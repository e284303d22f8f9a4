/*
 * Turns a request into printed text for the queue, or writes ready text straight to the socket and
 * sorts out failures afterwards.
 */
#include "commands/send.h"

#include "link/connection_queues.h"
#include "link/send_whole.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq::cmd {

Status queue(const Conn& c, const Request& req, RequestText& out, std::size_t capacity) {
    const Status st = req.print(out, capacity);
    if (st != NQ_OK) return st;
    nq::queue_for(c, out.data, out.len);
    return NQ_OK;
}

Status send_now(const Conn& c, const char* data, int len) {
    if (nq::send_whole(c, data, static_cast<std::size_t>(len)) > 0) return NQ_OK;
    // Asked only after a failed write, to tell a lost connection from a send error.
    return c.current() ? NQ_ERR_SEND : NQ_ERR_NO_CONNECTION;
}

}  // namespace nq::cmd
