// What the command handlers share: the Bool result with its logged failure text,
// unit conversion at the driver's edge, and keeping direct motion commands apart
// from a job the player is carrying out.
#ifndef NQ_DRIVER_COMMAND_RESULT_H
#define NQ_DRIVER_COMMAND_RESULT_H

#include <cmath>
#include <initializer_list>
#include <optional>

#include <rclcpp/rclcpp.hpp>

#include "driver_context.h"
#include "machine.h"
#include "messages.h"
#include "pose_math.h"
#include "udp_arm_state.h"

constexpr const char* kNotStandbyText = "Machine status is not standby ! cannot response cmd!";

inline void publish_bool(rclcpp::Publisher<std_msgs::msg::Bool>& publisher, bool value) {
    std_msgs::msg::Bool result;
    result.data = value;
    publisher.publish(result);
}

// Publishes true exactly when status is 0; on failure then logs failure_format with the status.
inline void publish_result(rclcpp::Publisher<std_msgs::msg::Bool>& publisher, const rclcpp::Logger& logger, int status,
                           const char* failure_format) {
    publish_bool(publisher, status == 0);
    if (status != 0) RCLCPP_INFO(logger, failure_format, status);
}

// Degrees from radians as the driver converts them.
inline float to_degrees(double radians) { return static_cast<float>(radians * kRadToDeg); }

inline bool all_finite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

inline bool pose_finite(const geometry_msgs::msg::Pose& p) {
    return all_finite(
        {p.position.x, p.position.y, p.position.z, p.orientation.w, p.orientation.x, p.orientation.y, p.orientation.z});
}

// The library pose of a ROS pose: position and quaternion rounded to float, Euler
// angles computed from that quaternion.
inline Pose to_library_pose(NQ_Service& service, const geometry_msgs::msg::Pose& p) {
    Pose pose{};
    pose.position[0] = static_cast<float>(p.position.x);
    pose.position[1] = static_cast<float>(p.position.y);
    pose.position[2] = static_cast<float>(p.position.z);
    pose.quaternion.w = static_cast<float>(p.orientation.w);
    pose.quaternion.x = static_cast<float>(p.orientation.x);
    pose.quaternion.y = static_cast<float>(p.orientation.y);
    pose.quaternion.z = static_cast<float>(p.orientation.z);
    pose.euler = service.Service_Algo_Quaternion2Euler(pose.quaternion);
    return pose;
}

// The seventh joint's last measured angle (degrees), for a stream that carries six.
inline float measured_joint7(const UdpArmStateRecord& pushed) {
    const auto state = pushed.latest();
    return state ? state->joint_position[6] : 0.0f;
}

// Holds the player off for the length of one direct motion command, so that the
// command's replies and set-points never mix with a job the player carries out.
class PlayerHold {
public:
    explicit PlayerHold(Machine& machine) : machine_(machine), held_(machine.hold()) {}
    ~PlayerHold() {
        if (held_) machine_.release();
    }
    PlayerHold(const PlayerHold&) = delete;
    PlayerHold& operator=(const PlayerHold&) = delete;
    explicit operator bool() const { return held_; }

private:
    Machine& machine_;
    bool held_;
};

// A command that moves the arm: not sent (logged) when a value is not finite or
// while the player runs a job; else send(socket)'s status.
template <typename Send>
std::optional<int> run_when_player_idle(DriverContext& ctx, Machine& machine, const rclcpp::Logger& logger, bool finite,
                                        Send send) {
    if (!finite) {
        RCLCPP_INFO(logger, "command refused: a value is not a finite number");
        return std::nullopt;
    }
    PlayerHold hold(machine);
    if (!hold) {
        RCLCPP_INFO(logger, "%s", kNotStandbyText);
        return std::nullopt;
    }
    return send(ctx.arm_socket.use());
}

// A motion command with a Bool result; a command not sent counts as failed.
template <typename Send>
void run_motion_command(DriverContext& ctx, Machine& machine, rclcpp::Publisher<std_msgs::msg::Bool>& publisher,
                        const rclcpp::Logger& logger, bool finite, const char* failure_format, Send send) {
    const auto status = run_when_player_idle(ctx, machine, logger, finite, send);
    if (status)
        publish_result(publisher, logger, *status, failure_format);
    else
        publish_bool(publisher, false);
}

#endif  // NQ_DRIVER_COMMAND_RESULT_H
