// A command's view of its connection: the table index that selects its reply
// records, the generation its waits are tied to (entry_tie.h) and the length
// of its per-joint arrays.
#ifndef NQ_COMMANDS_CONN_H
#define NQ_COMMANDS_CONN_H

#include "common/status.h"
#include "link/entry_tie.h"

namespace nq::cmd {

using nq::Status;

struct Conn : nq::Tie {
    int joints = 6;        // values copied out of per-joint replies
    bool seventh = false;  // requests carry a seventh joint value
};

// 0 with *out filled, or 5 when sock is not in the connection table.
Status resolve(int sock, Conn* out);

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_CONN_H
