// The simulated gripper of the default profile. Its position (0 closed to 1000
// open, within the travel range set by "set_gripper_route") moves toward each
// target at speed x 10 units per second. A move asked for with "block": true
// ends with the finish notice of device 1 when the gripper arrives; "block" 0 or
// absent moves it without a notice. A move while another runs is refused.
// "get_gripper_state" reports where the gripper is now, mode 1 while it moves.
#ifndef NQ_TESTING_SIM_GRIPPER_H
#define NQ_TESTING_SIM_GRIPPER_H

#include "sim_controller.h"

namespace nq::sim {

void install_gripper(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_GRIPPER_H
