// The pending-request list: hands a reply line to the list-type command that
// registered its key code on that connection.
#ifndef NQ_LINK_ROUTER_PENDING_H
#define NQ_LINK_ROUTER_PENDING_H

namespace nq::pending {

// Copies line into the first waiting entry of sock and code (under the API mutex).
void hand_over(int sock, int code, const char* line);

}  // namespace nq::pending

#endif  // NQ_LINK_ROUTER_PENDING_H
