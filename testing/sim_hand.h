// The simulated dexterous hand of the default profile: stored postures 1 to 40
// and action sequences 1 to 10. A posture or sequence asked for with "block":
// true ends with the finish notice of device 2 (a posture after 150 ms, a
// sequence after 300 ms); an unknown number is refused. Finger angles and
// positions (six values each), speed (1 to 1000) and force (1 to 1000) are
// accepted when they are well formed. The fingers take the angles of
// "set_hand_angle" and "hand_follow_angle" and the positions of
// "hand_follow_pos" at once; each presses with kSimHandForce and reports state
// 0, and the hand error 0, until a test sets others. The arm pushes that state
// ("hand") when its push is asked for it.
#ifndef NQ_TESTING_SIM_HAND_H
#define NQ_TESTING_SIM_HAND_H

#include <array>
#include <memory>

#include "sim_controller.h"

namespace nq::sim {

// Each finger's force, in the controller's units.
inline constexpr std::array<int, 6> kSimHandForce = {210, 220, 230, 240, 250, 260};

// The hand as the push reports it; thread-safe.
class SimHand {
public:
    struct State {
        std::array<int, 6> pos{}, angle{}, force = kSimHandForce, state{};
        int err = 0;
    };
    struct Core;
    explicit SimHand(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    State state() const;
    // Each finger's state and the hand's error, pushed from now on.
    void set_status(const std::array<int, 6>& finger_state, int err);

private:
    std::shared_ptr<Core> core_;
};

std::shared_ptr<SimHand> install_hand(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_HAND_H
