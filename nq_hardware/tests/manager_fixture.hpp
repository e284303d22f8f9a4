// Real controller_manager against simulated arms: the plugin loaded by pluginlib from the
// description nq_urdf writes, driven through controller_manager's services and the trajectory
// controllers' actions, as a user drives it.
#ifndef NQ_HARDWARE_TESTS_MANAGER_FIXTURE_HPP
#define NQ_HARDWARE_TESTS_MANAGER_FIXTURE_HPP

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <control_msgs/action/follow_joint_trajectory.hpp>
#include <controller_manager/controller_manager.hpp>
#include <rclcpp/rclcpp.hpp>
#include <rclcpp_action/rclcpp_action.hpp>
#include <sensor_msgs/msg/joint_state.hpp>

#include "nq_hardware/ros2_control_line.hpp"
#include "sim_arm.h"
#include "sim_controller.h"

namespace nq_hardware_test {

using Clock = std::chrono::steady_clock;
inline constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Jazzy's controller_manager deactivates the controllers that use a component once it fails;
// Humble's leaves them active.
#ifdef NQ_HARDWARE_OWNED_HANDLES
inline constexpr bool kFailedComponentStopsItsControllers = true;
#else
inline constexpr bool kFailedComponentStopsItsControllers = false;
#endif

// This build's install first in the ament index: its plugin and nq_urdf are the ones found.
void use_this_build();

// Every log line of the process at warning or above, while it lives.
class LogLines {
public:
    LogLines();
    ~LogLines();
    std::vector<std::string> lines() const;
    // Whether a line holding text came within timeout.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout) const;
};

// A simulated controller with its arm (6 or 7 joints) pushing to udp_port.
struct Arm {
    explicit Arm(int joints, const std::array<double, 7>& degrees = {}, uint16_t tcp_port = 0);
    // The controller's process ends: no more pushes, its connections closed, nothing listening.
    void kill();
    // The controller's process starts again on its port, its arm at these angles.
    void restart(const std::array<double, 7>& degrees);
    std::array<double, 7> joints() const { return arm->joints(); }

    int joints_count;
    uint16_t tcp_port;
    uint16_t udp_port;
    std::unique_ptr<nq::sim::SimController> sim;
    std::unique_ptr<nq::sim::SimArm> arm;
};

// nq_urdf's description of model with its <ros2_control> block for arm, pushing every
// udp_cycle_ms; extra: more hardware parameters (name=value); options: more of nq_urdf's options
// ("--gripper").
std::string description(const std::string& model, const Arm& arm, const std::string& prefix = "", int udp_cycle_ms = 5,
                        const std::vector<std::string>& extra = {}, const std::string& options = "");
// Several arms' descriptions as one robot.
std::string joined(const std::vector<std::string>& descriptions);

struct JointLimits {
    std::string name;
    double min, max, velocity;  // rad, rad/s
};
// The arm joints of each <ros2_control> block of the description, in order (not the gripper's).
std::vector<std::vector<JointLimits>> joints_of(const std::string& urdf);

// A controllers file (path) for the description's arms, as nq_control.launch.py makes it: a
// joint_state_broadcaster and a joint_trajectory_controller, each named with the block's prefix
// where there are several blocks.
std::string controllers_file(const std::string& urdf, double path_tolerance, int update_rate = 200);

// rclcpp in this process; global arguments (a params file) for every node of it.
class RosContext {
public:
    explicit RosContext(const std::string& params_file = "");
    ~RosContext();
};

// controller_manager in this process, its loop on a thread of its own at 200 Hz, as
// ros2_control_node runs it.
class Manager {
public:
    explicit Manager(const std::string& urdf);
    ~Manager();

private:
    std::shared_ptr<rclcpp::executors::MultiThreadedExecutor> executor_;
    std::shared_ptr<controller_manager::ControllerManager> cm_;
    std::atomic<bool> stop_{false};
    std::thread spin_;
    std::thread loop_;
};

// A node that drives controller_manager through its services, sends trajectories and watches
// /joint_states.
class Client {
public:
    using Follow = control_msgs::action::FollowJointTrajectory;
    explicit Client(std::string manager = "/controller_manager");
    ~Client();

    bool load_configure_activate(const std::vector<std::string>& controllers);
    bool switch_controllers(const std::vector<std::string>& activate, const std::vector<std::string>& deactivate);
    // The component's state id after the request; nullopt without an answer.
    std::optional<uint8_t> set_component_state(const std::string& component, uint8_t state);
    std::map<std::string, uint8_t> component_states();
    // Asks for the component's activation every 200 ms until it is active (its link thread
    // connected) or timeout passed.
    bool activate_when_connected(const std::string& component, std::chrono::milliseconds timeout);
    // Sends the goal; its result's error_code once it ends (nullopt: refused or no result).
    std::optional<int> follow(const std::string& controller, const Follow::Goal& goal, std::chrono::seconds timeout);
    // Sends the goal and returns once it is accepted.
    bool start(const std::string& controller, const Follow::Goal& goal);
    std::vector<Clock::time_point> joint_states_arrivals() const;

private:
    template <class Service>
    typename Service::Response::SharedPtr call(const std::string& name, typename Service::Request::SharedPtr request,
                                               std::chrono::seconds timeout);
    rclcpp_action::Client<Follow>::SharedPtr action(const std::string& controller);

    std::string manager_;
    rclcpp::Node::SharedPtr node_;
    rclcpp::executors::SingleThreadedExecutor executor_;
    rclcpp::Subscription<sensor_msgs::msg::JointState>::SharedPtr joint_states_;
    std::map<std::string, rclcpp_action::Client<Follow>::SharedPtr> actions_;
    std::map<std::string, rclcpp::ClientBase::SharedPtr> services_;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> arrivals_;
    std::thread spin_;
};

// A trajectory from `from` moving each joint by +-distance (alternating) at its speed limit:
// it speeds up within accel_s, runs at the limit, and slows down, sampled every 10 ms.
Client::Follow::Goal full_speed(const std::vector<JointLimits>& joints, const std::vector<double>& from,
                                double direction);

// A slow move of joint 1 by `by` rad over 4 s, from where the arm stands (degrees).
Client::Follow::Goal slow_goal(const std::string& urdf, const std::array<double, 7>& degrees, double by);

}  // namespace nq_hardware_test

#endif  // NQ_HARDWARE_TESTS_MANAGER_FIXTURE_HPP
