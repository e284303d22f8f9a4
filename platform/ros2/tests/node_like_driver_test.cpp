// A node written the way the driver writes its nodes (members bound with std::bind, two
// mutually exclusive groups, a service and an action server in the default group, a state
// timer), run on 8 executor threads and stopped with SIGTERM.
#include <control_msgs/action/follow_joint_trajectory.hpp>
#include <rclcpp/rclcpp.hpp>
#include <rclcpp_action/rclcpp_action.hpp>
#include <sensor_msgs/msg/joint_state.hpp>
#include <std_msgs/msg/bool.hpp>
#include <tarvik_nq_ros_interfaces/msg/movel.hpp>
#include <tarvik_protocol/srv/one_objective_joint.hpp>

#include <signal.h>

#include <atomic>

#include "ros_test_support.hpp"

using control_msgs::action::FollowJointTrajectory;
using ros_test::eventually;
using tarvik_nq_ros_interfaces::msg::Movel;
using tarvik_protocol::srv::OneObjectiveJoint;
using namespace std::chrono_literals;
using std::placeholders::_1;
using std::placeholders::_2;

namespace
{
// Runs one node through its whole life: parameters at construction, a topic echo, a service call,
// an action goal, periodic joint states and a shutdown by signal. The fixture's start() must
// initialise rclcpp with the arguments before the node is built, because the constructor reads its
// parameters at once. The node is then spun by a background thread, while a separate client node
// is spun on the test thread, sends the requests and counts the answers. Accepted goals finish on
// threads of their own, which the node's destructor joins.
class ArmLikeNode : public rclcpp::Node
{
public:
  using GoalHandle = rclcpp_action::ServerGoalHandle<FollowJointTrajectory>;

  ArmLikeNode() : Node("nq_driver")
  {
    // Declared without a default, so it throws when no override gives a value. Coming first, it
    // stops construction before a group, publisher or timer exists.
    arm_configs_ = this->declare_parameter<std::string>("arm_configs");
    udp_cycle_ = this->declare_parameter<int>("udp_cycle", 5);
    query_group_ = this->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive);
    motion_group_ = this->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive);
    // The motion group goes to the movel subscription and the query group to the timer, so a long
    // on_movel cannot hold up the joint states. The service and the action server name no group.
    rclcpp::SubscriptionOptions motion_options;
    motion_options.callback_group = motion_group_;
    movel_result_ = this->create_publisher<std_msgs::msg::Bool>(
      "nq_driver/movel_result", rclcpp::ParametersQoS());
    movel_cmd_ = this->create_subscription<Movel>(
      "nq_driver/movel_cmd", rclcpp::ParametersQoS(), std::bind(&ArmLikeNode::on_movel, this, _1),
      motion_options);
    movj_service_ = this->create_service<OneObjectiveJoint>(
      "/robot/movj_service", std::bind(&ArmLikeNode::on_movj, this, _1, _2),
      rmw_qos_profile_services_default);
    action_server_ = rclcpp_action::create_server<FollowJointTrajectory>(
      this, "/robot/follow_joint_trajectory", std::bind(&ArmLikeNode::handle_goal, this, _1, _2),
      std::bind(&ArmLikeNode::handle_cancel, this, _1),
      std::bind(&ArmLikeNode::handle_accepted, this, _1));
    joint_states_ =
      this->create_publisher<sensor_msgs::msg::JointState>("joint_states", rclcpp::QoS(10));
    state_timer_ = this->create_wall_timer(
      std::chrono::milliseconds(udp_cycle_), std::bind(&ArmLikeNode::on_state_timer, this),
      query_group_);
    // Filled in after the timer is created, which is fine only because the node joins an executor
    // after construction. on_state_timer writes position[0], so the vector must have its size
    // before the first tick.
    joint_state_.name = {"joint1", "joint2", "joint3", "joint4", "joint5", "joint6"};
    joint_state_.position.resize(6);
  }

  ~ArmLikeNode() override
  {
    // Destroying a std::thread that is still joinable ends the process, so goal threads are joined
    // here, before the members go away.
    for (auto & t : goal_threads_) {
      t.join();
    }
  }

  std::string arm_configs_;
  int udp_cycle_ = 0;

