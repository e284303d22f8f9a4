// Pick and place through MoveGroupInterface, against nq_moveit.launch.py with the gripper:
//
//     ros2 launch nq_moveit_config nq_moveit.launch.py model:=nq41 gripper:=true sim:=true &
//     pick_and_place [--ros-args -p object_width:=0.04]
//
// A box object_width wide (m; the simulator's --gripper-object, which sim:=true sets to half the fingers'
// travel: 0.04 m) stands between the fingers' reach at the pick spot in MoveIt's planning scene. Above the pick
// spot, open, straight down, close, which must stop on the box (the fingers at its width: else the program says
// it was not grasped and stops), the box attached to the gripper, lift, over to the place spot, down, open, the
// box left there in the scene, up, and home (the arm's "ready" posture). Each arm step is planned and executed
// around what the scene holds; after each the tool's pose is said, and checked within 1 mm of the step's goal.
// Exits 0 once every step succeeded; 1, with a line saying which step failed, otherwise.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// MoveIt's Jazzy line names its headers .hpp and warns at every .h; Humble's has the .h only.
#if __has_include(<moveit/move_group_interface/move_group_interface.hpp>)
#include <moveit/collision_detection/collision_matrix.hpp>
#include <moveit/move_group_interface/move_group_interface.hpp>
#include <moveit/planning_scene_interface/planning_scene_interface.hpp>
#define NQ_CARTESIAN_WITHOUT_JUMP_THRESHOLD 1
#else
#include <moveit/collision_detection/collision_matrix.h>
#include <moveit/move_group_interface/move_group_interface.h>
#include <moveit/planning_scene_interface/planning_scene_interface.h>
#endif
#include <geometric_shapes/shapes.h>

#include <Eigen/Geometry>
#include <geometry_msgs/msg/pose.hpp>
#include <moveit_msgs/msg/attached_collision_object.hpp>
#include <moveit_msgs/msg/collision_object.hpp>
#include <moveit_msgs/msg/planning_scene.hpp>
#include <moveit_msgs/msg/planning_scene_components.hpp>
#include <moveit_msgs/srv/get_planning_scene.hpp>
#include <rclcpp/rclcpp.hpp>
#include <shape_msgs/msg/solid_primitive.hpp>

#include "move_group_parameters.hpp"

namespace {

using moveit::planning_interface::MoveGroupInterface;
using moveit::planning_interface::PlanningSceneInterface;

// Where the object stands and where it goes (base_link, m), the height above them the gripper travels at,
// and how far it goes down to grasp.
constexpr double kPick[2] = {0.35, -0.15};
constexpr double kPlace[2] = {0.35, 0.15};
constexpr double kAbove = 0.30;
constexpr double kDown = 0.08;
constexpr double kTolerance = 0.001;  // m
// The gripper's links, as nq_urdf --gripper names them (no prefix: the launch's one arm), and the box's id.
const char* const kFingers[2] = {"gripper_left_finger", "gripper_right_finger"};
const char* const kGripperBase = "gripper_base";
constexpr const char* kBox = "box";
// A grasp holds the box when the fingers stopped this close to its width (m, each finger).
constexpr double kGraspTolerance = 0.002;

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
          gripper_(std::make_unique<MoveGroupInterface>(node, "gripper")),
          scene_query_(node->create_client<moveit_msgs::srv::GetPlanningScene>("get_planning_scene")) {}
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

