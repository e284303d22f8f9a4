// Writes the configuration's texts. Every number of the arm comes from the Arm;
// the numbers here are MoveIt settings, not the arm's.
#include "config_text.h"

#include <charconv>
#include <cmath>

namespace nq_moveit {
namespace {

// The shortest text that reads back as the value, always with a '.', since
// move_group declares these parameters as doubles and refuses "2" for one.
std::string real(double v) {
    char buf[40];
    const float f = static_cast<float>(v);
    const auto r =
        static_cast<double>(f) == v ? std::to_chars(buf, buf + sizeof buf, f) : std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".n") == std::string::npos) {  // "n": inf and nan stay as they are
        const size_t e = s.find('e');
        s.insert(e == std::string::npos ? s.size() : e, ".0");
    }
    return s;
}

// A double-quoted YAML string: the names here are letters, digits, '_' and '/'.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// m/s^2: how fast a plan may speed a finger up; the URDF carries its speed, not this.
constexpr double kGripperAcceleration = 1.0;

const char* const kHeader =
    "# Written by nq_moveit from libNQ_Service's model tables and the arm's description; write it again rather "
    "than edit it.\n";

}  // namespace

std::string srdf_text(const Arm& arm, const std::vector<Posture>& postures, const std::vector<LinkPair>& disabled) {
    std::string t = "<?xml version=\"1.0\"?>\n<!-- Written by nq_moveit from the description of " + arm.name +
                    ". The arm has no collision shapes of its own. -->\n<robot name=\"" + arm.name + "\">\n";
    t += std::string("  <group name=\"") + kGroup + "\">\n    <chain base_link=\"" + arm.base_link + "\" tip_link=\"" +
         arm.tip_link + "\"/>\n  </group>\n";
    if (arm.gripper) {
        // The whole gripper; its finger joint is the group's one variable, the other finger mimicking it.
        const nq_description::GripperNames& g = arm.gripper->names;
        t += std::string("  <group name=\"") + kGripperGroup + "\">\n    <link name=\"" + g.base +
             "\"/>\n    <joint name=\"" + g.finger_joint + "\"/>\n    <joint name=\"" + g.right_joint +
             "\"/>\n  </group>\n";
    }
    for (const Posture& p : postures) {
        t += "  <group_state name=\"" + p.name + "\" group=\"" + kGroup + "\">\n";
        for (size_t i = 0; i < arm.chain.size() && i < p.joints.size(); ++i)
            t += "    <joint name=\"" + arm.chain[i] + "\" value=\"" + real(p.joints[i]) + "\"/>\n";
        t += "  </group_state>\n";
    }
    if (arm.gripper) {
        for (const auto& [state, value] : {std::pair{"open", arm.gripper->travel}, std::pair{"close", 0.0}})
            t += std::string("  <group_state name=\"") + state + "\" group=\"" + kGripperGroup +
                 "\">\n    <joint name=\"" + arm.gripper->names.finger_joint + "\" value=\"" + real(value) +
                 "\"/>\n  </group_state>\n";
        t += std::string("  <end_effector name=\"") + kGripperGroup + "\" parent_link=\"" + arm.tip_link +
             "\" group=\"" + kGripperGroup + "\" parent_group=\"" + kGroup + "\"/>\n";
    }
    for (const LinkPair& d : disabled)
        t += "  <disable_collisions link1=\"" + d.first + "\" link2=\"" + d.second + "\" reason=\"" + d.reason +
             "\"/>\n";
    return t + "</robot>\n";
}

std::string kinematics_yaml(const Arm& arm) {
    // The library's own solver; MoveIt's numerical one is the alternative (docs/moveit.md).
    return std::string(kHeader) + "# robot_description_kinematics of move_group.\n" + kGroup +
           ":\n"
           "  kinematics_solver: nq_kinematics/NqKinematicsPlugin\n"
           "  # kinematics_solver: kdl_kinematics_plugin/KDLKinematicsPlugin   # MoveIt's numerical solver instead\n"
           "  kinematics_solver_search_resolution: 0.005\n"
           "  kinematics_solver_timeout: 0.005\n"
           "  nq_model: " +
           quoted(arm.model) + "\n  nq_sensor: " + quoted(arm.sensor) + "\n";
}

std::string joint_limits_yaml(const Arm& arm) {
    std::string t = std::string(kHeader) +
                    "# robot_description_planning of move_group: rad/s and rad/s^2 from the tables; positions come "
                    "from the description.\n"
                    "# A first plan moves at a tenth of these; MotionPlanRequest's scaling factors raise it.\n"
                    "default_velocity_scaling_factor: 0.1\ndefault_acceleration_scaling_factor: 0.1\njoint_limits:\n";
    const auto limits = [&t](const std::string& name, double velocity, double acceleration) {
        t += "  " + name + ":\n    has_velocity_limits: true\n    max_velocity: " + real(velocity) +
             "\n    has_acceleration_limits: true\n    max_acceleration: " + real(acceleration) +
             "\n    has_jerk_limits: false\n";
    };
    for (const ArmJoint& j : arm.joints) limits(j.name, j.velocity, j.acceleration);
    if (arm.gripper) {
        // m/s from the description, m/s^2 a planning setting. The mimicking finger's too: Humble's time
        // parametrisation bounds every variable of the group, and warns of one without them.
        for (const std::string* name : {&arm.gripper->names.finger_joint, &arm.gripper->names.right_joint}) {
            const urdf::JointConstSharedPtr finger = arm.description->getJoint(*name);
            limits(finger->name, finger->limits->velocity, kGripperAcceleration);
        }
    }
    return t;
}

