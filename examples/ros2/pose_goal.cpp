// The pose goal of docs/moveit.md through MoveGroupInterface, against nq_moveit.launch.py: tool0 0.4 m ahead of
// base_link, 0.3 m up, pointing down; planned, executed, and where tool0 ends up said. It takes the arm's
// description and kinematics from the running move_group, so it needs no parameters of its own:
//
//     ros2 launch nq_moveit_config nq_moveit.launch.py arm_ip:=<controller> model:=nq41 &
//     pose_goal [x y z]
//
// Exits 0 once the plan executed and tool0 is within 1 mm of the goal; 1, with a line saying why, otherwise.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

// MoveIt's Jazzy line names its headers .hpp and warns at every .h; Humble's has the .h only.
#if __has_include(<moveit/move_group_interface/move_group_interface.hpp>)
#include <moveit/move_group_interface/move_group_interface.hpp>
#else
#include <moveit/move_group_interface/move_group_interface.h>
#endif
#include <geometry_msgs/msg/pose.hpp>
#include <rclcpp/rclcpp.hpp>

#include "move_group_parameters.hpp"

namespace {

int fail(const char* why) {
    std::fprintf(stderr, "pose_goal: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    rclcpp::init(argc, argv);
    const auto args = rclcpp::remove_ros_arguments(argc, argv);
    geometry_msgs::msg::Pose goal;  // a half turn about x: tool0 points down
    goal.position.x = args.size() > 3 ? std::atof(args[1].c_str()) : 0.4;
    goal.position.y = args.size() > 3 ? std::atof(args[2].c_str()) : 0.0;
    goal.position.z = args.size() > 3 ? std::atof(args[3].c_str()) : 0.3;
    goal.orientation.x = 1.0;
    goal.orientation.w = 0.0;

    auto node = rclcpp::Node::make_shared("pose_goal", rclcpp::NodeOptions().allow_undeclared_parameters(true));
    int status = 1;
    if (!copy_move_group_parameters(node)) {
        status = fail("no move_group parameters: is nq_moveit.launch.py running?");
    } else {
        rclcpp::executors::SingleThreadedExecutor executor;  // the arm's state arrives while it plans
        executor.add_node(node);
        std::thread spinner([&executor] { executor.spin(); });
        // Its state monitor takes the arm's joint states on this node: the executor stops before it goes, or a
        // callback could run into it while it is being destroyed.
        auto arm = std::make_unique<moveit::planning_interface::MoveGroupInterface>(node, "arm");
        arm->setPoseTarget(goal);
        moveit::planning_interface::MoveGroupInterface::Plan plan;
        if (arm->plan(plan) != moveit::core::MoveItErrorCode::SUCCESS) {
            status = fail("no plan to the goal");
        } else if (arm->execute(plan) != moveit::core::MoveItErrorCode::SUCCESS) {
            status = fail("the plan did not execute");
        } else {
            const auto at = arm->getCurrentPose().pose.position;
            const double off = std::hypot(at.x - goal.position.x, at.y - goal.position.y, at.z - goal.position.z);
            std::printf("pose_goal: planned and executed; %s at %.4f %.4f %.4f, %.2f mm from the goal\n",
                        arm->getEndEffectorLink().c_str(), at.x, at.y, at.z, off * 1000);
            status = off <= 0.001 ? 0 : fail("tool0 is farther than 1 mm from the goal");
        }
        executor.cancel();
        spinner.join();
        arm.reset();
    }
    rclcpp::shutdown();
    return status;
}
