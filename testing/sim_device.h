// Reply texts shared by the simulated peripheral devices.
#ifndef NQ_TESTING_SIM_DEVICE_H
#define NQ_TESTING_SIM_DEVICE_H

#include <string>

#include "sim_controller.h"
#include "sim_json_reply.h"

namespace nq::sim {

// The finish notice of a device's move.
std::string finish_notice(int device, bool finished);

// Whether "block" is true (the caller waits for the finish notice).
bool waits(const Request& r);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_DEVICE_H