std::string ompl_planning_yaml(const Arm& arm, Distro distro) {
    // Humble's pipeline takes one plugin and one string of adapters that also time the path; from
    // Jazzy on, lists of plugins, of request adapters and of response adapters (which time it).
    const char* const pipeline = distro == Distro::humble
                                     ? "planning_plugin: ompl_interface/OMPLPlanner\n"
                                       "request_adapters: >-\n"
                                       "  default_planner_request_adapters/AddTimeOptimalParameterization\n"
                                       "  default_planner_request_adapters/ResolveConstraintFrames\n"
                                       "  default_planner_request_adapters/FixWorkspaceBounds\n"
                                       "  default_planner_request_adapters/FixStartStateBounds\n"
                                       "  default_planner_request_adapters/FixStartStateCollision\n"
                                       "  default_planner_request_adapters/FixStartStatePathConstraints\n"
                                       "start_state_max_bounds_error: 0.1\n"
                                     : "planning_plugins:\n"
                                       "  - ompl_interface/OMPLPlanner\n"
                                       "request_adapters:\n"
                                       "  - default_planning_request_adapters/ResolveConstraintFrames\n"
                                       "  - default_planning_request_adapters/ValidateWorkspaceBounds\n"
                                       "  - default_planning_request_adapters/CheckStartStateBounds\n"
                                       "  - default_planning_request_adapters/CheckStartStateCollision\n"
                                       "response_adapters:\n"
                                       "  - default_planning_response_adapters/AddTimeOptimalParameterization\n"
                                       "  - default_planning_response_adapters/ValidateSolution\n"
                                       "  - default_planning_response_adapters/DisplayMotionPath\n";
    std::string t = std::string(kHeader) + "# The ompl planning pipeline of move_group.\n" + pipeline +
                    "planner_configs:\n"
                    "  RRTConnectkConfigDefault:\n    type: geometric::RRTConnect\n    range: 0.0\n"
                    "  RRTstarkConfigDefault:\n    type: geometric::RRTstar\n    range: 0.0\n"
                    "  PRMstarkConfigDefault:\n    type: geometric::PRMstar\n";
    t += std::string(kGroup) +
         ":\n  planner_configs: [RRTConnectkConfigDefault, RRTstarkConfigDefault, PRMstarkConfigDefault]\n"
         "  default_planner_config: RRTConnectkConfigDefault\n";
    if (arm.chain.size() >= 2) t += "  projection_evaluator: joints(" + arm.chain[0] + "," + arm.chain[1] + ")\n";
    t += "  longest_valid_segment_fraction: 0.005\n";
    if (arm.gripper)
        t += std::string(kGripperGroup) +
             ":\n  planner_configs: [RRTConnectkConfigDefault]\n  default_planner_config: RRTConnectkConfigDefault\n";
    return t;
}

std::string moveit_controllers_yaml(const Arm& arm, Via via, Distro distro) {
    // The action is /<controller>/<action_ns>: joint_trajectory_controller's under
    // controller_manager, nq_driver's own /robot/follow_joint_trajectory; the gripper's
    // controller serves <controller>/gripper_cmd.
    const char* const controller = via == Via::control ? "joint_trajectory_controller" : "robot";
    const bool gripper = arm.gripper && via == Via::control;
    std::string t = std::string(kHeader) +
                    (via == Via::control ? "# The arm under ros2_control (nq_hardware), driven by its joint trajectory "
                                           "controller.\n"
                                         : "# The arm driven by nq_driver's FollowJointTrajectory action.\n") +
                    (arm.gripper && !gripper ? "# nq_driver has no gripper action: plans of the gripper group are not "
                                               "executed.\n"
                                             : "") +
                    "moveit_controller_manager: moveit_simple_controller_manager/MoveItSimpleControllerManager\n"
                    "moveit_manage_controllers: false\n"
                    "moveit_simple_controller_manager:\n  controller_names: [" +
                    controller + (gripper ? std::string(", ") + kGripperController : "") + "]\n  " + controller +
                    ":\n    type: FollowJointTrajectory\n    action_ns: follow_joint_trajectory\n    default: true\n"
                    "    joints:\n";
    for (const std::string& j : arm.chain) t += "      - " + j + "\n";
    if (gripper) {
        // What each MoveIt's simple controller manager reads: type, action_ns, default and joints
        // (the finger joint, which the action commands; the mimicking finger follows it).
        t += std::string("  ") + kGripperController +
             ":\n    type: " + (distro == Distro::humble ? "GripperCommand" : "ParallelGripperCommand") +
             "\n    action_ns: gripper_cmd\n    default: true\n    joints:\n      - " +
             arm.gripper->names.finger_joint + "\n";
    }
    t += "trajectory_execution:\n"
         "  allowed_execution_duration_scaling: 1.2\n"
         "  allowed_goal_duration_margin: 0.5\n"
         "  allowed_start_tolerance: 0.01\n"
         "  execution_duration_monitoring: true\n";
    return t;
}

