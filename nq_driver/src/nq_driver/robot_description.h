// The description (URDF) of the connected arm, published on "robot_description" as
// robot_state_publisher publishes it: reliable and transient-local, so that a subscriber
// that starts later still receives it.
#ifndef NQ_DRIVER_ROBOT_DESCRIPTION_H
#define NQ_DRIVER_ROBOT_DESCRIPTION_H

#include <optional>
#include <string>

#include <std_msgs/msg/string.hpp>

#include <rclcpp/rclcpp.hpp>

// The URDF the library writes for a model and sensor with every name after prefix;
// nothing for a pair it has no description of, or a prefix that is no URDF name part.
std::optional<std::string> describe_arm(int robot_type, int sensor_type, const std::string& prefix);

// Whether prefix may go before the description's link and joint names.
bool valid_tf_prefix(const std::string& prefix);

class DescriptionPublisher {
public:
    // expected_model: "<model>_<sensor>" the controller should name; empty: no check.
    DescriptionPublisher(rclcpp::Node& node, std::string prefix, std::string expected_model);

    // Publishes the description of the model the last connection's controller named, when
    // it is not the one published already.
    void publish_for_connection();

private:
    rclcpp::Logger logger_;
    rclcpp::Publisher<std_msgs::msg::String>::SharedPtr publisher_;
    const std::string prefix_;
    const std::string expected_model_;
    std::string published_model_;  // "" before the first
};

#endif  // NQ_DRIVER_ROBOT_DESCRIPTION_H