private:
  void on_movel(const Movel::SharedPtr msg)
  {
    std_msgs::msg::Bool result;
    // The test sets only the speed, so a true result also shows that orientation.w arrived with
    // its default of 1.0.
    result.data = msg->speed == 50 && msg->pose.orientation.w == 1.0;
    movel_result_->publish(result);
  }

  void on_movj(
    const std::shared_ptr<OneObjectiveJoint::Request> req,
    std::shared_ptr<OneObjectiveJoint::Response> res)
  {
    res->result = req->size == 6 ? 0 : -1;
    res->message = req->size == 6 ? "movj cmd success." : "moveJ cmd refuse";
  }

  rclcpp_action::GoalResponse handle_goal(
    const rclcpp_action::GoalUUID &, std::shared_ptr<const FollowJointTrajectory::Goal>)
  {
    // Accepting with execute moves the goal straight to the executing state, from which
    // handle_accepted may finish it.
    return rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
  }
  rclcpp_action::CancelResponse handle_cancel(const std::shared_ptr<GoalHandle>)
  {
    return rclcpp_action::CancelResponse::ACCEPT;
  }
  void handle_accepted(const std::shared_ptr<GoalHandle> goal_handle)
  {
    // The goal is finished on its own thread, so the executor thread returns at once. Capturing
    // the handle by value keeps the goal alive until that thread is done.
    goal_threads_.emplace_back([goal_handle]() {
      auto result = std::make_shared<FollowJointTrajectory::Result>();
      // Two points give 1002 and an abort; the three points the test sends give 0 and a success.
      result->error_code = goal_handle->get_goal()->trajectory.points.size() < 3 ? 1002 : 0;
      if (result->error_code != 0) {
        goal_handle->abort(result);
      } else {
        goal_handle->succeed(result);
      }
    });
  }

  void on_state_timer()
  {
    // The same message is changed and published on every tick without a lock. That holds because
    // the timer's group is mutually exclusive, so two ticks never overlap.
    joint_state_.position[0] += 0.01745;
    joint_state_.header.stamp = this->now();
    joint_states_->publish(joint_state_);
  }

  rclcpp::CallbackGroup::SharedPtr query_group_, motion_group_;
  rclcpp::Publisher<std_msgs::msg::Bool>::SharedPtr movel_result_;
  rclcpp::Subscription<Movel>::SharedPtr movel_cmd_;
  rclcpp::Service<OneObjectiveJoint>::SharedPtr movj_service_;
  rclcpp_action::Server<FollowJointTrajectory>::SharedPtr action_server_;
  rclcpp::Publisher<sensor_msgs::msg::JointState>::SharedPtr joint_states_;
  rclcpp::TimerBase::SharedPtr state_timer_;
  sensor_msgs::msg::JointState joint_state_;
  std::vector<std::thread> goal_threads_;  // only the executor's default group appends
};

class NodeLikeDriverTest : public ros_test::RosTest
{
protected:
  // Left empty so that each test can choose its arguments and call start() itself.
  void SetUp() override {}
  void start(const std::vector<std::string> & args)
  {
    // argv points into the strings of args, so these must stay alive until init returns.
    std::vector<const char *> argv{"nq_driver"};
    for (const auto & a : args) {
      argv.push_back(a.c_str());
    }
    // Handlers for all signals are requested because the test raises SIGTERM, which would
    // otherwise kill the test process.
    rclcpp::init(
      static_cast<int>(argv.size()), argv.data(),
      rclcpp::InitOptions(rcutils_get_default_allocator()), rclcpp::SignalHandlerOptions::All);
  }
};
}  // namespace