    // The box, width wide between the fingers, where they stand when tool0 is at grasp: its pose from
    // where the fingers' collision boxes stand relative to tool0 now (halfway between them, whatever the
    // opening), its size from theirs.
    bool place_box(const geometry_msgs::msg::Pose& grasp, double width) {
        const auto state = arm_->getCurrentState(10);
        if (!state) return said_box("no robot state from move_group");
        const auto* finger = state->getRobotModel()->getLinkModel(kFingers[0]);
        const auto* shape = finger && !finger->getShapes().empty()
                                ? dynamic_cast<const shapes::Box*>(finger->getShapes()[0].get())
                                : nullptr;
        if (!shape) return said_box("the gripper's fingers are no boxes: is gripper:=true?");
        const Eigen::Isometry3d tool = state->getGlobalLinkTransform(arm_->getEndEffectorLink());
        const Eigen::Vector3d left = state->getCollisionBodyTransform(kFingers[0], 0).translation();
        const Eigen::Vector3d right = state->getCollisionBodyTransform(kFingers[1], 0).translation();
        // In tool0's frame: the middle between the fingers, the axis they close along, tool0's z.
        const Eigen::Vector3d middle = tool.inverse() * ((left + right) / 2);
        const Eigen::Vector3d across = (tool.linear().transpose() * (left - right)).normalized();
        Eigen::Matrix3d axes;
        axes.col(0) = across;
        axes.col(2) = Eigen::Vector3d::UnitZ();
        axes.col(1) = axes.col(2).cross(across);
        Eigen::Isometry3d at_grasp = Eigen::Isometry3d::Identity();
        at_grasp.translation() = Eigen::Vector3d(grasp.position.x, grasp.position.y, grasp.position.z);
        at_grasp.linear() =
            Eigen::Quaterniond(grasp.orientation.w, grasp.orientation.x, grasp.orientation.y, grasp.orientation.z)
                .toRotationMatrix();
        Eigen::Isometry3d in_tool = Eigen::Isometry3d::Identity();
        in_tool.translation() = middle;
        in_tool.linear() = axes;
        const Eigen::Isometry3d box = at_grasp * in_tool;
        moveit_msgs::msg::CollisionObject object;
        object.header.frame_id = arm_->getPlanningFrame();
        object.id = kBox;
        shape_msgs::msg::SolidPrimitive primitive;
        primitive.type = shape_msgs::msg::SolidPrimitive::BOX;
        // Across the fingers its width; as deep as a finger, and a little shorter, so that the gripper's base
        // stays clear of its top.
        primitive.dimensions = {width, shape->size[0], 0.8 * shape->size[2]};
        const Eigen::Quaterniond q(box.linear());
        geometry_msgs::msg::Pose pose;
        pose.position.x = box.translation().x();
        pose.position.y = box.translation().y();
        pose.position.z = box.translation().z();
        pose.orientation.w = q.w();
        pose.orientation.x = q.x();
        pose.orientation.y = q.y();
        pose.orientation.z = q.z();
        object.primitives.push_back(primitive);
        object.primitive_poses.push_back(pose);
        object.operation = moveit_msgs::msg::CollisionObject::ADD;
        if (!scene_.applyCollisionObject(object)) return said_box("move_group did not take it into the scene");
        std::printf("pick_and_place: box: %.3f m wide at %.4f %.4f %.4f in the planning scene\n", width,
                    pose.position.x, pose.position.y, pose.position.z);
        return true;
    }

    // The close stopped on the box: each finger within kGraspTolerance of half its width.
    bool grasped(double width) {
        const std::vector<double> fingers = gripper_->getCurrentJointValues();
        const double at = fingers.empty() ? 0 : fingers[0];
        const bool held = !fingers.empty() && std::fabs(at - width / 2) <= kGraspTolerance;
        std::printf("pick_and_place: grasp: the fingers stopped at %.4f m each, the box's half width %.4f m: %s\n", at,
                    width / 2, held ? "held" : "FAILED (the box was not grasped)");
        return held;
    }

