# Real ROS 2, for the colcon package nq_driver: same target names as the stand-in build.
find_package(rclcpp_action REQUIRED)
set(NQ_ROS2_MESSAGE_PACKAGES
  builtin_interfaces std_msgs geometry_msgs sensor_msgs trajectory_msgs control_msgs rcl_interfaces
  tarvik_nq_ros_interfaces tarvik_protocol)
add_library(nq_ros2_interfaces INTERFACE)
foreach(pkg ${NQ_ROS2_MESSAGE_PACKAGES})
  find_package(${pkg} REQUIRED)
  target_link_libraries(nq_ros2_interfaces INTERFACE ${${pkg}_TARGETS})
endforeach()
add_library(nq_rclcpp INTERFACE)
target_link_libraries(nq_rclcpp INTERFACE rclcpp::rclcpp rclcpp_action::rclcpp_action)
