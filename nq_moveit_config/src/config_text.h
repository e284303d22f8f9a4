// The texts of a MoveIt configuration: the semantic description and the YAML
// files move_group reads, each from the arm alone.
#ifndef NQ_MOVEIT_CONFIG_CONFIG_TEXT_H
#define NQ_MOVEIT_CONFIG_CONFIG_TEXT_H

#include <string>
#include <utility>
#include <vector>

#include "arm_model.h"

namespace nq_moveit {

// The groups' names in every file: the arm's chain, and the gripper (its end effector too).
inline constexpr const char* kGroup = "arm";
inline constexpr const char* kGripperGroup = "gripper";

struct Posture {
    std::string name;
    std::vector<double> joints;  // rad, one per joint of the chain
};

// Two links whose collisions MoveIt never checks, and why ("Adjacent", "Default").
struct LinkPair {
    std::string first, second, reason;
};

enum class Via { control, driver };

// The MoveIt line a configuration is written for: its planning pipeline's keys differ.
enum class Distro { humble, jazzy };

std::string srdf_text(const Arm& arm, const std::vector<Posture>& postures, const std::vector<LinkPair>& disabled);
std::string kinematics_yaml(const Arm& arm);
std::string joint_limits_yaml(const Arm& arm);
std::string ompl_planning_yaml(const Arm& arm, Distro distro);
// The controller of the gripper's finger joint under ros2_control: Humble's
// gripper_action_controller (GripperCommand), Jazzy's parallel_gripper_action_controller
// (ParallelGripperCommand). nq_control.launch.py names it as the arm's trajectory
// controller: with the arm's prefix only when the description holds several arms, and a
// configuration is for one. nq_driver has none.
inline constexpr const char* kGripperController = "gripper_controller";
std::string moveit_controllers_yaml(const Arm& arm, Via via, Distro distro);

// MoveIt Servo for the arm group under ros2_control: the Servo node's parameters (each
// distribution's names) with its own joint speed limits, and the controller it streams joint
// positions to, named as the gripper's controller is.
inline constexpr const char* kServoController = "servo_controller";
// s: Servo's cycle. Servo steps from the measured position, so a cycle shorter than the round trip
// of a set-point to the arm and back in /joint_states (10 to 20 ms, longer on a busy machine) loses
// steps and slows the arm (as does Servo's own computing, which falls in that round trip); each step
// reaches the arm within one 5 ms stream cycle.
inline constexpr double kServoPeriod = 0.05;
std::string servo_yaml(const Arm& arm, Distro distro);
std::string servo_controller_yaml(const Arm& arm);

}  // namespace nq_moveit

#endif  // NQ_MOVEIT_CONFIG_CONFIG_TEXT_H
