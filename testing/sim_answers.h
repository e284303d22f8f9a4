// The simulated controller's answers to the commands no simulated device
// models in depth: arm and joint queries, settings, frames, system commands,
// waypoint lists and the state lines of the streams. One row per request word
// gives the reply's kind (an acceptance, a refusal, a report of the simulated
// state, a move of the arm); settings keep what they were sent and the
// matching queries report it, and a per-joint setting for a joint the arm
// lacks is refused, as is any request with a number the arm cannot hold
// (read through Numbers, sim_json_reply.h). The joints' enable flags and
// error codes and the system errors are the arm's (ArmMotion::faults()):
// "set_joint_en_state", "set_joint_clear_err" and "clear_system_err" act on
// them, and a refused step (the arm stopped) answers "step_state" false.
// Installed as default answers (on_default), so a test's
// own script for a word always wins; the words the start-up profile answers
// (the start-up queries, the frame and collision commands of the driver) are
// taken over from it, starting from the profile's values.
#ifndef NQ_TESTING_SIM_ANSWERS_H
#define NQ_TESTING_SIM_ANSWERS_H

#include <memory>

#include "sim_arm.h"
#include "sim_controller.h"
#include "startup_profile.h"

namespace nq::sim {

void install_default_answers(SimController& sim, std::shared_ptr<ArmMotion> arm, const StartupProfile& profile);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_ANSWERS_H
