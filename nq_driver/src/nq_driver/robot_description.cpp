/*
 * Gets an arm's URDF text from the library and publishes it when the connected model changes.
 * describe_arm does the work in two calls, one for the length and one for the text;
 * valid_tf_prefix uses it as a yes-or-no test. DescriptionPublisher compares the model's name with
 * the last one it handled, so it can be called after every connection and does nothing while the
 * model stays the same.
 */
#include "robot_description.h"

#include <atomic>

#include "nq_commands.h"
#include "nq_description.h"
#include "nq_kinematics.h"
#include "nq_status.h"

std::optional<std::string> describe_arm(int robot_type, int sensor_type, const std::string& prefix) {
    int length = 0;
    char none[1];
    // This call offers one byte and is made for the length, so NQ_ERR_REPLY_LENGTH is the expected
    // answer here; other errors mean no description.
    const int sized = Algo_Robot_Description(robot_type, sensor_type, prefix.c_str(), nullptr, none, 1, &length);
    if (sized != NQ_OK && sized != NQ_ERR_REPLY_LENGTH) return std::nullopt;
    // One byte beyond the length leaves room for the terminating null, which the resize below cuts
    // off.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (Algo_Robot_Description(robot_type, sensor_type, prefix.c_str(), nullptr, text.data(),
                               static_cast<int>(text.size()), &length) != NQ_OK)
        return std::nullopt;
    text.resize(static_cast<size_t>(length));
    return text;
}

bool valid_tf_prefix(const std::string& prefix) {
    // The library's own rule for name prefixes, asked of a model it always describes.
    return describe_arm(ROBOT_TYPE_NQ41, SENSOR_TYPE_T, prefix).has_value();
}

DescriptionPublisher::DescriptionPublisher(rclcpp::Node& node, std::string prefix, std::string expected_model)
    : logger_(node.get_logger()),
      publisher_(node.create_publisher<std_msgs::msg::String>("robot_description",
                                                              rclcpp::QoS(1).reliable().transient_local())),
      prefix_(std::move(prefix)),
      expected_model_(std::move(expected_model)) {}

void DescriptionPublisher::publish_for_connection() {
    // Written by the library's start of the connection, before it returned.
    const int type = std::atomic_ref<int>(Curr_Robot_Type).load();
    const int sensor = std::atomic_ref<int>(Curr_Senser_Type).load();
    const char* name = Algo_Robot_Description_Name(type, sensor);
    const std::string model = name ? name : "type " + std::to_string(type) + " sensor " + std::to_string(sensor);
    if (model == published_model_) return;
    if (!expected_model_.empty() && model != expected_model_) {
        RCLCPP_WARN(logger_, "The controller names arm model %s, expected_model is %s", model.c_str(),
                    expected_model_.c_str());
    }
    const auto text = name ? describe_arm(type, sensor, prefix_) : std::nullopt;
    if (!text) {
        RCLCPP_INFO(logger_, "The controller's arm model (%s) has no description: robot_description not published",
                    model.c_str());
        // Remembered although nothing went out, so that reconnecting to the same model does not
        // repeat the message.
        published_model_ = model;
        return;
    }
    std_msgs::msg::String msg;
    msg.data = *text;
    publisher_->publish(msg);
    if (!published_model_.empty()) {
        RCLCPP_INFO(logger_, "The controller names another arm model, %s (was %s): robot_description describes it now",
                    model.c_str(), published_model_.c_str());
    }
    published_model_ = model;
}