TEST_F(NodeLikeDriverTest, MissingStaticallyTypedParameterStopsConstruction)
{
  start({});
  try {
    ArmLikeNode node;
    FAIL() << "constructed without arm_configs";
  } catch (const rclcpp::exceptions::UninitializedStaticallyTypedParameterException & e) {
    EXPECT_STREQ(e.what(), "Statically typed parameter 'arm_configs' must be initialized.");
  }
}

TEST_F(NodeLikeDriverTest, ServesTopicsServiceAndActionOnEightThreadsUntilSigterm)
{
  start({"--ros-args", "-p", "arm_configs:=/tmp/devices.yaml", "-p", "udp_cycle:=5"});
  auto arm = std::make_shared<ArmLikeNode>();
  EXPECT_EQ(arm->arm_configs_, "/tmp/devices.yaml");
  rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 8, true);
  executor.add_node(arm);
  std::thread spinner([&]() { executor.spin(); });

  // Kept off the arm's executor: its callbacks run only while the test thread spins
  // client_executor.
  auto client = std::make_shared<rclcpp::Node>("test_client");
  std::atomic<int> movel_true{0}, joint_states{0};
  std::atomic<int32_t> last_stamp_sec{0};
  auto result_sub = client->create_subscription<std_msgs::msg::Bool>(
    "/nq_driver/movel_result", rclcpp::ParametersQoS(),
    [&](const std_msgs::msg::Bool & m) { movel_true += m.data; });
  auto joint_sub = client->create_subscription<sensor_msgs::msg::JointState>(
    "/joint_states", 10, [&](sensor_msgs::msg::JointState::ConstSharedPtr m) {
      ++joint_states;
      last_stamp_sec = m->header.stamp.sec;
    });
  auto movel_pub = client->create_publisher<Movel>("/nq_driver/movel_cmd", rclcpp::ParametersQoS());
  auto movj = client->create_client<OneObjectiveJoint>("/robot/movj_service");
  auto trajectory =
    rclcpp_action::create_client<FollowJointTrajectory>(client, "/robot/follow_joint_trajectory");
  rclcpp::executors::SingleThreadedExecutor client_executor;
  client_executor.add_node(client);

  Movel movel;
  movel.speed = 50;
  movel_pub->publish(movel);
  auto request = std::make_shared<OneObjectiveJoint::Request>();
  request->size = 6;
  auto response = movj->async_send_request(request);
  ASSERT_EQ(
    client_executor.spin_until_future_complete(response, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(response.get()->message, "movj cmd success.");

  FollowJointTrajectory::Goal goal;
  goal.trajectory.points.resize(3);
  rclcpp_action::Client<FollowJointTrajectory>::SendGoalOptions options;
  std::atomic<int> succeeded{0};
  // Adds 1 only if the goal succeeded and its error code is 0, so an abort leaves the count at 0.
  options.result_callback = [&](const auto & wrapped) {
    succeeded +=
      wrapped.code == rclcpp_action::ResultCode::SUCCEEDED && wrapped.result->error_code == 0;
  };
  // This future is ready once the goal is accepted or refused, not when it is finished; a refusal
  // gives a null handle. The outcome comes later through result_callback.
  auto goal_future = trajectory->async_send_goal(goal, options);
  ASSERT_EQ(
    client_executor.spin_until_future_complete(goal_future, 5s), rclcpp::FutureReturnCode::SUCCESS);
  ASSERT_NE(goal_future.get(), nullptr);

  // Waits for all three kinds of answer, at most 5 s. At a 5 ms period, ten joint states need
  // about 50 ms.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while ((movel_true == 0 || joint_states < 10 || succeeded == 0) &&
         std::chrono::steady_clock::now() < end) {
    client_executor.spin_some();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(movel_true, 1);
  EXPECT_GE(joint_states, 10);
  EXPECT_GT(last_stamp_sec, 0);
  EXPECT_EQ(succeeded, 1);

  // The signal handler shuts the context down, which makes spin() return. Joining first means that
  // ok() is read after the shutdown has taken effect.
  raise(SIGTERM);
  spinner.join();
  EXPECT_FALSE(rclcpp::ok());
}
