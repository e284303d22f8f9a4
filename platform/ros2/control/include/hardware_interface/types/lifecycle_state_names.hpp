/*
 * Supplies labels to pair with lifecycle state ids. They are non-empty because State's constructor
 * throws on an empty label; a new SystemInterface starts with UNKNOWN.
 */
#ifndef NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_TYPES_LIFECYCLE_STATE_NAMES_HPP
#define NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_TYPES_LIFECYCLE_STATE_NAMES_HPP

namespace hardware_interface
{
namespace lifecycle_state_names
{
constexpr char UNKNOWN[] = "unknown";
constexpr char UNCONFIGURED[] = "unconfigured";
constexpr char INACTIVE[] = "inactive";
constexpr char ACTIVE[] = "active";
constexpr char FINALIZED[] = "finalized";
}  // namespace lifecycle_state_names
}  // namespace hardware_interface

#endif  // NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_TYPES_LIFECYCLE_STATE_NAMES_HPP
