// Ports for tests that tell a program which port to bind (the push port) or to find closed.
// A port the system picks with bind(0) and lets go can be picked again at once by any other
// process's bind(0) or outgoing socket before the program under test binds it. These come from
// a window below the system's own range, handed out in turn to every test process of this user
// through a shared counter, so no other test and no outgoing socket takes one meanwhile.
#ifndef NQ_TESTING_FREE_PORT_H
#define NQ_TESTING_FREE_PORT_H

#include <cstdint>

namespace nq::sim {

// A UDP port on 127.0.0.1 that nothing holds and no other test is handed.
uint16_t free_udp_port();
// The same for TCP: a port nothing listens on.
uint16_t free_tcp_port();

}  // namespace nq::sim

#endif