    // The fingers may touch the box (so that the close can meet it) or not, in the scene's allowed collisions.
    bool fingers_may_touch(bool allowed) {
        auto request = std::make_shared<moveit_msgs::srv::GetPlanningScene::Request>();
        request->components.components = moveit_msgs::msg::PlanningSceneComponents::ALLOWED_COLLISION_MATRIX;
        auto answer = scene_query_->async_send_request(request);
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return said_box("move_group did not tell its allowed collisions");
        collision_detection::AllowedCollisionMatrix matrix(answer.get()->scene.allowed_collision_matrix);
        for (const char* finger : kFingers) matrix.setEntry(kBox, finger, allowed);
        moveit_msgs::msg::PlanningScene diff;
        diff.is_diff = true;
        matrix.getMessage(diff.allowed_collision_matrix);
        return scene_.applyPlanningScene(diff) || said_box("move_group did not take the allowed collisions");
    }

    // Attached to the gripper (the fingers and its base may touch it), or back in the scene where it is.
    bool attach(bool on) {
        moveit_msgs::msg::AttachedCollisionObject attached;
        attached.link_name = arm_->getEndEffectorLink();
        attached.object.id = kBox;
        attached.object.operation =
            on ? moveit_msgs::msg::CollisionObject::ADD : moveit_msgs::msg::CollisionObject::REMOVE;
        attached.touch_links = {kFingers[0], kFingers[1], kGripperBase};
        const bool done = scene_.applyAttachedCollisionObject(attached);
        std::printf("pick_and_place: box %s: %s\n", on ? "attached to the gripper" : "left at the place spot",
                    done ? "done" : "FAILED");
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

    static bool said_box(const char* why) {
        std::printf("pick_and_place: box: FAILED (%s)\n", why);
        return false;
    }

    std::unique_ptr<MoveGroupInterface> arm_;
    std::unique_ptr<MoveGroupInterface> gripper_;
    PlanningSceneInterface scene_;
    rclcpp::Client<moveit_msgs::srv::GetPlanningScene>::SharedPtr scene_query_;
};

}  // namespace

int main(int argc, char** argv) {
    rclcpp::init(argc, argv);
    auto node = rclcpp::Node::make_shared("pick_and_place", rclcpp::NodeOptions().allow_undeclared_parameters(true));
    // The simulator's object under sim:=true gripper:=true: 500 of its 1000 units of the fingers' 0.04 m travel.
    const double width = node->declare_parameter("object_width", 0.04);
    int status = 1;
    if (!copy_move_group_parameters(node)) {
        std::fprintf(stderr, "pick_and_place: no move_group parameters: is nq_moveit.launch.py running?\n");
    } else {
        rclcpp::executors::SingleThreadedExecutor executor;  // the arm's state arrives while it plans
        executor.add_node(node);
        std::thread spinner([&executor] { executor.spin(); });
        {
            PickAndPlace robot(node);
            const auto grasp = down_at(kPick[0], kPick[1], kAbove - kDown);
            const bool ok =
                width > 0 && robot.place_box(grasp, width) &&
                robot.move_to("above the pick spot", down_at(kPick[0], kPick[1], kAbove)) &&
                robot.named("open", robot.gripper(), "open") && robot.line_to("down to the object", grasp) &&
                robot.fingers_may_touch(true) && robot.named("close", robot.gripper(), "close") &&
                robot.grasped(width) && robot.attach(true) && robot.fingers_may_touch(false) &&
                robot.line_to("lift", down_at(kPick[0], kPick[1], kAbove)) &&
                robot.move_to("above the place spot", down_at(kPlace[0], kPlace[1], kAbove)) &&
                robot.line_to("down to the place spot", down_at(kPlace[0], kPlace[1], kAbove - kDown)) &&
                robot.named("release", robot.gripper(), "open") && robot.attach(false) &&
                robot.line_to("up", down_at(kPlace[0], kPlace[1], kAbove)) && robot.named("home", robot.arm(), "ready");
            status = ok ? 0 : 1;
            // The executor stops before MoveGroupInterface goes: its state monitor's callbacks run on it.
            executor.cancel();
            spinner.join();
        }
    }
    rclcpp::shutdown();
    return status;
}
