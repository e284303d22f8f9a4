// The arm beyond its joints' position and velocity: which of the description's state interfaces
// is fed from what (the push, the component's polls), and what each command interface drives.
// One table decides it for every block of the <ros2_control> description: each joint's current,
// temperature, voltage, enable flag and error code; the force-torque sensor; the controller's and
// the tool's I/O; the arm's status word and error codes; the gripper's finger joint; the
// dexterous hand's and the lift's pushed state.
#ifndef NQ_HARDWARE_ARM_INTERFACES_HPP
#define NQ_HARDWARE_ARM_INTERFACES_HPP

#include <cstdint>
#include <string>
#include <vector>

#include <hardware_interface/hardware_info.hpp>

namespace nq_hardware {

// The polled values, in one row of doubles.
namespace polled {
inline constexpr int kDigitalInputs = 4;
inline constexpr int kAnalogInputs = 4;
inline constexpr int kDigitalOutputs = 4;
inline constexpr int kAnalogOutputs = 3;
inline constexpr int kToolChannels = 2;
enum Index : int {
    kDigitalInput = 0,
    kAnalogInput = kDigitalInput + kDigitalInputs,
    kDigitalOutput = kAnalogInput + kAnalogInputs,
    kAnalogOutput = kDigitalOutput + kDigitalOutputs,
    kIoStatus = kAnalogOutput + kAnalogOutputs,
    kToolIo,
    kToolMode = kToolIo + kToolChannels,
    kToolStatus = kToolMode + kToolChannels,
    kGripperPosition,  // m of one finger's travel
    kGripperVelocity,  // m/s
    kGripperEffort,    // the gripper's current_force
    kGripperStatus,
    kRequestAnswered,  // the id of the last request done
    kRequestResult,    // its status
    kToolFrame,        // the tool frame's name in two values
    kCount = kToolFrame + 2,
};
// What a poll round reads, each with its own age; kRequests: the requests' answers and the tool
// frame, read once per connection and after each change.
enum Group : int { kIo = 0, kToolGroup, kGripper, kRequests, kGroups };
}  // namespace polled

enum class Feed : uint8_t {
    kPushed,   // PushedState::extra[index]
    kPolled,   // the poll row[index]
    kAge,      // seconds since group index was last polled; -1 before that
    kStopped,  // 1 while the arm reports a stop (an error code or a disabled joint)
};

enum class Drive : uint8_t {
    kDigitalOutput,
    kAnalogOutput,
    kToolDigitalOutput,
    kClearErrors,
    kGripperPosition,
    kRequestId,  // a new value asks for the request the kind and values describe
    kRequestKind,
    kRequestValue,  // index: the value's number from 1
};

struct StateSlot {
    std::string component, interface;
    Feed feed;
    int index;
};

struct CommandSlot {
    std::string component, interface;
    Drive drive;
    int index;  // the channel (from 1) of an output
};

struct ArmInterfaces {
    std::vector<StateSlot> states;
    std::vector<CommandSlot> commands;
    std::string gripper_joint;  // empty: the description has no gripper
    double gripper_travel = 0;  // m: the position command's max, the gripper's range end
    bool polls[polled::kGroups] = {};
    bool hand = false;  // the description has the hand's block: the push must carry its state
    bool lift = false;  // likewise the lift's
};

// Whether the joint is the gripper's finger rather than one of the arm's.
bool is_gripper_joint(const hardware_interface::ComponentInfo& joint);
// Whether the joint's state interface is fed by the table rather than being its position or velocity.
bool is_joint_extra(const std::string& interface);

// Reads every entry of the description beyond the arm joints' position command and their position
// and velocity states; "" or the one line that refuses the description.
std::string read_interfaces(const hardware_interface::HardwareInfo& info, ArmInterfaces* out);

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_ARM_INTERFACES_HPP
