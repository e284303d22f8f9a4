// Joint count of a connection, for the per-joint reply arrays.
#include "link/parser_rules.h"
#include "link/shared_int.h"
#include "nq_link.h"

namespace nq {

int joint_count_of(int sock) {
    const int idx = Get_Socket_Idx(sock);
    if (idx < 0) return 0;
    const int joints = load_shared(SockInfo[idx].joint_count);
    return joints >= 0 && joints <= kMaxJoints ? joints : 0;
}

}  // namespace nq
