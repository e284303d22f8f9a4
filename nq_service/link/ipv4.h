// The one reading of an IPv4 address text that every caller's address goes
// through before anything is sent.
#ifndef NQ_LINK_IPV4_H
#define NQ_LINK_IPV4_H

#include <netinet/in.h>

namespace nq {

// Four decimal numbers 0..255 joined by dots and nothing else: no blank, sign or
// end of line, no fewer parts ("127.1") or one number ("2130706433"), and no
// leading zero ("010" reads as 8 to inet_addr, as 10 to a person). True with the
// address in *out (network order) when out is not null; false for anything else.
bool parse_ipv4(const char* text, in_addr* out = nullptr);

}  // namespace nq

#endif  // NQ_LINK_IPV4_H
