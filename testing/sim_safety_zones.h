// The zone store of the simulated controller: the current electronic fence,
// named fences (added, updated, deleted, read by name and listed), the virtual
// wall, the two switches, tool envelopes by tool name and self-collision
// detection. Every query reads back what was set, members as they were sent.
// Adding a name that exists, or updating, deleting or reading one that does
// not, is refused; a tool without an envelope has an empty list.
#ifndef NQ_TESTING_SIM_SAFETY_ZONES_H
#define NQ_TESTING_SIM_SAFETY_ZONES_H

#include "sim_controller.h"

namespace nq::sim {

void install_safety_zones(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_SAFETY_ZONES_H
