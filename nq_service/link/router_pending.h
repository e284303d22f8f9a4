// The pending-request list: hands a reply line to the list-type command that
// registered its key code on that connection.
#ifndef NQ_LINK_ROUTER_PENDING_H
#define NQ_LINK_ROUTER_PENDING_H

namespace nq::pending {

// Copies line into the first waiting entry of sock and code (under the API mutex).
void hand_over(int sock, int code, const char* line);

// Takes the waiting entries of a closed sock out of service (valid 0): a
// later connection under the same number never fills them. Their commands
// remove them.
void forget(int sock);

}  // namespace nq::pending

#endif  // NQ_LINK_ROUTER_PENDING_H
