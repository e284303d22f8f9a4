/*
 * Turns a parsed robot description into a flat list of slots, each tying a declared interface to
 * the value that feeds it or the action it drives. read_interfaces walks joints, then sensors,
 * then gpios, picks each component's block from the end of its name, and hands it to read_block,
 * which looks the interfaces up in two constant tables. The same tables supply the names listed in
 * a refusal, so a new row changes both what is accepted and what the message offers. An empty
 * string means success throughout, and the first refusal ends the walk with the output partly
 * filled.
 */
#include "arm_interfaces.hpp"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include <hardware_interface/types/hardware_interface_type_values.hpp>

#include "hardware_parameters.hpp"
#include "nq_hardware/arm_request.hpp"
#include "push_receiver.hpp"

namespace nq_hardware {

namespace {

// The kinds of block, told apart by the end of their names (after the arm's prefix).
enum class Block : uint8_t {
    // Arm joints are recognised by elimination: a joint without the gripper's suffix is taken as
    // one, so this kind has no suffix entry below.
    kArmJoint,
    kGripperJoint,
    kSensor,
    kControllerIo,
    kToolIo,
    kArmStatus,
    kArmRequest,
    kHand,
    kLift
};

// Pairs a block with the name ending that selects it. Whatever stands before the ending is
// accepted as the prefix.
struct Named {
    Block block;
    const char* suffix;
};
// An array even with one entry, so that named() and suffixes() work on it as they do on the gpios.
constexpr Named kSensors[] = {{Block::kSensor, "ft_sensor"}};
// The first matching suffix wins, so no entry may be the ending of another one placed after it. As
// they stand none overlap: "controller_io" does not end with "tool_io".
constexpr Named kGpios[] = {
    {Block::kControllerIo, "controller_io"}, {Block::kToolIo, "tool_io"}, {Block::kArmStatus, "arm_status"},
    {Block::kArmRequest, "arm_request"},     {Block::kHand, "hand"},      {Block::kLift, "lift"}};
constexpr const char* kGripperSuffix = "gripper_finger_joint";

// A state interface: `name` alone (count 0), or name_1 .. name_<count>, fed from index base (plus
// the channel's offset, and the joint's for a per-joint value).
struct StateRow {
    Block block;
    const char* name;
    int count;
    // Decides what base counts in: PushedState::extra for kPushed, the poll row for kPolled, and a
    // polled::Group number for kAge.
    Feed feed;
    int base;
    // Set when the source holds one value per arm joint in consecutive places, so the joint's
    // number is added to base.
    bool per_joint;
};

using namespace pushed;
using namespace polled;

// A name is unique only within its block ("status" and "age" occur in several), so a lookup has to
// match the block as well. Numbered rows rely on their channels lying side by side from base.
constexpr StateRow kStates[] = {
    {Block::kArmJoint, "current", 0, Feed::kPushed, kCurrent, true},
    {Block::kArmJoint, "temperature", 0, Feed::kPushed, kTemperature, true},
    {Block::kArmJoint, "voltage", 0, Feed::kPushed, kVoltage, true},
    {Block::kArmJoint, "enabled", 0, Feed::kPushed, kEnabled, true},
    {Block::kArmJoint, "error_code", 0, Feed::kPushed, kJointError, true},
    {Block::kSensor, "force.x", 0, Feed::kPushed, kForce + 0, false},
    {Block::kSensor, "force.y", 0, Feed::kPushed, kForce + 1, false},
    {Block::kSensor, "force.z", 0, Feed::kPushed, kForce + 2, false},
    {Block::kSensor, "torque.x", 0, Feed::kPushed, kForce + 3, false},
    {Block::kSensor, "torque.y", 0, Feed::kPushed, kForce + 4, false},
    {Block::kSensor, "torque.z", 0, Feed::kPushed, kForce + 5, false},
    {Block::kArmStatus, "status", 0, Feed::kPushed, kStatus, false},
    {Block::kArmStatus, "error_count", 0, Feed::kPushed, kErrorCount, false},
    {Block::kArmStatus, "error", kErrorsShown, Feed::kPushed, kErrors, false},
    {Block::kArmStatus, "stopped", 0, Feed::kStopped, 0, false},
    {Block::kControllerIo, "digital_input", kDigitalInputs, Feed::kPolled, kDigitalInput, false},
    {Block::kControllerIo, "analog_input", kAnalogInputs, Feed::kPolled, kAnalogInput, false},
    {Block::kControllerIo, "digital_output", kDigitalOutputs, Feed::kPolled, kDigitalOutput, false},
    {Block::kControllerIo, "analog_output", kAnalogOutputs, Feed::kPolled, kAnalogOutput, false},
    {Block::kControllerIo, "age", 0, Feed::kAge, kIo, false},
    {Block::kControllerIo, "status", 0, Feed::kPolled, kIoStatus, false},
    {Block::kToolIo, "io", kToolChannels, Feed::kPolled, kToolIo, false},
    {Block::kToolIo, "mode", kToolChannels, Feed::kPolled, kToolMode, false},
    {Block::kToolIo, "age", 0, Feed::kAge, kToolGroup, false},
    {Block::kToolIo, "status", 0, Feed::kPolled, kToolStatus, false},
    {Block::kGripperJoint, hardware_interface::HW_IF_POSITION, 0, Feed::kPolled, kGripperPosition, false},
    {Block::kGripperJoint, hardware_interface::HW_IF_VELOCITY, 0, Feed::kPolled, kGripperVelocity, false},
    {Block::kGripperJoint, hardware_interface::HW_IF_EFFORT, 0, Feed::kPolled, kGripperEffort, false},
    {Block::kGripperJoint, "age", 0, Feed::kAge, kGripper, false},
    {Block::kGripperJoint, "status", 0, Feed::kPolled, kGripperStatus, false},
    {Block::kArmRequest, "answered", 0, Feed::kPolled, kRequestAnswered, false},
    {Block::kArmRequest, "result", 0, Feed::kPolled, kRequestResult, false},
    {Block::kArmRequest, "tool_frame", 2, Feed::kPolled, kToolFrame, false},
    {Block::kHand, "position", kFingers, Feed::kPushed, kHandPosition, false},
    {Block::kHand, "angle", kFingers, Feed::kPushed, kHandAngle, false},
    {Block::kHand, "force", kFingers, Feed::kPushed, kHandForce, false},
    {Block::kHand, "state", kFingers, Feed::kPushed, kHandState, false},
    {Block::kHand, "error", 0, Feed::kPushed, kHandError, false},
    {Block::kLift, "height", 0, Feed::kPushed, kLiftHeight, false},
    {Block::kLift, "position", 0, Feed::kPushed, kLiftPosition, false},
    {Block::kLift, "current", 0, Feed::kPushed, kLiftCurrent, false},
    {Block::kLift, "error", 0, Feed::kPushed, kLiftError, false},
    {Block::kLift, "enabled", 0, Feed::kPushed, kLiftEnabled, false},
};

struct CommandRow {
    Block block;
    const char* name;
    int count;
    Drive drive;
};

// Outputs may appear here and in the state table under the same name: the command sets the
// channel, the state reports the polled value. Blocks without a row here accept no command
// interface.
constexpr CommandRow kCommands[] = {
    {Block::kControllerIo, "digital_output", kDigitalOutputs, Drive::kDigitalOutput},
    {Block::kControllerIo, "analog_output", kAnalogOutputs, Drive::kAnalogOutput},
    {Block::kToolIo, "digital_output", kToolChannels, Drive::kToolDigitalOutput},
    {Block::kArmStatus, "clear_errors", 0, Drive::kClearErrors},
    {Block::kGripperJoint, hardware_interface::HW_IF_POSITION, 0, Drive::kGripperPosition},
    {Block::kArmRequest, "id", 0, Drive::kRequestId},
    {Block::kArmRequest, "kind", 0, Drive::kRequestKind},
    {Block::kArmRequest, "value", kRequestValues, Drive::kRequestValue},
};

// The poll group a block's values come from, or kGroups for none.
polled::Group group_of(Block block) {
    // kGroups doubles as "none" because it is one past the last real group; callers must test for
    // it before indexing polls. Blocks fed by the push end up in the default.
    switch (block) {
        case Block::kControllerIo: return kIo;
        case Block::kToolIo: return kToolGroup;
        case Block::kGripperJoint: return kGripper;
        case Block::kArmRequest: return kRequests;
        default: return kGroups;
    }
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The channel of name when it is row_name_<1..count>, 1 for a plain row whose name it is, else 0.
template <class Row>
int channel_of(const Row& row, std::string_view name) {
    const std::string_view base = row.name;
    if (row.count == 0) return name == base ? 1 : 0;
    // The shortest valid name is the base, an underscore and one digit, hence the 2. This length
    // test also keeps the index of the underscore within the name.
    if (name.size() < base.size() + 2 || name.substr(0, base.size()) != base || name[base.size()] != '_') return 0;
    const std::string_view digits = name.substr(base.size() + 1);
    // Channels are a single digit, so a row can offer at most 9; "digital_output_10" and
    // "digital_output_0" both give 0.
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') return 0;
    const int k = digits[0] - '0';
    // With a count of 4, "digital_output_4" gives 4 and "digital_output_5" gives 0, which the
    // caller treats as unknown.
    return k <= row.count ? k : 0;
}

// Builds the list for a refusal from the tables. For the controller's I/O commands it reads
// "digital_output_1..4, analog_output_1..3"; a block without rows gives "none".
std::string names_of(Block block, bool states) {
    std::string names;
    auto add = [&](const auto& row) {
        if (row.block != block) return;
        names += std::string(names.empty() ? "" : ", ") + row.name + (row.count ? "_1.." + decimal(row.count) : "");
    };
    if (states) {
        for (const auto& row : kStates) add(row);
    } else {
        for (const auto& row : kCommands) add(row);
    }
    return names.empty() ? "none" : names;
}

// Adds the slots of one block; "" or the refusal.
std::string read_block(const hardware_interface::ComponentInfo& c, Block block, int joint, ArmInterfaces* out) {
    // Slots are appended in the description's order, not the table's, and hold their own copies of
    // the names.
    const polled::Group group = group_of(block);
    for (const auto& s : c.state_interfaces) {
        // The arm joints' position and velocity are the joints' own.
        if (block == Block::kArmJoint && !is_joint_extra(s.name)) continue;
        bool found = false;
        for (const auto& row : kStates) {
            const int k = row.block == block ? channel_of(row, s.name) : 0;
            if (k == 0) continue;
            // Channels count from 1 but sources from 0, hence k - 1. For example "analog_input_3"
            // has base 4 and gets index 6, while "temperature" on the third arm joint gets
            // kTemperature + 2.
            out->states.push_back({c.name, s.name, row.feed, row.base + (k - 1) + (row.per_joint ? joint : 0)});
            found = true;
            break;
        }
        if (!found)
            return c.name + " has the state interface " + s.name + ": it gives " + names_of(block, true) +
                   (block == Block::kArmJoint ? " beside position and velocity" : "");
        // A group is polled only if the description declares at least one interface that belongs
        // to it.
        if (group != kGroups) out->polls[group] = true;
    }
    // An arm joint's command interfaces are not examined here, and no command row exists for that
    // block.
    if (block == Block::kArmJoint) return "";
    for (const auto& cmd : c.command_interfaces) {
        bool found = false;
        for (const auto& row : kCommands) {
            const int k = row.block == block ? channel_of(row, cmd.name) : 0;
            if (k == 0) continue;
            // Unlike a state's index, this stays the channel from 1; a plain command such as
            // "clear_errors" gets 1.
            out->commands.push_back({c.name, cmd.name, row.drive, k});
            found = true;
            break;
        }
        if (!found) return c.name + " has the command interface " + cmd.name + ": it takes " + names_of(block, false);
        // A command alone is enough to have its group polled, even when the block declares no
        // state.
        if (group != kGroups) out->polls[group] = true;
    }
    return "";
}

// The gripper's travel from its position command's max; "" or the refusal.
std::string read_gripper(const hardware_interface::ComponentInfo& joint, ArmInterfaces* out) {
    const std::string what = "the gripper joint " + joint.name;
    // The size is tested first, so element 0 exists when its name is read.
    if (joint.command_interfaces.size() != 1 || joint.command_interfaces[0].name != hardware_interface::HW_IF_POSITION)
        return what + " takes exactly one command interface, position";
    const std::string& max = joint.command_interfaces[0].max;
    char* end = nullptr;
    const double travel = std::strtod(max.c_str(), &end);
    // The whole text must be a number: "0.05" passes, "0.05m" stops at the m and is refused. The
    // upper bound of 1 m rejects a travel written in millimetres, such as "40".
    if (max.empty() || *end != '\0' || !std::isfinite(travel) || !(travel > 0) || travel > 1)
        return what + " position command has max=\"" + max + "\": it must be the finger's travel in m, above 0";
    // A non-empty name here is also how read_interfaces notices a second gripper joint.
    out->gripper_joint = joint.name;
    out->gripper_travel = travel;
    return "";
}

// Returns a pointer into the constant table, or nullptr when no ending matches; callers turn that
// into a refusal.
template <std::size_t N>
const Named* named(const std::string& name, const Named (&kinds)[N]) {
    for (const Named& k : kinds)
        if (ends_with(name, k.suffix)) return &k;
    return nullptr;
}

// Lists the accepted endings for that refusal, each written as "<prefix>" plus the suffix.
template <std::size_t N>
std::string suffixes(const Named (&kinds)[N]) {
    std::string s;
    for (const Named& k : kinds) s += std::string(s.empty() ? "" : ", ") + "<prefix>" + k.suffix;
    return s;
}

}  // namespace

bool is_gripper_joint(const hardware_interface::ComponentInfo& joint) { return ends_with(joint.name, kGripperSuffix); }

// True for unknown names too, so "effort" on an arm joint goes on to the table, finds no row and
// is refused instead of being skipped.
bool is_joint_extra(const std::string& interface) {
    return interface != hardware_interface::HW_IF_POSITION && interface != hardware_interface::HW_IF_VELOCITY;
}

std::string read_interfaces(const hardware_interface::HardwareInfo& info, ArmInterfaces* out) {
    *out = ArmInterfaces{};
    // Counts arm joints only, in the description's order, which must therefore be the order of the
    // pushed values. A gripper joint listed between the second and third arm joints leaves the
    // third at number 2.
    int joint = 0;
    for (const auto& j : info.joints) {
        if (is_gripper_joint(j)) {
            // Must come before read_gripper, which would overwrite the first gripper's name and
            // travel.
            if (!out->gripper_joint.empty()) return "the description has two gripper joints: the arm has one gripper";
            if (std::string refusal = read_gripper(j, out); !refusal.empty()) return refusal;
            if (std::string refusal = read_block(j, Block::kGripperJoint, 0, out); !refusal.empty()) return refusal;
            continue;
        }
        // The number advances for every arm joint, including one that declares no extra interface,
        // so later joints keep their place.
        if (std::string refusal = read_block(j, Block::kArmJoint, joint++, out); !refusal.empty()) return refusal;
    }
    for (const auto& s : info.sensors) {
        const Named* kind = named(s.name, kSensors);
        if (!kind) return "sensor " + s.name + " is not one of the arm's: its sensor is " + suffixes(kSensors);
        if (std::string refusal = read_block(s, kind->block, 0, out); !refusal.empty()) return refusal;
    }
    for (const auto& g : info.gpios) {
        const Named* kind = named(g.name, kGpios);
        if (!kind) return "gpio " + g.name + " is not one of the arm's: they are " + suffixes(kGpios);
        if (std::string refusal = read_block(g, kind->block, 0, out); !refusal.empty()) return refusal;
        // Set by the block's presence alone, even if it declares no interfaces, and kept through
        // the gpios that follow.
        out->hand = out->hand || kind->block == Block::kHand;
        out->lift = out->lift || kind->block == Block::kLift;
    }
    return "";
}

}  // namespace nq_hardware
