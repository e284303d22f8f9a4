// Pick and place through MoveGroupInterface, against nq_moveit.launch.py with the gripper:
//
//     ros2 launch nq_moveit_config nq_moveit.launch.py model:=nq41 gripper:=true sim:=true &
//     pick_and_place
//
// Above the pick spot, open, straight down, close, lift, over to the place spot, down, open, up, and home
// (the arm's "ready" posture, the gripper's "open"). Each arm step is planned and executed; after each the
// tool's pose is said, and checked within 1 mm of the step's goal. Exits 0 once every step succeeded; 1, with
// a line saying which step failed, otherwise.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// MoveIt's Jazzy line names its headers .hpp and warns at every .h; Humble's has the .h only.
#if __has_include(<moveit/move_group_interface/move_group_interface.hpp>)
#include <moveit/move_group_interface/move_group_interface.hpp>
#define NQ_CARTESIAN_WITHOUT_JUMP_THRESHOLD 1
#else
#include <moveit/move_group_interface/move_group_interface.h>
#endif
#include <geometry_msgs/msg/pose.hpp>
#include <rclcpp/rclcpp.hpp>

#include "move_group_parameters.hpp"

namespace {

using moveit::planning_interface::MoveGroupInterface;

// Where the object stands and where it goes (base_link, m), the height above them the gripper travels at,
// and how far it goes down to grasp.
constexpr double kPick[2] = {0.35, -0.15};
constexpr double kPlace[2] = {0.35, 0.15};
constexpr double kAbove = 0.30;
constexpr double kDown = 0.08;
constexpr double kTolerance = 0.001;  // m

// The tool pointing down (a half turn about x) at x, y, z.
geometry_msgs::msg::Pose down_at(double x, double y, double z) {
    geometry_msgs::msg::Pose p;
    p.position.x = x;
    p.position.y = y;
    p.position.z = z;
    p.orientation.x = 1.0;
    p.orientation.w = 0.0;
    return p;
}

class PickAndPlace {
public:
    explicit PickAndPlace(const rclcpp::Node::SharedPtr& node)
        : arm_(std::make_unique<MoveGroupInterface>(node, "arm")),
          gripper_(std::make_unique<MoveGroupInterface>(node, "gripper")) {}
    ~PickAndPlace() {
        arm_.reset();
        gripper_.reset();
    }

    // Planned and executed to the pose, through free space.
    bool move_to(const char* step, const geometry_msgs::msg::Pose& goal) {
        arm_->setPoseTarget(goal);
        MoveGroupInterface::Plan plan;
        const bool done = arm_->plan(plan) == moveit::core::MoveItErrorCode::SUCCESS &&
                          arm_->execute(plan) == moveit::core::MoveItErrorCode::SUCCESS;
        return said(step, done, goal);
    }

    // In a straight line from where the tool is.
    bool line_to(const char* step, const geometry_msgs::msg::Pose& goal) {
        moveit_msgs::msg::RobotTrajectory trajectory;
#ifdef NQ_CARTESIAN_WITHOUT_JUMP_THRESHOLD
        const double fraction = arm_->computeCartesianPath({goal}, 0.005, trajectory);
#else
        const double fraction = arm_->computeCartesianPath({goal}, 0.005, 0.0, trajectory);
#endif
        const bool done = fraction > 0.999 && arm_->execute(trajectory) == moveit::core::MoveItErrorCode::SUCCESS;
        return said(step, done, goal);
    }

    // The gripper's or the arm's named state ("open", "close"; "ready").
    bool named(const char* step, MoveGroupInterface& group, const char* state) {
        group.setNamedTarget(state);
        const bool done = group.move() == moveit::core::MoveItErrorCode::SUCCESS;
        std::printf("pick_and_place: %s: %s\n", step, done ? "done" : "FAILED");
        return done;
    }
    MoveGroupInterface& arm() { return *arm_; }
    MoveGroupInterface& gripper() { return *gripper_; }

private:
    bool said(const char* step, bool done, const geometry_msgs::msg::Pose& goal) {
        if (!done) {
            std::printf("pick_and_place: %s: FAILED (no plan, or it did not execute)\n", step);
            return false;
        }
        const auto at = arm_->getCurrentPose().pose.position;
        const double off = std::hypot(at.x - goal.position.x, at.y - goal.position.y, at.z - goal.position.z);
        std::printf("pick_and_place: %s: tool at %.4f %.4f %.4f, %.2f mm from the goal\n", step, at.x, at.y, at.z,
                    off * 1000);
        return off <= kTolerance;
    }

    std::unique_ptr<MoveGroupInterface> arm_;
    std::unique_ptr<MoveGroupInterface> gripper_;
};

}  // namespace

int main(int argc, char** argv) {
    rclcpp::init(argc, argv);
    auto node = rclcpp::Node::make_shared("pick_and_place", rclcpp::NodeOptions().allow_undeclared_parameters(true));
    int status = 1;
    if (!copy_move_group_parameters(node)) {
        std::fprintf(stderr, "pick_and_place: no move_group parameters: is nq_moveit.launch.py running?\n");
    } else {
        rclcpp::executors::SingleThreadedExecutor executor;  // the arm's state arrives while it plans
        executor.add_node(node);
        std::thread spinner([&executor] { executor.spin(); });
        {
            PickAndPlace robot(node);
            const bool ok = robot.move_to("above the pick spot", down_at(kPick[0], kPick[1], kAbove)) &&
                            robot.named("open", robot.gripper(), "open") &&
                            robot.line_to("down to the object", down_at(kPick[0], kPick[1], kAbove - kDown)) &&
                            robot.named("close", robot.gripper(), "close") &&
                            robot.line_to("lift", down_at(kPick[0], kPick[1], kAbove)) &&
                            robot.move_to("above the place spot", down_at(kPlace[0], kPlace[1], kAbove)) &&
                            robot.line_to("down to the place spot", down_at(kPlace[0], kPlace[1], kAbove - kDown)) &&
                            robot.named("release", robot.gripper(), "open") &&
                            robot.line_to("up", down_at(kPlace[0], kPlace[1], kAbove)) &&
                            robot.named("home", robot.arm(), "ready");
            status = ok ? 0 : 1;
            // The executor stops before MoveGroupInterface goes: its state monitor's callbacks run on it.
            executor.cancel();
            spinner.join();
        }
    }
    rclcpp::shutdown();
    return status;
}
