// Clients of the driver's services and trajectory action for the in-process tests,
// and the messages they send.
#ifndef NQ_DRIVER_TESTS_DRIVER_CLIENTS_H
#define NQ_DRIVER_TESTS_DRIVER_CLIENTS_H

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <control_msgs/action/follow_joint_trajectory.hpp>
#include <geometry_msgs/msg/pose.hpp>
#include <rclcpp/rclcpp.hpp>
#include <rclcpp_action/rclcpp_action.hpp>
#include <sensor_msgs/msg/joint_state.hpp>

#include "driver_fixture.h"
#include "pose_math.h"

namespace driver_test {

using FollowJointTrajectory = control_msgs::action::FollowJointTrajectory;
using TrajectoryResult = rclcpp_action::ClientGoalHandle<FollowJointTrajectory>::WrappedResult;

// Calls a service and waits for its answer; null when none came in time.
template <typename SrvT>
std::shared_ptr<typename SrvT::Response> call_service(rclcpp::Node& node, const std::string& name,
                                                      typename SrvT::Request request,
                                                      std::chrono::milliseconds timeout = 10000ms) {
    auto client = node.create_client<SrvT>(name);
    if (!client->wait_for_service(5s)) return nullptr;
    auto future =
        client->async_send_request(std::make_shared<typename SrvT::Request>(std::move(request))).future.share();
    if (future.wait_for(timeout) != std::future_status::ready) return nullptr;
    return future.get();
}

// A pose at x, y, z (m) with the identity orientation.
// The tool pointing down (a half turn about x) at x, y, z: near where the simulated arm starts it (0.3, 0, 0.3),
// within its reach.
inline geometry_msgs::msg::Pose pose_at(double x, double y, double z) {
    geometry_msgs::msg::Pose p;
    p.position.x = x;
    p.position.y = y;
    p.position.z = z;
    p.orientation.x = 1;
    p.orientation.w = 0;
    return p;
}

// A goal over the driver's six joints: one time per point, positions in radians.
inline FollowJointTrajectory::Goal make_goal(const std::vector<double>& times,
                                             const std::vector<std::vector<double>>& positions,
                                             std::vector<std::string> names = {"joint1", "joint2", "joint3", "joint4",
                                                                               "joint5", "joint6"}) {
    FollowJointTrajectory::Goal goal;
    goal.trajectory.joint_names = std::move(names);
    for (size_t i = 0; i < times.size(); ++i) {
        trajectory_msgs::msg::JointTrajectoryPoint p;
        p.positions = positions[i];
        p.time_from_start.sec = static_cast<int32_t>(std::floor(times[i]));
        p.time_from_start.nanosec = static_cast<uint32_t>(std::lround((times[i] - std::floor(times[i])) * 1e9));
        goal.trajectory.points.push_back(p);
    }
    return goal;
}

// Three points from 0 to `to` radians on every joint, the last at `seconds`.
inline FollowJointTrajectory::Goal ramp_goal(double to, double seconds) {
    return make_goal({0, seconds / 2, seconds},
                     {std::vector<double>(6, 0.0), std::vector<double>(6, to / 2), std::vector<double>(6, to)});
}

class TrajectoryClient {
public:
    using GoalHandle = rclcpp_action::ClientGoalHandle<FollowJointTrajectory>;

    explicit TrajectoryClient(const rclcpp::Node::SharedPtr& node)
        : client_(rclcpp_action::create_client<FollowJointTrajectory>(node, "/robot/follow_joint_trajectory")) {}

    // The accepted goal's handle; null when the server did not answer.
    GoalHandle::SharedPtr send(const FollowJointTrajectory::Goal& goal) {
        if (!client_->wait_for_action_server(5s)) return nullptr;
        auto future = client_->async_send_goal(goal);
        if (future.wait_for(5s) != std::future_status::ready) return nullptr;
        return future.get();
    }
    // Asks the server for the goal's result, which comes once the goal ends.
    std::shared_future<TrajectoryResult> ask_result(const GoalHandle::SharedPtr& goal) {
        return client_->async_get_result(goal);
    }
    std::optional<TrajectoryResult> result(const GoalHandle::SharedPtr& goal,
                                           std::chrono::milliseconds timeout = 15000ms) {
        auto future = ask_result(goal);
        if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
        return future.get();
    }
    bool cancel(const GoalHandle::SharedPtr& goal) {
        return client_->async_cancel_goal(goal).wait_for(5s) == std::future_status::ready;
    }
    // Sends a goal and waits for its result.
    std::optional<TrajectoryResult> play(const FollowJointTrajectory::Goal& goal,
                                         std::chrono::milliseconds timeout = 15000ms) {
        auto handle = send(goal);
        if (!handle) return std::nullopt;
        return result(handle, timeout);
    }

private:
    rclcpp_action::Client<FollowJointTrajectory>::SharedPtr client_;
};

// The driver with the simulated arm, once its player can take jobs: the state
// topics run, so the player has a pushed state and the connection.
class DriverWithArm : public DriverTest {
protected:
    // The recorder below must not go while the observer still delivers to it.
    ~DriverWithArm() override { stop(); }

    void start_ready(std::vector<std::string> params = {}, nq::sim::SimArmConfig config = {}) {
        simulate(config);
        start(std::move(params));
        states = std::make_unique<Recorder<sensor_msgs::msg::JointState>>(*observer_, "/joint_states");
        ASSERT_TRUE(eventually([&] { return states->count() >= 3; }, 15000ms));
    }
    std::unique_ptr<Recorder<sensor_msgs::msg::JointState>> states;
};

}  // namespace driver_test

#endif  // NQ_DRIVER_TESTS_DRIVER_CLIENTS_H
