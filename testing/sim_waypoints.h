// The simulated controller's store of global waypoints: "add_global_waypoint"
// (refused when the name exists), "update_global_waypoint" and
// "delete_global_waypoint" (refused when it does not), "given_global_waypoint"
// ("given_state" false for an unknown name) and "get_global_waypoints_list"
// (pages from "page_num" 1 of "page_size" entries, default 10, names matching
// "vague_search"). Waypoints keep the wire values they were sent with; joint
// arrays of the profile's joint count, poses of six values.
#ifndef NQ_TESTING_SIM_WAYPOINTS_H
#define NQ_TESTING_SIM_WAYPOINTS_H

#include <memory>
#include <string>
#include <vector>

#include "sim_controller.h"

namespace nq::sim {

class WaypointStore {
public:
    virtual ~WaypointStore() = default;
    // Names of the stored waypoints, in insertion order.
    virtual std::vector<std::string> names() const = 0;
};

std::shared_ptr<WaypointStore> install_waypoint_store(SimController& sim, int joints);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_WAYPOINTS_H
