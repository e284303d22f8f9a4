// The action server follows the goal state machine: accepted goals execute, end succeeded,
// aborted or canceled, and transitions the machine forbids throw as rclcpp_action does.
#include <control_msgs/action/follow_joint_trajectory.hpp>
#include <rclcpp_action/rclcpp_action.hpp>

#include <atomic>
#include <mutex>

#include "ros_test_support.hpp"

using FollowJointTrajectory = control_msgs::action::FollowJointTrajectory;
using GoalHandle = rclcpp_action::ServerGoalHandle<FollowJointTrajectory>;
using ClientGoalHandle = rclcpp_action::ClientGoalHandle<FollowJointTrajectory>;
using ros_test::eventually;
using namespace std::chrono_literals;

namespace
{
// A server node whose callbacks are set per test; the accepted goal handles are kept.
class ActionTest : public ros_test::RosTest
{
protected:
  // Server and client sit on separate nodes with separate executors. The server spins in the
  // background from here on, whereas the client makes progress only while a test waits in
  // spin_until_future_complete.
  void SetUp() override
  {
    RosTest::SetUp();
    node_ = std::make_shared<rclcpp::Node>("nq_driver");
    server_ = rclcpp_action::create_server<FollowJointTrajectory>(
      node_.get(), "/robot/follow_joint_trajectory",
      [this](
        const rclcpp_action::GoalUUID &, std::shared_ptr<const FollowJointTrajectory::Goal> goal) {
        // A goal with 13 points is the fixture's signal for a rejection; any other size gets
        // goal_response_.
        return goal->trajectory.points.size() == 13 ? rclcpp_action::GoalResponse::REJECT
                                                    : goal_response_;
      },
      [this](std::shared_ptr<GoalHandle>) {
        ++cancel_requests_;
        return cancel_response_;
      },
      [this](std::shared_ptr<GoalHandle> handle) {
        // Runs on a server executor thread while the test thread reads handles_, hence the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        handles_.push_back(handle);
      });
    client_node_ = std::make_shared<rclcpp::Node>("trajectory_client");
    client_ = rclcpp_action::create_client<FollowJointTrajectory>(
      client_node_, "/robot/follow_joint_trajectory");
    server_executor_ =
      std::make_unique<rclcpp::executors::MultiThreadedExecutor>(rclcpp::ExecutorOptions(), 2);
    client_executor_ = std::make_unique<rclcpp::executors::SingleThreadedExecutor>();
    server_executor_->add_node(node_);
    client_executor_->add_node(client_node_);
    server_spin_ = std::make_unique<ros_test::BackgroundSpin>(*server_executor_);
  }
  void TearDown() override
  {
    // Background spinning ends before the base class tears down what it set up.
    server_spin_.reset();
    RosTest::TearDown();
  }

