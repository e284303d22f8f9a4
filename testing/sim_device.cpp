/*
 * Builds the trajectory-state notice and reads a request's block flag.
 */
#include "sim_device.h"

namespace nq::sim {

std::string finish_notice(int device, bool finished) {
    return std::string("{\"command\":\"current_trajectory_state\",\"trajectory_state\":") +
           (finished ? "true" : "false") + ",\"device\":" + std::to_string(device) + ",\"trajectory_connect\":0}";
}

// A missing member or a number counts as false.
bool waits(const Request& r) { return cJSON_IsTrue(r.member("block")); }

}  // namespace nq::sim
