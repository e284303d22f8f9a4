// MoveJ through the player: the service waits for the move's own outcome, the topic
// only starts it.
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "command_result.h"
#include "nq_arm.h"

namespace {

// Every service move runs at this speed; the request's velocity_scale and acc_scale are only
// printed.
constexpr uint8_t kServiceSpeed = 10;
constexpr std::chrono::milliseconds kPoll{5};

}  // namespace

// Result codes: 0 arrived, -1 unusable joint data, -2 the player is not free, -3 the driver stops
// during the wait, -4 any other end of the move. The call blocks its executor thread until one of
// these is known.
void NqArm::OneObjectiveJointCmdSrvCallback(
    const std::shared_ptr<tarvik_protocol::srv::OneObjectiveJoint::Request> request,
    std::shared_ptr<tarvik_protocol::srv::OneObjectiveJoint::Response> response) {
    const auto answer = [&](int32_t result, const char* message, const char* log) {
        response->result = result;
        response->message = message;
        RCLCPP_INFO(get_logger(), "%s", log);
    };
    // An early refusal only: the player can still be taken before request_movej below, whose
    // answer decides.
    if (!machine_.standby()) return answer(-2, "moveJ cmd refuse", kNotStandbyText);
    std::cout << "velocity_scale: " << request->velocity_scale << "\n"
              << "acc_scale: " << request->acc_scale << std::endl;
    // size is a field of its own, so the real length of the list is checked too before six entries
    // are read. Entries past the sixth are ignored.
    if (request->size != 6 || request->joint.size() < 6) return answer(-1, "moveJ cmd refuse", "size != 6");

    float target[6];
    for (int j = 0; j < 6; ++j) target[j] = to_degrees(request->joint[j]);
    // Checked after the conversion, on the very values the player would receive.
    if (!all_finite({target[0], target[1], target[2], target[3], target[4], target[5]})) {
        return answer(-1, "moveJ cmd refuse", "joint values must be finite numbers");
    }
    Machine::Ticket ticket = 0;
    // Another job or a direct motion command got the player first.
    if (!machine_.request_movej(target, kServiceSpeed, &ticket)) return answer(-2, "moveJ cmd refuse", kNotStandbyText);

    Machine::Outcome how;
    while ((how = machine_.outcome(ticket)) == Machine::kRunning) {
        // Without this check a stopping driver would stay here until the move ended.
        if (ctx_.stop_requested()) return answer(-3, "moveJ cmd refuse", "Goal Canceled");
        std::this_thread::sleep_for(kPoll);
    }
    if (how == Machine::kArrived) return answer(0, "movj cmd success.", "moveJ server success!");
    answer(-4, "moveJ cmd false", "Arm is error!");
}

// A topic has no reply, so a refusal is only logged, and no ticket is taken because nobody waits
// for the outcome.
void NqArm::Arm_MoveJ_Callback(const std_msgs::msg::Float64MultiArray::SharedPtr msg) {
    if (!machine_.standby()) {
        RCLCPP_INFO(get_logger(), "%s", kNotStandbyText);
        return;
    }
    if (msg->data.size() != 7) {
        RCLCPP_INFO(get_logger(), "data size != 7! data error ! cannot response cmd!");
        return;
    }
    float target[6];
    for (int j = 0; j < 6; ++j) target[j] = to_degrees(msg->data[j]);
    // The seventh number is the speed. NaN fails the range test below and is refused, as is 100.5,
    // while 35.8 passes and is cut to 35.
    const double speed = msg->data[6];
    // A speed is a percentage: anything else would wrap into some other speed.
    if (!all_finite({target[0], target[1], target[2], target[3], target[4], target[5]}) ||
        !(speed >= 0 && speed <= 100)) {
        RCLCPP_INFO(get_logger(), "joint values must be finite and the speed within 0 to 100, cannot response cmd!");
        return;
    }
    if (!machine_.request_movej(target, static_cast<uint8_t>(static_cast<int>(speed)))) {
        RCLCPP_INFO(get_logger(), "%s", kNotStandbyText);
    }
}
