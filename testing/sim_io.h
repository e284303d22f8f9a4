// Simulated controller and tool I/O: four controller channels whose digital
// and analog outputs read back what was set (and drive the inputs of the same
// channel), per-channel modes with the real-time speed setting, the
// controller's and the tool's supply voltage, two tool channels, and the PWM
// setting. Channels are numbered from 1; any other number is refused.
#ifndef NQ_TESTING_SIM_IO_H
#define NQ_TESTING_SIM_IO_H

#include "sim_controller.h"

namespace nq::sim {

void install_io(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_IO_H
