// The trajectory action end to end: goals play, cancel, fail and are refused with
// their error codes; shutdown while a goal runs is orderly.
#include <cmath>
#include <csignal>
#include <future>
#include <limits>

#include "driver_clients.h"

using namespace driver_test;
using Result = FollowJointTrajectory::Result;
using rclcpp_action::ResultCode;

namespace {

size_t streamed(const nq::sim::SimController& sim) { return sim.requests("movej_canfd").size(); }

TEST_F(DriverWithArm, GoalPlaysAndSucceeds) {
    start_ready();
    TrajectoryClient client(observer_);
    const auto result = client.play(ramp_goal(0.2, 0.5));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, ResultCode::SUCCEEDED);
    EXPECT_EQ(result->result->error_code, Result::SUCCESSFUL);
    EXPECT_EQ(result->result->error_string, "");
    // Samples at 0, 0.005, ... up to the first not below 0.5 s; the last may still
    // be on their way when the arm is already within the arrival band.
    EXPECT_TRUE(eventually([&] { return streamed(sim) == 101u; }, 2000ms)) << streamed(sim);
    EXPECT_TRUE(eventually([&] { return std::fabs(arm->joints()[0] - 0.2 * kRadToDeg) < 0.01; }, 2000ms));
}

TEST_F(DriverWithArm, GoalNamingTheJointsInAnotherOrderMovesEachJointByName) {
    start_ready();
    TrajectoryClient client(observer_);
    std::vector<double> last = {0, 0, 0, 0, 0, 0.3};  // only joint1, listed last
    const auto result =
        client.play(make_goal({0, 0.2, 0.4}, {std::vector<double>(6, 0.0), std::vector<double>(6, 0.0), last},
                              {"joint6", "joint2", "joint3", "joint4", "joint5", "joint1"}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, ResultCode::SUCCEEDED);
    EXPECT_TRUE(eventually([&] { return std::fabs(arm->joints()[0] - 0.3 * kRadToDeg) < 0.01; }, 2000ms));
    EXPECT_NEAR(arm->joints()[5], 0.0, 0.01);
}

struct InvalidGoal {
    const char* name;
    FollowJointTrajectory::Goal goal;
    int32_t error_code;
};

void PrintTo(const InvalidGoal& g, std::ostream* os) { *os << g.name; }

class InvalidGoals : public DriverWithArm, public testing::WithParamInterface<InvalidGoal> {};

TEST_P(InvalidGoals, AreAbortedWithTheirErrorCodeAndNothingMoves) {
    start_ready();
    TrajectoryClient client(observer_);
    const auto result = client.play(GetParam().goal);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, ResultCode::ABORTED);
    EXPECT_EQ(result->result->error_code, GetParam().error_code);
    if (GetParam().error_code != 1002) {
        EXPECT_FALSE(result->result->error_string.empty());
    }
    EXPECT_EQ(streamed(sim), 0u);
}

const std::vector<double> kZero(6, 0.0);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, InvalidGoals,
    testing::Values(
        InvalidGoal{"TwoPoints", make_goal({0, 1}, {kZero, kZero}), 1002},
        InvalidGoal{"FiveJointNames",
                    make_goal({0, 1, 2}, {kZero, kZero, kZero}, {"joint1", "joint2", "joint3", "joint4", "joint5"}),
                    Result::INVALID_JOINTS},
        InvalidGoal{
            "UnknownJointName",
            make_goal({0, 1, 2}, {kZero, kZero, kZero}, {"joint1", "joint2", "joint3", "joint4", "joint5", "wrist"}),
            Result::INVALID_JOINTS},
        InvalidGoal{
            "RepeatedJointName",
            make_goal({0, 1, 2}, {kZero, kZero, kZero}, {"joint1", "joint1", "joint3", "joint4", "joint5", "joint6"}),
            Result::INVALID_JOINTS},
        InvalidGoal{"EqualTimes", make_goal({0, 1, 1}, {kZero, kZero, kZero}), Result::INVALID_GOAL},
        InvalidGoal{"DecreasingTimes", make_goal({0, 2, 1}, {kZero, kZero, kZero}), Result::INVALID_GOAL},
        InvalidGoal{"AllAtOneTime", make_goal({0, 0, 0}, {kZero, kZero, kZero}), Result::INVALID_GOAL},
        InvalidGoal{"NonFinitePosition", make_goal({0, 1, 2}, {kZero, {0, 0, kNaN, 0, 0, 0}, kZero}),
                    Result::INVALID_GOAL},
        InvalidGoal{"TooFewPositions", make_goal({0, 1, 2}, {kZero, {0, 0, 0, 0, 0}, kZero}), Result::INVALID_GOAL},
        InvalidGoal{"EndlessTrajectory", make_goal({0, 1, 1e7}, {kZero, kZero, kZero}), Result::INVALID_GOAL}),
    [](const testing::TestParamInfo<InvalidGoal>& info) { return std::string(info.param.name); });

