// The simulated dexterous hand of the default profile: stored postures 1 to 40
// and action sequences 1 to 10. A posture or sequence asked for with "block":
// true ends with the finish notice of device 2 (a posture after 150 ms, a
// sequence after 300 ms); an unknown number is refused. Finger angles and
// positions (six values each), speed (1 to 1000) and force (1 to 1000) are
// accepted when they are well formed.
#ifndef NQ_TESTING_SIM_HAND_H
#define NQ_TESTING_SIM_HAND_H

#include "sim_controller.h"

namespace nq::sim {

void install_hand(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_HAND_H
