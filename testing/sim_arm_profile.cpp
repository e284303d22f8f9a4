/*
 * Builds a complete simulated controller from one profile: it installs command answers and
 * peripherals on sim, collects the arm's settings and device objects in arm, and then constructs
 * the SimArm from them. Drag teaching and the default answers come last because they take the
 * motion object that only the finished SimArm provides.
 */
#include "sim_arm_profile.h"

#include "sim_answers.h"
#include "sim_drag_teach.h"
#include "sim_force.h"
#include "sim_gripper.h"
#include "sim_hand.h"
#include "sim_io.h"
#include "sim_lift.h"
#include "sim_mobile_base.h"
#include "sim_modbus.h"
#include "sim_network.h"
#include "sim_programs.h"
#include "sim_safety_zones.h"
#include "sim_waypoints.h"

namespace nq::sim {

std::unique_ptr<SimArm> install_default_arm(SimController& sim, const StartupProfile& profile, SimArmConfig arm) {
    install_startup_profile(sim, profile);
    install_io(sim);
    install_network(sim);
    install_modbus(sim);
    install_driver_command_answers(sim, profile);
    install_program_store(sim);
    install_waypoint_store(sim, profile.joints);
    // Values the caller put in the fields assigned from here on are replaced; the other fields of
    // arm pass through unchanged.
    arm.joints = profile.joints;
    arm.model = model_of_joints(profile.joints);
    arm.push_cycle = profile.push_cycle;
    arm.push_enable = profile.push_enable;
    arm.push_port = profile.push_port;
    arm.push_ip = profile.push_ip;
    arm.gripper = install_gripper(sim);
    arm.hand = install_hand(sim);
    arm.lift = install_lift(sim);
    install_mobile_base(sim);
    install_safety_zones(sim);
    arm.force_sensor = std::make_shared<SimForceSensor>();
    arm.force_position = install_force(sim, profile.joints, arm.force_sensor);
    auto simulated = std::make_unique<SimArm>(sim, arm);
    install_drag_teach(sim, simulated->motion());
    install_default_answers(sim, simulated->motion(), profile);
    return simulated;
}

}  // namespace nq::sim
