// Loads what a configuration is written from: the description the library
// writes for the pair, parsed as MoveIt parses it, and the joints' speed and
// acceleration limits of the library's tables.
#include "arm_model.h"

#include <algorithm>

#include <urdf_parser/urdf_parser.h>

#include "nq_description.h"
#include "nq_kinematics.h"

namespace nq_moveit {
namespace {

// Wider than any type and sensor number the library has: it says which pairs have a description.
constexpr int kTypeScan = 64;
constexpr int kSensorScan = 8;

bool find_pair(const std::string& name, int& type, int& sensor, std::string& known) {
    for (int t = 0; t < kTypeScan; ++t) {
        for (int s = 0; s < kSensorScan; ++s) {
            const char* n = Algo_Robot_Description_Name(t, s);
            if (!n) continue;
            if (name == n) {
                type = t;
                sensor = s;
                return true;
            }
            known += std::string(known.empty() ? "" : " ") + n;
        }
    }
    return false;
}

std::optional<std::string> description_text(int type, int sensor, const std::string& prefix) {
    int length = 0;
    char probe[1];
    // Only "too small" (10) tells the length.
    if (Algo_Robot_Description(type, sensor, prefix.c_str(), nullptr, probe, sizeof probe, &length) != 10)
        return std::nullopt;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (Algo_Robot_Description(type, sensor, prefix.c_str(), nullptr, text.data(), length + 1, &length) != 0)
        return std::nullopt;
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

std::optional<Arm> load_arm(const std::string& model, const std::string& sensor, const std::string& prefix,
                            std::optional<double> gripper_travel, std::string& why) {
    Arm arm;
    arm.model = model;
    arm.sensor = sensor;
    arm.prefix = prefix;
    arm.name = model + "_" + sensor;
    int type = 0, sensor_type = 0;
    std::string known;
    if (!find_pair(arm.name, type, sensor_type, known)) {
        why = "model " + model + " with sensor " + sensor + " has no description; the pairs are: " + known;
        return std::nullopt;
    }
    const auto text = description_text(type, sensor_type, prefix);
    if (!text) {
        why = "the library refused the prefix '" + prefix + "' (letters, digits, '_' and '/', not first)";
        return std::nullopt;
    }
    arm.urdf = *text;
    if (gripper_travel) {
        // nq_urdf --gripper's text, from the same header.
        const auto with = nq_description::with_gripper(arm.urdf, prefix, *gripper_travel);
        if (!with) {
            why = "the description of " + arm.name + " has no </robot> to put the gripper in";
            return std::nullopt;
        }
        arm.urdf = *with;
        arm.gripper = Gripper{nq_description::gripper_names(prefix), *gripper_travel};
    }
    arm.description = urdf::parseURDF(arm.urdf);
    if (!arm.description) {
        why = "the description of " + arm.name + " does not parse";
        return std::nullopt;
    }

    // The chain the group plans for, walked up from the tip.
    arm.base_link = prefix + "base_link";
    arm.tip_link = prefix + "tool0";
    urdf::LinkConstSharedPtr link = arm.description->getLink(arm.tip_link);
    while (link && link->name != arm.base_link && link->parent_joint) {
        if (link->parent_joint->type != urdf::Joint::FIXED)
            arm.chain.insert(arm.chain.begin(), link->parent_joint->name);
        link = arm.description->getLink(link->parent_joint->parent_link_name);
    }
    if (!link || link->name != arm.base_link) {
        why = "the description of " + arm.name + " has no chain " + arm.base_link + " -> " + arm.tip_link;
        return std::nullopt;
    }

    // This program's own process: loading the pair into the process's model disturbs nobody.
    if (libalgo_set_robot_and_sensor_type(type, sensor_type) != 0) {
        why = "the tables refused " + arm.name;
        return std::nullopt;
    }
    const int dof = libalgo_get_rbt_dof();
    float velocity[8] = {}, acceleration[8] = {};
    libalgo_get_joint_vel_maxlim(velocity);
    libalgo_get_joint_acc_maxlim(acceleration);
    // The tables' joint i is the description's joint i + 1.
    for (int i = 0; i < dof && i < 8; ++i) {
        const std::string name = prefix + "joint" + std::to_string(i + 1);
        const urdf::JointConstSharedPtr j = arm.description->getJoint(name);
        if (!j || j->type != urdf::Joint::REVOLUTE || !j->limits) {
            why = "the description of " + arm.name + " has no revolute joint " + name + " with limits";
            return std::nullopt;
        }
        arm.joints.push_back({name, j->limits->lower, j->limits->upper, velocity[i], acceleration[i]});
    }
    return arm;
}

}  // namespace nq_moveit