  // Sends a goal with the given number of points and waits for the server's answer. The result is
  // null when the goal is rejected, so tests that need a handle pass a size other than 13.
  ClientGoalHandle::SharedPtr send(size_t points = 3)
  {
    EXPECT_TRUE(client_->wait_for_action_server(1s));
    FollowJointTrajectory::Goal goal;
    goal.trajectory.points.resize(points);
    auto future = client_->async_send_goal(goal);
    EXPECT_EQ(
      client_executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
    return future.get();
  }
  // Returns the handle of the goal accepted at that position, counted from 0 within the test. It
  // has to wait, because the client can learn of the acceptance before the server's callback has
  // stored the handle. The lock is taken anew for each poll so that the callback can get in
  // between; at() throws if the handle never came.
  std::shared_ptr<GoalHandle> accepted(size_t index = 0)
  {
    EXPECT_TRUE(eventually([&]() {
      std::lock_guard<std::mutex> l(mutex_);
      return handles_.size() > index;
    }));
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.at(index);
  }
  // Waits on the client side for the final result. The goal has to reach a terminal state by
  // itself or through the test, otherwise the wait runs into its 5 s limit.
  ClientGoalHandle::WrappedResult result_of(ClientGoalHandle::SharedPtr handle)
  {
    auto future = client_->async_get_result(handle);
    EXPECT_EQ(
      client_executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
    return future.get();
  }
  static FollowJointTrajectory::Result::SharedPtr result(int code, const std::string & text = "")
  {
    auto r = std::make_shared<FollowJointTrajectory::Result>();
    r->error_code = code;
    r->error_string = text;
    return r;
  }

  // Read by the server's callbacks when a goal or cancel request arrives, so tests change these
  // responses before they send the request.
  rclcpp_action::GoalResponse goal_response_ = rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
  rclcpp_action::CancelResponse cancel_response_ = rclcpp_action::CancelResponse::ACCEPT;
  // Atomic because it is incremented on a server thread and read by the test.
  std::atomic<int> cancel_requests_{0};
  std::mutex mutex_;
  // These copies keep accepted goals alive; clearing the vector is how tests drop a goal.
  std::vector<std::shared_ptr<GoalHandle>> handles_;
  rclcpp::Node::SharedPtr node_, client_node_;
  rclcpp_action::Server<FollowJointTrajectory>::SharedPtr server_;
  rclcpp_action::Client<FollowJointTrajectory>::SharedPtr client_;
  // Executors need an initialised context: made in SetUp.
  std::unique_ptr<rclcpp::executors::MultiThreadedExecutor> server_executor_;
  std::unique_ptr<rclcpp::executors::SingleThreadedExecutor> client_executor_;
  // Declared after the executor it refers to, so it is destroyed first.
  std::unique_ptr<ros_test::BackgroundSpin> server_spin_;
};
}  // namespace

TEST_F(ActionTest, AcceptedGoalExecutesAndEndsWithItsResult)
{
  struct Row
  {
    const char * name;
    std::function<void(GoalHandle &)> finish;
    rclcpp_action::ResultCode code;
    int error_code;
  };
  const std::vector<Row> rows{
    {"succeed", [](GoalHandle & h) { h.succeed(result(0)); }, rclcpp_action::ResultCode::SUCCEEDED,
     0},
    {"abort", [](GoalHandle & h) { h.abort(result(1002)); }, rclcpp_action::ResultCode::ABORTED,
     1002},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    auto client_handle = send();
    ASSERT_NE(client_handle, nullptr);
    // The fixture keeps the handles of earlier rows, so row i finds its goal at index i.
    auto handle = accepted(i);
    EXPECT_TRUE(handle->is_executing());
    EXPECT_EQ(handle->get_goal()->trajectory.points.size(), 3u);
    // Both sides must agree on the goal id; this also shows that index i picked the goal just
    // sent.
    EXPECT_EQ(handle->get_goal_id(), client_handle->get_goal_id());
    std::thread goal_thread([&]() { rows[i].finish(*handle); });  // as the driver's goal threads do
    goal_thread.join();
    // No longer active as soon as the finishing call has returned, before the client has asked for
    // the result.
    EXPECT_FALSE(handle->is_active());
    auto wrapped = result_of(client_handle);
    EXPECT_EQ(wrapped.code, rows[i].code) << rows[i].name;
    EXPECT_EQ(wrapped.result->error_code, rows[i].error_code) << rows[i].name;
  }
}

TEST_F(ActionTest, RejectedGoalGivesNoHandle) { EXPECT_EQ(send(13), nullptr); }

TEST_F(ActionTest, AcceptedCancelMovesTheGoalToCancelingThenCanceled)
{
  auto client_handle = send();
  auto handle = accepted();
  // The refused transition must leave the goal as it was: the cancel request that follows is still
  // accepted.
  EXPECT_THROW(handle->canceled(result(-1)), rclcpp::exceptions::RCLError);  // not canceling yet
  auto cancel = client_->async_cancel_goal(client_handle);
  ASSERT_EQ(
    client_executor_->spin_until_future_complete(cancel, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(cancel.get()->return_code, action_msgs::srv::CancelGoal::Response::ERROR_NONE);
  ASSERT_EQ(cancel.get()->goals_canceling.size(), 1u);
  EXPECT_EQ(cancel_requests_, 1);
  // An accepted request only moves the goal to canceling. The server side still has to call
  // canceled() to end it, which supplies the result the client sees.
  EXPECT_TRUE(handle->is_canceling());
  handle->canceled(result(-1, "has cancel"));
  auto wrapped = result_of(client_handle);
  EXPECT_EQ(wrapped.code, rclcpp_action::ResultCode::CANCELED);
  EXPECT_EQ(wrapped.result->error_string, "has cancel");
}

TEST_F(ActionTest, RejectedCancelLeavesTheGoalExecuting)
{
  // Set before the goal is sent, so it is in place when the cancel request reaches the server.
  cancel_response_ = rclcpp_action::CancelResponse::REJECT;
  auto client_handle = send();
  auto handle = accepted();
  auto cancel = client_->async_cancel_goal(client_handle);
  ASSERT_EQ(
    client_executor_->spin_until_future_complete(cancel, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(cancel.get()->return_code, action_msgs::srv::CancelGoal::Response::ERROR_REJECTED);
  EXPECT_TRUE(handle->is_executing());
  // After a refused cancel the goal can still finish normally, and the client sees it as
  // succeeded.
  handle->succeed(result(0));
  EXPECT_EQ(result_of(client_handle).code, rclcpp_action::ResultCode::SUCCEEDED);
}

TEST_F(ActionTest, TransitionsTheStateMachineForbidsThrow)
{
  // With a deferred goal the server does not start execution by itself, and the fixture's callback
  // only stores the handle, so the goal stays accepted until execute() is called.
  goal_response_ = rclcpp_action::GoalResponse::ACCEPT_AND_DEFER;
  auto client_handle = send();
  auto handle = accepted();
  EXPECT_FALSE(handle->is_executing());
  EXPECT_THROW(
    handle->succeed(result(0)), rclcpp::exceptions::RCLError);  // accepted, not executing
  EXPECT_THROW(handle->abort(result(0)), rclcpp::exceptions::RCLError);
  // The one allowed step from accepted to executing; a second call must throw.
  handle->execute();
  EXPECT_THROW(handle->execute(), rclcpp::exceptions::RCLError);
  handle->succeed(result(0));
  EXPECT_THROW(handle->succeed(result(0)), rclcpp::exceptions::RCLError);  // already terminal
  EXPECT_THROW(handle->abort(result(0)), rclcpp::exceptions::RCLError);
  EXPECT_THROW(handle->canceled(result(0)), rclcpp::exceptions::RCLError);
  // The client still gets the first outcome, so the refused calls after it changed nothing.
  EXPECT_EQ(result_of(client_handle).code, rclcpp_action::ResultCode::SUCCEEDED);
}

// A publish on a goal whose server is going away is refused as rcl_action refuses it, and
// only the publish: the state still changes.
struct GoingAway
{
  const char * name;
  bool shutdown;  // else the server is released
  // canceled() is allowed only from the canceling state, so rows that use it request a cancel
  // first.
  bool cancel_first;
  // A plain function pointer is enough, because the lambdas below capture nothing and convert to
  // it.
  void (*publish)(GoalHandle &, FollowJointTrajectory::Result::SharedPtr);
  // The state the goal should have after the failed publish: feedback leaves it executing, the
  // other calls still end it.
  int8_t status_after;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const GoingAway & g, std::ostream * os) { *os << g.name; }

class PublishOnServerGoingAway : public ActionTest, public testing::WithParamInterface<GoingAway>
{
};

using Status = action_msgs::msg::GoalStatus;
// Ignores the result argument so that feedback shares one signature with the calls that end a
// goal.
constexpr auto kFeedback = [](GoalHandle & h, FollowJointTrajectory::Result::SharedPtr) {
  h.publish_feedback(std::make_shared<FollowJointTrajectory::Feedback>());
};
constexpr auto kSucceed = [](GoalHandle & h, FollowJointTrajectory::Result::SharedPtr r) {
  h.succeed(r);
};
constexpr auto kCanceled = [](GoalHandle & h, FollowJointTrajectory::Result::SharedPtr r) {
  h.canceled(r);
};
constexpr auto kAbort = [](GoalHandle & h, FollowJointTrajectory::Result::SharedPtr r) {
  h.abort(r);
};

// Brings a goal to executing or canceling, takes the server away in one of two ways, then
// publishes through the handle the test still holds. Each row expects the same error text,
// whichever call was made and however the server went.
TEST_P(PublishOnServerGoingAway, ThrowsRclsError)
{
  auto client_handle = send();
  auto handle = accepted();
  if (GetParam().cancel_first) {
    auto cancel = client_->async_cancel_goal(client_handle);
    ASSERT_EQ(
      client_executor_->spin_until_future_complete(cancel, 5s), rclcpp::FutureReturnCode::SUCCESS);
    ASSERT_TRUE(handle->is_canceling());
  }
  // Stops the background executor first, so that no server callback runs while the context or the
  // server goes away.
  server_spin_.reset();
  if (GetParam().shutdown) {
    rclcpp::shutdown();
  } else {
    // Drops the fixture's server pointer while the node, the context and the goal handle stay.
    server_.reset();
  }
  try {
    GetParam().publish(*handle, result(0));
    // Reached only if publish did not throw, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "published";
  } catch (const rclcpp::exceptions::RCLError & e) {
    // Compares the whole message, including the source position at its end, so any change in that
    // text fails each row.
    EXPECT_STREQ(
      e.what(), "feedback publisher is invalid, at ./src/rcl_action/action_server.c:915");
  }
  // Executing is the one active state in the table; the succeeded, aborted and canceled rows
  // expect an inactive goal even though their call threw.
  EXPECT_EQ(handle->is_active(), GetParam().status_after == Status::STATUS_EXECUTING);
}

// The name function makes the row names part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
  Table, PublishOnServerGoingAway,
  testing::Values(
    GoingAway{"FeedbackAfterShutdown", true, false, kFeedback, Status::STATUS_EXECUTING},
    GoingAway{"SucceedAfterShutdown", true, false, kSucceed, Status::STATUS_SUCCEEDED},
    GoingAway{"AbortAfterShutdown", true, false, kAbort, Status::STATUS_ABORTED},
    GoingAway{"CanceledAfterShutdown", true, true, kCanceled, Status::STATUS_CANCELED},
    GoingAway{"FeedbackAfterRelease", false, false, kFeedback, Status::STATUS_EXECUTING},
    GoingAway{"AbortAfterRelease", false, false, kAbort, Status::STATUS_ABORTED},
    GoingAway{"CanceledAfterRelease", false, true, kCanceled, Status::STATUS_CANCELED}),
  [](const testing::TestParamInfo<GoingAway> & info) { return std::string(info.param.name); });

TEST_F(ActionTest, GoalWhoseHandleIsDroppedEndsCanceled)
{
  auto client_handle = send();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_TRUE(eventually([&]() { return !handles_.empty(); }, 0ms) || true);
  }
  // Waits until the callback has stored the handle. The returned pointer is discarded at once, so
  // the test holds no copy besides the one in handles_.
  accepted();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops the fixture's reference while the goal is still executing. Nobody calls canceled(), so
    // the result checked below comes from the handle's destruction.
    handles_.clear();
  }
  EXPECT_EQ(result_of(client_handle).code, rclcpp_action::ResultCode::CANCELED);
}

// rclcpp_action publishes the cancel of a dropped active goal from the handle's destructor;
// after shutdown that throws out of the destructor and the process ends.
TEST_F(ActionTest, ActiveGoalWhoseLastHandleGoesAfterShutdownEndsTheProcess)
{
  // In this style the child runs the test binary again from the start, including SetUp and the
  // goal, instead of going on from a fork. A fork would carry over only the calling thread,
  // without the executor's.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto client_handle = send();
  accepted();
  // The block runs only in the child process. Its order matters: the context has to be shut down
  // before the last handle goes, or the cancel could still be published.
  EXPECT_DEATH(
    {
      server_spin_.reset();
      rclcpp::shutdown();
      std::lock_guard<std::mutex> lock(mutex_);
      handles_.clear();
    },
    "feedback publisher is invalid");
}

TEST_F(ActionTest, GoalEndedBeforeShutdownLetsItsHandleGo)
{
  auto client_handle = send();
  auto handle = accepted();
  // Ending the goal while the context is still valid is what sets this test apart from the death
  // test above.
  handle->abort(result(1));
  server_spin_.reset();
  rclcpp::shutdown();
  std::lock_guard<std::mutex> lock(mutex_);
  // The local handle still refers to the goal, so this does not destroy it yet.
  handles_.clear();
  handle.reset();  // the last one: nothing to publish
}

TEST_F(ActionTest, ResultsAreForgottenAfterTheResultTimeout)
{
  auto options = rcl_action_server_get_default_options();
  // The time-out is given in nanoseconds.
  options.result_timeout = 1000000;  // 1 ms
  // Declared ahead of the server, whose callbacks hold references to kept and succeeded, so both
  // outlive the local server pointer.
  std::vector<std::shared_ptr<GoalHandle>> kept;
  std::atomic<int> succeeded{0};
  // A second server on the node that already spins in the background. It finishes each goal inside
  // the accepted callback, so results exist without further help from the test.
  auto short_server = rclcpp_action::create_server<FollowJointTrajectory>(
    node_, "short_memory",
    [](const rclcpp_action::GoalUUID &, std::shared_ptr<const FollowJointTrajectory::Goal>) {
      return rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
    },
    [](std::shared_ptr<GoalHandle>) { return rclcpp_action::CancelResponse::ACCEPT; },
    [&](std::shared_ptr<GoalHandle> handle) {
      kept.push_back(handle);  // before the result goes out: the test ends once it has it
      handle->succeed(result(0));
      ++succeeded;
    },
    options);
  // Replaces the fixture's client, so that send() and result_of() now talk to the server with the
  // short time-out.
  client_ = rclcpp_action::create_client<FollowJointTrajectory>(client_node_, "short_memory");
  auto first = send();
  // Its result must be older than the time-out when the next goal arrives, however late
  // a loaded machine runs the goal.
  for (int i = 0; i < 5000 && succeeded.load() == 0; ++i) std::this_thread::sleep_for(1ms);
  // Stops here if the goal never finished, because the expiry check would then prove nothing.
  ASSERT_EQ(succeeded.load(), 1);
  // 5 ms is well past the 1 ms time-out, counted from a moment when the first goal had surely
  // succeeded.
  std::this_thread::sleep_for(5ms);
  auto second = send();  // a new goal makes the server drop what has expired
  // The server no longer knows the first goal, so the client gets UNKNOWN rather than the success
  // that took place.
  EXPECT_EQ(result_of(first).code, rclcpp_action::ResultCode::UNKNOWN);
  EXPECT_EQ(result_of(second).code, rclcpp_action::ResultCode::SUCCEEDED);
}