TEST_F(DriverWithArm, CancelStopsTheStreamBeforeTheGoalReportsCanceled) {
    start_ready();
    TrajectoryClient client(observer_);
    auto goal = client.send(ramp_goal(0.5, 4.0));
    ASSERT_TRUE(goal);
    ASSERT_TRUE(eventually([&] { return streamed(sim) >= 50; }));
    ASSERT_TRUE(client.cancel(goal));
    const auto result = client.result(goal);
    ASSERT_TRUE(result.has_value());
    const size_t at_result = streamed(sim);
    EXPECT_EQ(result->code, ResultCode::CANCELED);
    EXPECT_EQ(result->result->error_code, -1);
    EXPECT_EQ(result->result->error_string, "has cancel");
    // Nothing streamed once canceled: the controller may still be reading the
    // sample sent just before the result, never a later one.
    std::this_thread::sleep_for(200ms);
    const size_t settled = streamed(sim);
    EXPECT_LE(settled, at_result + 1);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(streamed(sim), settled);
    EXPECT_LT(at_result, 400u);  // far from the 801 samples of the whole trajectory
    // The player is free again.
    const auto next = client.play(ramp_goal(0.1, 0.3));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->code, ResultCode::SUCCEEDED);
}

TEST_F(DriverWithArm, SecondGoalWhileOnePlaysIsAbortedBusy) {
    start_ready();
    TrajectoryClient client(observer_);
    auto first = client.send(ramp_goal(0.3, 1.5));
    ASSERT_TRUE(first);
    ASSERT_TRUE(eventually([&] { return streamed(sim) >= 5; }));
    const auto second = client.play(ramp_goal(0.1, 0.5));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->code, ResultCode::ABORTED);
    EXPECT_EQ(second->result->error_code, 1001);
    const auto done = client.result(first);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->code, ResultCode::SUCCEEDED);
}

TEST_F(DriverWithArm, LostConnectionAbortsTheGoalWithItsCause) {
    start_ready();
    TrajectoryClient client(observer_);
    auto goal = client.send(ramp_goal(0.5, 4.0));
    ASSERT_TRUE(goal);
    ASSERT_TRUE(eventually([&] { return streamed(sim) >= 20; }));
    sim.send(sim.connections() - 1, nq::sim::close_connection());  // the driver's connection
    const auto result = client.result(goal);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, ResultCode::ABORTED);
    EXPECT_EQ(result->result->error_code, 1003);
    EXPECT_NE(result->result->error_string.find("connection"), std::string::npos);
}

TEST_F(DriverWithArm, ArmThatDoesNotFollowAbortsTheGoal) {
    start_ready();
    sim.on("movej_canfd", nq::sim::no_answer());  // the arm ignores the set-points
    TrajectoryClient client(observer_);
    const auto result = client.play(ramp_goal(0.5, 0.3));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, ResultCode::ABORTED);
    EXPECT_EQ(result->result->error_code, Result::GOAL_TOLERANCE_VIOLATED);
    EXPECT_FALSE(result->result->error_string.empty());
}

// A node on a context of its own, as a client in another process: the driver's shutdown
// leaves it running.
class SeparateClient {
public:
    SeparateClient() {
        rclcpp::InitOptions options;
        options.shutdown_on_signal = false;
        options.auto_initialize_logging(false);
        context_->init(0, nullptr, options);
        node_ = std::make_shared<rclcpp::Node>("trajectory_client", rclcpp::NodeOptions().context(context_));
        rclcpp::ExecutorOptions executor_options;
        executor_options.context = context_;
        executor_ = std::make_unique<rclcpp::executors::SingleThreadedExecutor>(executor_options);
        executor_->add_node(node_);
        spinner_ = std::make_unique<SpinningThread>(*executor_);
    }
    ~SeparateClient() {
        spinner_.reset();
        context_->shutdown("test done");
    }
    const rclcpp::Node::SharedPtr& node() const { return node_; }

private:
    rclcpp::Context::SharedPtr context_ = std::make_shared<rclcpp::Context>();
    rclcpp::Node::SharedPtr node_;
    std::unique_ptr<rclcpp::executors::SingleThreadedExecutor> executor_;
    std::unique_ptr<SpinningThread> spinner_;
};

class GoalAtStop : public DriverWithArm, public testing::WithParamInterface<int> {};

// SIGINT (through the state timer), SIGTERM (rclcpp's handler) and a shutdown of the context
// by another part of the process (0): the goal ends before the context shuts down, so its
// client gets the result; after that none would reach it, and rcl would refuse to send it.
TEST_P(GoalAtStop, PlayingGoalEndsAbortedWithAResultAndTheStreamStops) {
    start_ready();
    SeparateClient remote;
    TrajectoryClient client(remote.node());
    auto goal = client.send(ramp_goal(0.5, 4.0));
    ASSERT_TRUE(goal);
    const auto result = client.ask_result(goal);  // as clients do once the goal is accepted
    ASSERT_TRUE(eventually([&] { return streamed(sim) >= 20; }));
    if (GetParam() == 0) {
        rclcpp::shutdown();
    } else {
        std::raise(GetParam());
    }
    EXPECT_EQ(wait_exit(), 0);
    const size_t at_exit = streamed(sim);
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get().code, ResultCode::ABORTED);
    EXPECT_EQ(result.get().result->error_code, Result::INVALID_GOAL);
    EXPECT_EQ(result.get().result->error_string, "the driver is stopping");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(streamed(sim), at_exit);
    EXPECT_LT(at_exit, 400u);  // far from the 801 samples of the whole trajectory
}

INSTANTIATE_TEST_SUITE_P(Signals, GoalAtStop, testing::Values(SIGINT, SIGTERM, 0), [](const auto& info) {
    return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "Shutdown");
});

}  // namespace
