// The ways a request leaves the library: through the send queue, or written
// straight to the socket (streams and pending-request commands).
#ifndef NQ_COMMANDS_SEND_H
#define NQ_COMMANDS_SEND_H

#include "commands/conn.h"
#include "commands/request.h"

namespace nq::cmd {

// Prints req into out (capacity bytes) and queues it: 0, or 19 when it does not
// fit; nothing is queued then.
Status queue(const Conn& c, const Request& req, RequestText& out, std::size_t capacity = kRequestBytes);

// Writes the whole text to the socket now, or nothing: 0, or 6.
Status send_now(int sock, const RequestText& text);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_SEND_H
