// Drag teaching on the simulated controller: while teaching is on, every hand-
// guided position of the arm is recorded; the replay runs the arm through the
// recorded path as one move ("re_trajectory") with a finish notice at its end,
// and the return to the start moves the arm to the path's first position;
// both are refused while the arm refuses motion (a stop).
#ifndef NQ_TESTING_SIM_DRAG_TEACH_H
#define NQ_TESTING_SIM_DRAG_TEACH_H

#include <memory>

#include "sim_arm.h"
#include "sim_controller.h"

namespace nq::sim {

void install_drag_teach(SimController& sim, const std::shared_ptr<ArmMotion>& arm);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_DRAG_TEACH_H
