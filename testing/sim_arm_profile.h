// The simulated controller's default profile with its arm: the start-up
// queries and the driver's other commands answered by the profile, motion and
// the state push by a SimArm of the profile's joint count and push settings,
// the peripheral devices of the families (testing/sim_<family>.h) and the
// default answers to every other command (testing/sim_answers.h). The arm
// hands out its gripper and six-axis force sensor (SimArm::gripper(),
// SimArm::force_sensor()).
#ifndef NQ_TESTING_SIM_ARM_PROFILE_H
#define NQ_TESTING_SIM_ARM_PROFILE_H

#include <memory>

#include "sim_arm.h"
#include "startup_profile.h"

namespace nq::sim {

// The returned arm must be destroyed before sim.
std::unique_ptr<SimArm> install_default_arm(SimController& sim, const StartupProfile& profile = {},
                                            SimArmConfig arm = {});

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_ARM_PROFILE_H
