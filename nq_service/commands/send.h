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

// Writes the whole text to c's socket now, or nothing: 0, 6, or 5 when c's
// connection is gone.
Status send_now(const Conn& c, const char* data, int len);
inline Status send_now(const Conn& c, const RequestText& text) { return send_now(c, text.data, text.len); }

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_SEND_H
