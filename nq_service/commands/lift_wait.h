// Waits of the lift's and the extension joint's moves.
#ifndef NQ_COMMANDS_LIFT_WAIT_H
#define NQ_COMMANDS_LIFT_WAIT_H

#include "commands/request.h"
#include "link/reply_event.h"

namespace nq::cmd {

// Lift move: the acceptance, then the lift's finish notice (device 3, not
// blended; other devices' notices are passed over). The lift's state is polled
// meanwhile: 14 once it stood still after moving, or never moved in 50 answers;
// the query's status after six failures; 7 once m_nOutTime is lowered below
// the time waited.
Status lift_move(int sock, const Request& req);

// Extension-joint move: its finish notice within limit (7), 12 for another
// device's notice.
Status expand_move(int sock, const Request& req, Limit limit);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_LIFT_WAIT_H
