// Humble's MoveIt Servo smooths through a plugin it cannot run without. Its filter takes the
// measured position plus Servo's step, so behind an arm that reports where it was a few cycles
// ago the filter's lag slows every jog (to about 57 % of the command with its default). This one
// passes the positions through: Servo's speed limits and its halts still shape the motion.
#include <cstddef>
#include <vector>

#include <moveit/online_signal_smoothing/smoothing_base_class.h>
#include <pluginlib/class_list_macros.hpp>

namespace nq_moveit_config {

class PassThroughSmoothing : public online_signal_smoothing::SmoothingBaseClass {
public:
    bool initialize(rclcpp::Node::SharedPtr, moveit::core::RobotModelConstPtr, size_t) override { return true; }
    bool doSmoothing(std::vector<double>&) override { return true; }
    bool reset(const std::vector<double>&) override { return true; }
};

}  // namespace nq_moveit_config

PLUGINLIB_EXPORT_CLASS(nq_moveit_config::PassThroughSmoothing, online_signal_smoothing::SmoothingBaseClass)
