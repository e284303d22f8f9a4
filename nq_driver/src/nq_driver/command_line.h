// The driver's command line. rclcpp takes what stands after --ros-args and leaves the rest
// to the program; the driver takes nothing there but --help, and refuses the rest, as it
// refuses unknown ROS arguments, with one line that says how parameters are given.
#ifndef NQ_DRIVER_COMMAND_LINE_H
#define NQ_DRIVER_COMMAND_LINE_H

#include <optional>

// Answers a command line that ends the run before ROS 2 starts: prints the usage (status
// 0) or the line that refuses an argument (status 2) and returns the exit status.
// Nothing is printed and nothing is returned for a command line to run with.
std::optional<int> answer_own_arguments(int argc, char** argv);

// Starts ROS 2 with the command line; on arguments rclcpp refuses, prints the line and
// returns the exit status (2).
std::optional<int> init_ros(int argc, char** argv);

#endif  // NQ_DRIVER_COMMAND_LINE_H
