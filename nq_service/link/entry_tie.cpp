#include "link/entry_tie.h"

#include "link/connection_table.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq {

bool Tie::current() const {
    if (idx < 0 || idx >= NQ_MAX_CONNECTIONS) return false;
    // The close frees the entry before it counts the generation, the start
    // counts it before it takes the entry: either look sees a change.
    return entry_socket(idx) == sock && entry_generation(idx) == generation;
}

int tie_to(int sock, Tie* out) {
    const int idx = Get_Socket_Idx(sock);
    if (idx < 0 || idx >= NQ_MAX_CONNECTIONS) return NQ_ERR_NO_CONNECTION;
    out->sock = sock;
    out->idx = idx;
    out->generation = entry_generation(idx);
    // Closed (and perhaps taken again) between the two looks.
    if (entry_socket(idx) != sock) return NQ_ERR_NO_CONNECTION;
    return NQ_OK;
}

}  // namespace nq
