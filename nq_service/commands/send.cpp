#include "commands/send.h"

#include "link/send_whole.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq::cmd {

Status queue(const Conn& c, const Request& req, RequestText& out, std::size_t capacity) {
    const Status st = req.print(out, capacity);
    if (st != NQ_OK) return st;
    Add_Queue(c.sock, out.data, out.len);
    return NQ_OK;
}

Status send_now(int sock, const RequestText& text) {
    return nq::send_whole(sock, text.data, static_cast<std::size_t>(text.len)) > 0 ? NQ_OK : NQ_ERR_SEND;
}

}  // namespace nq::cmd
