// The FollowJointTrajectory action: each accepted goal is checked and handed to the
// player on a thread of its own, which reports how the player's job ended.
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "command_result.h"
#include "nq_arm.h"
#include "trajectory_goal.h"

namespace {

using Result = control_msgs::action::FollowJointTrajectory::Result;
constexpr std::chrono::milliseconds kPoll{5};
// A canceled job ends at the player's next step; longer only when the player is gone.
constexpr std::chrono::seconds kPlayerStopLimit{1};
constexpr const char* kStoppingText = "the driver is stopping";

std::shared_ptr<Result> make_result(int32_t code, std::string text) {
    auto result = std::make_shared<Result>();
    result->error_code = code;
    result->error_string = std::move(text);
    return result;
}

void print_points(const PlayerJob& job) {
    for (size_t i = 0; i < job.times.size(); ++i) {
        for (int j = 0; j < 6; ++j) std::cout << "point_" << j << " " << job.joints[j][i];
        std::cout << "time_cnt " << job.times[i] << "\n";
    }
    std::cout.flush();
}

}  // namespace

rclcpp_action::GoalResponse NqArm::handle_goal(const rclcpp_action::GoalUUID&,
                                               std::shared_ptr<const FollowJointTrajectory::Goal> goal) {
    const auto& header = goal->trajectory.header;
    std::cout << "---handle goal:" << goal->trajectory.joint_names.size() << "\n"
              << header.frame_id << header.stamp.sec << header.stamp.nanosec << std::endl;
    return rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
}

rclcpp_action::CancelResponse NqArm::handle_cancel(const std::shared_ptr<GoalHandle>) {
    RCLCPP_INFO(get_logger(), "Received request to cancel goal");
    return rclcpp_action::CancelResponse::ACCEPT;
}

// Ends the goal; false when its server is going away (ROS 2 shut down): rcl refuses the
// publish then. The goal reaches its terminal state all the same: a goal handle released
// while its goal is still active would publish a cancel from its destructor, and after
// shutdown that throws out of the destructor and ends the process.
static bool end_goal(NqArm::GoalHandle& goal, void (NqArm::GoalHandle::*how)(std::shared_ptr<Result>),
                     std::shared_ptr<Result> result) {
    try {
        (goal.*how)(std::move(result));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void NqArm::handle_accepted(const std::shared_ptr<GoalHandle> goal_handle) {
    const bool started = goal_threads_.start([this, goal_handle] {
        try {
            execute_move(goal_handle);
        } catch (...) {
            // Whatever ended the work, the goal ends before its handle goes.
            end_goal(*goal_handle, &GoalHandle::abort, make_result(Result::INVALID_GOAL, "the goal's thread failed"));
            throw;
        }
    });
    // The driver is stopping: every goal thread was waited for, and this goal ends here.
    if (!started) abort_for_stop(*goal_handle);
}

void NqArm::abort_for_stop(GoalHandle& goal) {
    end_goal(goal, &GoalHandle::abort, make_result(Result::INVALID_GOAL, kStoppingText));
    aborted_for_stop_.store(true);
}

void NqArm::execute_move(const std::shared_ptr<GoalHandle> goal_handle) {
    const auto& trajectory = goal_handle->get_goal()->trajectory;
    PlayerJob job;
    const GoalCheck check = prepare_trajectory(trajectory, ctx_.joint_count.load(), ctx_.tf_prefix, job);
    if (check.error_code == kTooFewPoints) {
        end_goal(*goal_handle, &GoalHandle::abort, make_result(kTooFewPoints, ""));
        return;
    }
    RCLCPP_INFO(get_logger(), "First Move_group give us %d points", static_cast<int>(trajectory.points.size()));
    if (check.error_code != 0) {
        RCLCPP_INFO(get_logger(), "Goal refused: %s", check.error_string.c_str());
        end_goal(*goal_handle, &GoalHandle::abort, make_result(check.error_code, check.error_string));
        return;
    }
    print_points(job);

    const auto end_stopping = [&] {
        abort_for_stop(*goal_handle);
        RCLCPP_INFO(get_logger(), "Goal aborted: %s", kStoppingText);
    };
    if (goal_threads_.stopping()) {
        end_stopping();
        return;
    }
    Machine::Ticket ticket = 0;
    if (!machine_.request_trajectory(job.times, job.joints, job.duration, &ticket)) {
        end_goal(*goal_handle, &GoalHandle::abort, make_result(kPlayerBusy, ""));
        RCLCPP_INFO(get_logger(), "%s", kNotStandbyText);
        return;
    }

    Machine::Outcome how;
    bool cancel_sent = false;
    std::optional<std::chrono::steady_clock::time_point> stop_limit;
    while ((how = machine_.outcome(ticket)) == Machine::kRunning) {
        if (!stop_limit && (goal_threads_.stopping() || ctx_.stop_requested())) {
            // The driver stops: no further sample goes out, then the goal ends.
            machine_.cancel(ticket);
            stop_limit = std::chrono::steady_clock::now() + kPlayerStopLimit;
        }
        if (stop_limit && std::chrono::steady_clock::now() >= *stop_limit) break;
        if (!cancel_sent && goal_handle->is_canceling()) {
            machine_.cancel(ticket);
            cancel_sent = true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (stop_limit) {
        end_stopping();
        return;
    }

    // The player is idle again: the outcome is final.
    if (goal_handle->is_canceling()) {
        if (end_goal(*goal_handle, &GoalHandle::canceled, make_result(-1, "has cancel"))) {
            RCLCPP_INFO(get_logger(), "Goal Canceled");
        }
        return;
    }
    switch (how) {
        case Machine::kArrived:
            if (end_goal(*goal_handle, &GoalHandle::succeed, make_result(Result::SUCCESSFUL, ""))) {
                RCLCPP_INFO(get_logger(), "Goal Succeeded");
            }
            return;
        case Machine::kNotArrived:
            end_goal(*goal_handle, &GoalHandle::abort,
                     make_result(Result::GOAL_TOLERANCE_VIOLATED,
                                 "the arm did not reach the last point within the end check"));
            break;
        case Machine::kConnectionLost:
            end_goal(*goal_handle, &GoalHandle::abort,
                     make_result(kConnectionLost, "the connection to the controller was lost"));
            break;
        default:
            end_goal(*goal_handle, &GoalHandle::abort,
                     make_result(Result::INVALID_GOAL, "the player stopped the trajectory"));
            break;
    }
    RCLCPP_INFO(get_logger(), "Goal aborted");
}
