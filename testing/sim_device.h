// Reply texts shared by the simulated peripheral devices.
#ifndef NQ_TESTING_SIM_DEVICE_H
#define NQ_TESTING_SIM_DEVICE_H

#include <string>

#include "sim_controller.h"
#include "sim_json_reply.h"

namespace nq::sim {

// {"command": word, key: true|false}
std::string verdict(const std::string& word, const char* key, bool ok);

// The finish notice of a device's move.
std::string finish_notice(int device, bool finished);

// Whether "block" is true (the caller waits for the finish notice).
bool waits(const Request& r);

}  // namespace nq::sim

#endif
