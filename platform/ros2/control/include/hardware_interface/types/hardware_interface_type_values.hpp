/*
 * Supplies the text for the interface part of a handle's name: prefix "joint1" with HW_IF_POSITION
 * gives "joint1/position".
 */
#ifndef NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_TYPES_HARDWARE_INTERFACE_TYPE_VALUES_HPP
#define NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_TYPES_HARDWARE_INTERFACE_TYPE_VALUES_HPP

namespace hardware_interface
{
constexpr char HW_IF_POSITION[] = "position";
constexpr char HW_IF_VELOCITY[] = "velocity";
constexpr char HW_IF_ACCELERATION[] = "acceleration";
constexpr char HW_IF_EFFORT[] = "effort";
}  // namespace hardware_interface

#endif  // NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_TYPES_HARDWARE_INTERFACE_TYPE_VALUES_HPP
