// Simulated network settings: what is set reads back (wired address, the
// high-speed port, the Wi-Fi access point or station), the factory defaults
// come back with "set_net_default", and both RS485 ports report their mode.
// The serial and wireless settings get no answer, as on the controller.
#ifndef NQ_TESTING_SIM_NETWORK_H
#define NQ_TESTING_SIM_NETWORK_H

#include "sim_controller.h"

namespace nq::sim {

void install_network(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_NETWORK_H
