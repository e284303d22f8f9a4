// TEMPORARY: stands in for the shared joint-count rule until the per-joint
// parsers that define it are merged; their strong definition wins. Remove then.
#include "link/parser_rules.h"
#include "link/connection_table.h"
#include "link/shared_int.h"

namespace nq {

__attribute__((weak)) int joint_count_of(int sock) {
    const int index = Get_Socket_Idx(sock);
    if (index < 0) return 0;
    const int joints = load_shared(SockInfo[index].joint_count);
    return joints == 6 || joints == 7 ? joints : 0;
}

}  // namespace nq
