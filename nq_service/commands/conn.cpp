#include "commands/conn.h"

#include "link/shared_int.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq::cmd {

Status resolve(int sock, Conn* out) {
    const int idx = Get_Socket_Idx(sock);
    if (idx < 0 || idx >= NQ_MAX_CONNECTIONS) return NQ_ERR_NO_CONNECTION;
    Socket_Entry& e = SockInfo[idx];
    out->sock = sock;
    out->idx = idx;
    out->joints = nq::load_shared(e.joint_count) == 7 ? 7 : 6;
    out->seventh = nq::load_shared(e.arm_kind) == 51;
    return NQ_OK;
}

}  // namespace nq::cmd
