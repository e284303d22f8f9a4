// The parameters a MoveGroupInterface program needs, taken from the running move_group, so that it needs
// none of its own: the description, its semantics, the kinematics and the joint limits.
#ifndef NQ_EXAMPLES_MOVE_GROUP_PARAMETERS_HPP
#define NQ_EXAMPLES_MOVE_GROUP_PARAMETERS_HPP

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <rclcpp/rclcpp.hpp>

// Set on node as MoveGroupInterface reads them; false when move_group gave none (it is not running).
inline bool copy_move_group_parameters(const rclcpp::Node::SharedPtr& node) {
    auto move_group = std::make_shared<rclcpp::SyncParametersClient>(node, "move_group");
    if (!move_group->wait_for_service(std::chrono::seconds(30))) return false;
    const auto listed = move_group->list_parameters({"robot_description", "robot_description_semantic",
                                                     "robot_description_kinematics", "robot_description_planning"},
                                                    10);
    // Only those that hold a value: Jazzy's move_group declares every joint's limits, also the ones it was given
    // none of, and a request naming one of those gets no value at all.
    const auto types = move_group->get_parameter_types(listed.names);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listed.names.size() && i < types.size(); ++i)
        if (types[i] != rclcpp::ParameterType::PARAMETER_NOT_SET) names.push_back(listed.names[i]);
    const auto values = move_group->get_parameters(names);
    for (const auto& parameter : values) node->set_parameter(parameter);
    return !values.empty();
}

#endif
