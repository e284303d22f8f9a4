// Which ros2_control line this is built against, from its own version header.
#ifndef NQ_HARDWARE_ROS2_CONTROL_LINE_HPP
#define NQ_HARDWARE_ROS2_CONTROL_LINE_HPP

#include <hardware_interface/version.h>

// ros2_control's Jazzy line (from 4.40) hands a component its description in a struct of
// parameters and keeps the interfaces' values in handles of its own, which the component finds
// by name (its pointer-based interfaces are deprecated); Humble's hands the description alone and
// reads the values through the component's pointers.
#if HARDWARE_INTERFACE_VERSION_MAJOR > 4 || \
    (HARDWARE_INTERFACE_VERSION_MAJOR == 4 && HARDWARE_INTERFACE_VERSION_MINOR >= 40)
#include <hardware_interface/types/hardware_component_interface_params.hpp>
#define NQ_HARDWARE_OWNED_HANDLES 1
#endif

#endif  // NQ_HARDWARE_ROS2_CONTROL_LINE_HPP
