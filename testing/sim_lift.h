// The lift and the extension joint of the simulated controller. Each axis moves
// over time toward its target at a rate of 100 units per second per unit of
// the command's "speed" (at least 100 ms a move), reports "mode" 1 while it
// moves, and sends its finish notice (device 3 for the lift, 4 for the
// extension joint) when it arrives. The extension joint's speed command runs it
// toward its limit in the speed's direction; speed 0 stops it at once.
#ifndef NQ_TESTING_SIM_LIFT_H
#define NQ_TESTING_SIM_LIFT_H

#include "sim_controller.h"

namespace nq::sim {

void install_lift(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_LIFT_H
