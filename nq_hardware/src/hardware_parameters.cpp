/*
 * Turns the robot description's hardware section into a checked Description, or into one line that
 * says what is wrong with it. read_description() goes through the parameter names, the parameter
 * values, the number of joints, each arm joint and finally the interfaces, and the first problem
 * ends it. The parameter table supplies the names, the readers and the wording of the refusals, so
 * a new parameter needs its row there and a field to read it into.
 */
#include "hardware_parameters.hpp"

#include <arpa/inet.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <hardware_interface/types/hardware_interface_type_values.hpp>

#include "arm_interfaces.hpp"

namespace nq_hardware {

namespace {

using hardware_interface::HW_IF_POSITION;
using hardware_interface::HW_IF_VELOCITY;

// inet_pton() takes four decimal numbers and nothing else: host names, shortened forms and the
// empty text are refused.
bool dotted_ipv4(const std::string& text) {
    in_addr addr{};
    return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

// The whole text as an integer from..to, stepping by step from `from`.
bool integer_in(const std::string& text, long from, long to, long step, int* out) {
    // Nine characters at most keep the value below 1,000,000,000, which fits an int.
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end must be the text's own, so "12x" is refused. With from 5 and step 5, 20 passes (15 %
    // 5 is 0) and 22 does not (17 % 5 is 2). *out is written only on success.
    if (errno != 0 || *end != '\0' || value < from || value > to || (value - from) % step != 0) return false;
    *out = static_cast<int>(value);
    return true;
}

bool finite_number(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod() also reads "inf" and "nan" and turns 1e999 into infinity; isfinite() refuses all
    // three. Text after the number, such as a unit, is refused as well.
    if (*end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// One <param> of <hardware>: how it is read into the parameters and what it may be.
struct ParameterRow {
    const char* name;
    bool required;
    // Completes the messages of read_description(), after "give" or "is refused:", so it has to
    // read as a noun phrase.
    const char* allowed;
    // A plain function pointer, so the lambdas in the table cannot capture anything. False means
    // refused.
    bool (*read)(const std::string& text, ArmParameters* arm);
};

// In the address rows the comma expression assigns and then yields true, and it is reached only
// once the text has passed. Both loops of read_description() and known_names() walk this table.
const ParameterRow kParameters[] = {
    {"arm_ip", true, "the controller's dotted IPv4 address",
     [](const std::string& t, ArmParameters* a) { return dotted_ipv4(t) && (a->arm_ip = t, true); }},
    {"tcp_port", false, "an integer from 1 to 65535",
     [](const std::string& t, ArmParameters* a) { return integer_in(t, 1, 65535, 1, &a->tcp_port); }},
    {"udp_ip", false,
     "this computer's dotted IPv4 address, where the controller pushes its state, or empty for the address "
     "this computer reaches the controller from",
     [](const std::string& t, ArmParameters* a) { return (t.empty() || dotted_ipv4(t)) && (a->udp_ip = t, true); }},
    {"udp_port", false, "an integer from 1 to 65535",
     [](const std::string& t, ArmParameters* a) { return integer_in(t, 1, 65535, 1, &a->udp_port); }},
    {"udp_cycle", false, "a multiple of 5 from 5 to 1000 ms",
     [](const std::string& t, ArmParameters* a) {
         return integer_in(t, kPushUnitMs, 1000, kPushUnitMs, &a->udp_cycle_ms);
     }},
    {"connect_timeout", false, "an integer from 0 to 600 s",
     [](const std::string& t, ArmParameters* a) { return integer_in(t, 0, 600, 1, &a->connect_timeout_s); }},
};

std::string known_names() {
    std::string names;
    for (const auto& row : kParameters) names += std::string(names.empty() ? "" : ", ") + row.name;
    return names;
}

// Keeps duplicates, since a repeated interface can be the very reason for the refusal that prints
// this list.
std::string interface_names(const std::vector<hardware_interface::InterfaceInfo>& interfaces) {
    std::string names;
    for (const auto& i : interfaces) names += (names.empty() ? "" : ", ") + i.name;
    return names.empty() ? "none" : names;
}

// The joint's refusal, or "" with its limits in *out.
std::string read_joint(const hardware_interface::ComponentInfo& joint, JointDescription* out) {
    const std::string what = "joint " + joint.name;
    if (joint.command_interfaces.size() != 1 || joint.command_interfaces[0].name != HW_IF_POSITION)
        return what + " has command interfaces " + interface_names(joint.command_interfaces) +
               ": it takes exactly one, position";
    // Its other state interfaces (current, temperature, ...) are the interface table's to check.
    std::multiset<std::string> states;
    for (const auto& s : joint.state_interfaces)
        if (!is_joint_extra(s.name)) states.insert(s.name);
    // A multiset ignores the order but counts repeats: velocity, position passes, while position,
    // velocity, velocity is refused.
    if (states != std::multiset<std::string>{HW_IF_POSITION, HW_IF_VELOCITY})
        return what + " has state interfaces " + interface_names(joint.state_interfaces) +
               ": it gives position and velocity once each";
    const auto& command = joint.command_interfaces[0];
    // Equal limits are refused too, as is an empty one. *out may be partly filled by then, so it
    // is of use only when "" is returned.
    if (!finite_number(command.min, &out->min) || !finite_number(command.max, &out->max) || !(out->min < out->max))
        return what + " position command has min=\"" + command.min + "\" max=\"" + command.max +
               "\": both must be numbers (rad) with min below max";
    // The check above leaves exactly one velocity state, so the speed limit is always set by this
    // loop.
    for (const auto& s : joint.state_interfaces) {
        if (s.name != HW_IF_VELOCITY) continue;
        // Every set-point is checked against how far the joint can go in a cycle.
        if (!finite_number(s.max, &out->velocity) || !(out->velocity > 0))
            return what + " velocity state has max=\"" + s.max +
                   "\": it must be the joint's speed limit (rad/s), above 0";
    }
    out->name = joint.name;
    return "";
}

}  // namespace

// The longest value, -9223372036854775808, takes 20 characters and the terminator, within the 24.
std::string decimal(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

// The caller tells success from refusal by which alternative the variant holds.
std::variant<Description, std::string> read_description(const hardware_interface::HardwareInfo& info) {
    Description d;
    // Done before any value is read: a misspelt optional parameter would otherwise go unnoticed,
    // with the default used in its place.
    for (const auto& [name, value] : info.hardware_parameters) {
        bool known = false;
        for (const auto& row : kParameters) known = known || name == row.name;
        if (!known) return "hardware parameter " + name + " is not known: the parameters are " + known_names();
    }
    for (const auto& row : kParameters) {
        const auto it = info.hardware_parameters.find(row.name);
        if (it == info.hardware_parameters.end()) {
            if (row.required) return std::string("hardware parameter ") + row.name + " is missing: give " + row.allowed;
            // An optional parameter left out keeps the value that ArmParameters starts with.
            continue;
        }
        if (!row.read(it->second, &d.arm))
            return std::string("hardware parameter ") + row.name + "=\"" + it->second + "\" is refused: " + row.allowed;
    }
    std::size_t arm_joints = 0;
    // Gripper joints do not count: eight joints with one gripper joint among them make an arm of
    // 7.
    for (const auto& joint : info.joints) arm_joints += is_gripper_joint(joint) ? 0 : 1;
    if (arm_joints != 6 && arm_joints != 7)
        return "the description has " + decimal(static_cast<long long>(arm_joints)) + " joints: the arm has 6 or 7";
    for (const auto& joint : info.joints) {
        if (is_gripper_joint(joint)) continue;
        JointDescription j;
        const std::string refusal = read_joint(joint, &j);
        if (!refusal.empty()) return refusal;
        // Arm joints keep the description's order, with the gripper joints left out.
        d.joints.push_back(j);
    }
    if (std::string refusal = read_interfaces(info, &d.interfaces); !refusal.empty()) return refusal;
    // Taken from the interfaces just read, so the push carries the hand's and the lift's state
    // only where the description uses them.
    d.arm.push_hand = d.interfaces.hand;
    d.arm.push_lift = d.interfaces.lift;
    return d;
}

}  // namespace nq_hardware