namespace {

// What the arm's stream allows one set-point (docs/ros2_control.md, "The reach check"): a joint
// moves at most 1.5 x its speed limit x 5 ms from the one before.
constexpr double kStreamCycle = 0.005, kReach = 1.5;
// Servo's share of each joint's speed limit: one Servo step, taken in one stream cycle, within
// reach. (Two meeting in one stream cycle, after a Servo cycle 45 ms late, are held: the arm stays,
// and the next step, from where it stays, goes.)
constexpr double kServoSpeedShare = kReach * kStreamCycle / kServoPeriod;

}  // namespace

std::string servo_yaml(const Arm& arm, Distro distro) {
    const std::string base = quoted(arm.base_link), controller = kServoController;
    std::string t = std::string(kHeader) +
                    "# MoveIt Servo for the arm group: its node's parameters and its own joint speed limits (a "
                    "share of the arm's,\n# so that no step it streams is out of the arm's reach).\n"
                    "moveit_servo:\n  move_group_name: " +
                    kGroup +
                    "\n"
                    "  # m/s, rad/s: twists and joint jogs in speed units, a twist at most this fast.\n"
                    "  command_in_type: speed_units\n"
                    "  scale:\n    linear: 0.2\n    rotational: 0.5\n    joint: 0.5\n"
                    "  cartesian_command_in_topic: ~/delta_twist_cmds\n"
                    "  joint_command_in_topic: ~/delta_joint_cmds\n"
                    "  joint_topic: /joint_states\n"
                    "  status_topic: ~/status\n"
                    "  # Joint positions to the controller ros2_control streams to the arm every 5 ms.\n"
                    "  command_out_type: std_msgs/Float64MultiArray\n"
                    "  command_out_topic: /" +
                    controller +
                    "/commands\n"
                    "  publish_joint_positions: true\n  publish_joint_velocities: false\n"
                    "  publish_joint_accelerations: false\n"
                    "  publish_period: " +
                    real(kServoPeriod) +
                    "\n"
                    "  # s: no command for this long and the arm stops where the last step put it.\n"
                    "  incoming_command_timeout: 0.1\n"
                    "  # move_group holds the planning scene; Servo follows it.\n"
                    "  is_primary_planning_scene_monitor: false\n"
                    "  monitored_planning_scene_topic: /monitored_planning_scene\n"
                    "  check_collisions: true\n  collision_check_rate: 10.0\n"
                    "  self_collision_proximity_threshold: 0.01\n  scene_collision_proximity_threshold: 0.02\n"
                    "  # The Jacobian's condition number: slower from the lower, stopped at the hard one.\n"
                    "  lower_singularity_threshold: 17.0\n  hard_stop_singularity_threshold: 30.0\n"
                    "  leaving_singularity_threshold_multiplier: 2.0\n"
                    "  halt_all_joints_in_joint_mode: true\n  halt_all_joints_in_cartesian_mode: true\n";
    // Servo's smoothing filters the measured position plus the step, which slows the arm: Humble's
    // takes a plugin, here one that passes the positions through; Jazzy's can be switched off.
    if (distro == Distro::humble)
        t += "  planning_frame: " + base + "\n  robot_link_command_frame: " + base +
             "\n  ee_frame_name: " + quoted(arm.tip_link) +
             "\n"
             "  joint_limit_margin: 0.1\n"
             "  num_outgoing_halt_msgs_to_publish: 4\n"
             "  low_latency_mode: false\n  use_gazebo: false\n"
             "  smoothing_filter_plugin_name: nq_moveit_config/PassThroughSmoothing\n";
    else
        t += "  joint_limit_margins: [0.1]\n  use_smoothing: false\n"
             "  # s: Jazzy's Servo wants its period under a third of this (which times trajectory output, not used).\n"
             "  max_expected_latency: " +
             real(4 * kServoPeriod) + "\n";
    t += "robot_description_planning:\n  joint_limits:\n";
    for (const ArmJoint& j : arm.joints)
        t += "    " + j.name +
             ":\n      has_velocity_limits: true\n      max_velocity: " + real(j.velocity * kServoSpeedShare) + "\n";
    return t;
}

std::string servo_controller_yaml(const Arm& arm) {
    std::string t = std::string(kHeader) +
                    "# The controller MoveIt Servo streams joint positions to, for controller_manager's spawner.\n" +
                    kServoController +
                    ":\n  ros__parameters:\n    type: position_controllers/JointGroupPositionController\n"
                    "    joints:\n";
    for (const std::string& j : arm.chain) t += "      - " + j + "\n";
    return t;
}

}  // namespace nq_moveit
