#include "sim_arm_profile.h"

#include "sim_programs.h"
#include "sim_waypoints.h"

namespace nq::sim {

std::unique_ptr<SimArm> install_default_arm(SimController& sim, const StartupProfile& profile, SimArmConfig arm) {
    install_startup_profile(sim, profile);
    install_program_store(sim);
    install_waypoint_store(sim, profile.joints);
    arm.joints = profile.joints;
    arm.push_cycle = profile.push_cycle;
    arm.push_enable = profile.push_enable;
    arm.push_port = profile.push_port;
    arm.push_ip = profile.push_ip;
    return std::make_unique<SimArm>(sim, arm);
}

}  // namespace nq::sim
