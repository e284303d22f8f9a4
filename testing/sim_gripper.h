// The simulated gripper of the default profile. Its position (0 closed to 1000
// open, within the travel range set by "set_gripper_route") moves toward each
// target at speed x 10 units per second. A move asked for with "block": true
// ends with the finish notice of device 1 when the gripper arrives; "block" 0 or
// absent moves it without a notice. A move while another runs is refused.
// "get_gripper_state" reports where the gripper is now ("actpos") and its
// "mode": 0 standing, 1 moving, 2 stopped on an object it holds.
//
// An object of width W between the fingers (place_object): a pick, a pick-on
// or a position move that starts at W or wider and closes below W ends at W,
// in the time the way to W takes, and holds it, reporting mode 2 and as
// "current_force" the force the pick asked for, or kSimGripperHoldForce after a
// position move; a finish notice it was asked for says it succeeded. A move
// that opens, or that starts narrower than W, is not hindered. Placing an
// object changes no move under way; removing one the gripper closes on or
// holds lets it close on toward the target it was given. Without an object
// the gripper moves as before (a pick then reports its force once closed).
#ifndef NQ_TESTING_SIM_GRIPPER_H
#define NQ_TESTING_SIM_GRIPPER_H

#include <memory>

#include "sim_controller.h"

namespace nq::sim {

inline constexpr int kSimGripperTravel = 1000;    // gripper units, fully open
inline constexpr int kSimGripperHoldForce = 300;  // "current_force" holding an object after a position move
inline constexpr int kSimGripperHolding = 2;      // "mode" while holding an object

// The gripper as a test (or the program) sees it; thread-safe.
class SimGripper {
public:
    struct Core;
    explicit SimGripper(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    // An object width W in 1..kSimGripperTravel between the fingers; throws
    // std::invalid_argument for another width.
    void place_object(int width);
    void remove_object();
    int object() const;  // its width; 0 when there is none
    // Where the fingers are now, as "actpos" reports it.
    int position() const;
    // Whether the gripper stands on the object (mode 2).
    bool holding() const;

private:
    std::shared_ptr<Core> core_;
};

std::shared_ptr<SimGripper> install_gripper(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_GRIPPER_H
