/*
 * Turns a socket into the Conn a command works with: ties it to its table entry first, then reads
 * the joint count and arm kind from that entry.
 */
#include "commands/conn.h"

#include "link/shared_int.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq::cmd {

Status resolve(int sock, Conn* out) {
    if (Status st = Status::reported(nq::tie_to(sock, out))) return st;
    Socket_Entry& e = SockInfo[out->idx];
    // Only a stored 7 gives seven joints; 0 or 8 falls back to 6.
    out->joints = nq::load_shared(e.joint_count) == 7 ? 7 : 6;
    out->seventh = nq::load_shared(e.arm_kind) == 51;
    return NQ_OK;
}

}  // namespace nq::cmd
