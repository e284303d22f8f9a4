// Goal threads: a refusal of the ROS layer ends one goal's work, never the process, and
// nothing starts once the owner waits for all of them.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rcl/error_handling.h>
#include <rclcpp/exceptions.hpp>

#include "goal_threads.h"

namespace {

struct Reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    GoalThreads::Report sink() {
        return [this](const std::string& what) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(what);
        };
    }
};

TEST(GoalThreads, WorkThatThrowsIsReportedAndTheProcessLives) {
    Reports reports;
    GoalThreads threads(reports.sink());
    ASSERT_TRUE(threads.start([] {
        // As rclcpp_action throws it when rcl refuses a publish on a server going away.
        rcl_set_error_state("feedback publisher is invalid", "./src/rcl_action/action_server.c", 915);
        rclcpp::exceptions::throw_from_rcl_error(RCL_RET_ERROR);
    }));
    threads.stop_and_join();
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0], "feedback publisher is invalid, at ./src/rcl_action/action_server.c:915");
}

TEST(GoalThreads, NothingStartsOnceStopping) {
    Reports reports;
    GoalThreads threads(reports.sink());
    threads.stop_and_join();
    std::atomic<bool> ran{false};
    EXPECT_FALSE(threads.start([&] { ran = true; }));
    threads.stop_and_join();  // would wait for a thread that started all the same
    EXPECT_FALSE(ran.load());
}

}  // namespace
