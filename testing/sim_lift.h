// The lift and the extension joint of the simulated controller. Each axis moves
// over time toward its target at a rate of 100 units per second per unit of
// the command's "speed" (at least 100 ms a move), reports "mode" 1 while it
// moves, and sends its finish notice (device 3 for the lift, 4 for the
// extension joint) when it arrives. The extension joint's speed command runs it
// toward its limit in the speed's direction; speed 0 stops it at once. The
// arm pushes the lift's state ("lift_state") when its push is asked for it:
// its height, its "pos" (its encoder's finer reading: the height in
// thousandths plus the reading's fine offset), and the reading's current,
// error and enable flags; "get_lift_state" reports the same current and error.
// Until a test sets another reading: fine 0, current 0, no error, enabled.
#ifndef NQ_TESTING_SIM_LIFT_H
#define NQ_TESTING_SIM_LIFT_H

#include <memory>

#include "sim_controller.h"

namespace nq::sim {

// The lift as the push reports it; thread-safe.
class SimLift {
public:
    // What the lift's drive reports beside its height.
    struct Reading {
        // Thousandths of the height's unit the encoder reads past the whole
        // height: a lift settles a little off the height it was sent to.
        int fine = 0;
        int current = 0;
        int err_flag = 0;
        int en_flag = 1;
    };
    struct State {
        int height = 0;
        long long pos = 0;  // thousandths of the height's unit
        int current = 0;
        int err_flag = 0;
        int en_flag = 1;
    };
    struct Core;
    explicit SimLift(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    State state() const;  // where it is now, moving or not
    void set_reading(const Reading& reading);

private:
    std::shared_ptr<Core> core_;
};

std::shared_ptr<SimLift> install_lift(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_LIFT_H
