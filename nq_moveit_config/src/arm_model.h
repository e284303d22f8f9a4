// The arm a MoveIt configuration is written for: the library's description of
// one model, sensor and prefix, parsed, and the joint rates of its tables.
#ifndef NQ_MOVEIT_CONFIG_ARM_MODEL_H
#define NQ_MOVEIT_CONFIG_ARM_MODEL_H

#include <optional>
#include <string>
#include <vector>

#include <urdf_model/model.h>
#include <urdf_world/types.h>
#include <nq_description/gripper.hpp>

namespace nq_moveit {

struct ArmJoint {
    std::string name;
    double lower, upper;  // rad, as the description states them
    float velocity;       // rad/s, the tables'
    float acceleration;   // rad/s^2, the tables'
};

// The schematic gripper nq_urdf --gripper puts on the flange, when asked for.
struct Gripper {
    nq_description::GripperNames names;  // prefixed
    double travel;                       // m, one finger's: the finger joint's upper limit
};

struct Arm {
    std::string name;  // "nq41_t": the description's robot name
    std::string model, sensor, prefix;
    std::string urdf;  // the library's text, with the gripper's when asked for
    urdf::ModelInterfaceSharedPtr description;
    std::string base_link, tip_link;  // prefixed
    std::vector<ArmJoint> joints;     // every joint of the tables, joint1 first
    std::vector<std::string> chain;   // the movable joints from base_link to tool0
    std::optional<Gripper> gripper;
};

// The arm, with the gripper of that travel (m) when one is given, or nullopt with one
// line saying why in `why`.
std::optional<Arm> load_arm(const std::string& model, const std::string& sensor, const std::string& prefix,
                            std::optional<double> gripper_travel, std::string& why);

}  // namespace nq_moveit

#endif  // NQ_MOVEIT_CONFIG_ARM_MODEL_H
