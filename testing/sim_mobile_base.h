// The mobile base of the simulated controller: it accepts every drive,
// navigation, charge and station command and reports its state, with the
// station number and charge state as last set.
#ifndef NQ_TESTING_SIM_MOBILE_BASE_H
#define NQ_TESTING_SIM_MOBILE_BASE_H

#include "sim_controller.h"

namespace nq::sim {

void install_mobile_base(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_MOBILE_BASE_H
