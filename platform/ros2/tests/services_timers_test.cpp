// Services answer on the service's executor and complete on the client's; wall timers keep
// their period and are never re-entered.
#include <tarvik_protocol/srv/ctrl_tool.hpp>

#include <atomic>

#include "ros_test_support.hpp"

using ros_test::eventually;
using tarvik_protocol::srv::CtrlTool;
using namespace std::chrono_literals;

namespace
{
// Runs services and wall timers on real nodes and executors. A request goes from the test thread
// to a server whose executor spins on a BackgroundSpin thread, and the reply reaches the caller
// once the client's node is spun. The timer tests count callbacks in atomics, since the spin
// thread writes them while the test thread polls them through eventually.
class ServicesTimersTest : public ros_test::RosTest
{
};

struct ToolServer
{
  void on_request(
    const std::shared_ptr<CtrlTool::Request> request, std::shared_ptr<CtrlTool::Response> response)
  {
    // The size field is checked against 2, not against the length of data: the test sends two
    // values both times, so size 2 gives 0 and "ok", size 3 gives -2 and "size".
    response->result = request->size == 2 ? 0 : -2;
    response->message = request->size == 2 ? "ok" : "size";
  }
};
}  // namespace

TEST_F(ServicesTimersTest, RequestIsAnsweredThroughTheClientsExecutor)
{
  auto server_node = std::make_shared<rclcpp::Node>("server");
  // The bound callback holds a raw pointer to this handler, so it must outlive the service and the
  // spinning thread.
  ToolServer handler;
  auto service = server_node->create_service<CtrlTool>(
    "/robot/ctrl_tool_service",
    std::bind(&ToolServer::on_request, &handler, std::placeholders::_1, std::placeholders::_2));
  rclcpp::executors::MultiThreadedExecutor server_executor(rclcpp::ExecutorOptions(), 2);
  server_executor.add_node(server_node);
  // Declared after everything the server uses, so it is destroyed first and joins its thread while
  // the executor, service and handler still exist.
  ros_test::BackgroundSpin spin(server_executor);

  auto client_node = std::make_shared<rclcpp::Node>("client");
  auto client = client_node->create_client<CtrlTool>("/robot/ctrl_tool_service");
  ASSERT_TRUE(client->wait_for_service(1s));
  for (int size : {2, 3}) {
    auto request = std::make_shared<CtrlTool::Request>();
    request->data = {3, 1};
    request->size = size;
    auto future = client->async_send_request(request);
    // Not spun yet: the answer waits in the client's queue.
    EXPECT_EQ(future.wait_for(50ms), std::future_status::timeout);
    ASSERT_EQ(
      rclcpp::spin_until_future_complete(client_node, future, 5s),
      rclcpp::FutureReturnCode::SUCCESS);
    auto response = future.get();
    EXPECT_EQ(response->result, size == 2 ? 0 : -2);
    EXPECT_EQ(response->message, size == 2 ? "ok" : "size");
  }
}

TEST_F(ServicesTimersTest, WaitForServiceTimesOutWithoutServerAndSecondServerIsRefused)
{
  auto node = std::make_shared<rclcpp::Node>("lonely");
  auto client = node->create_client<CtrlTool>("missing_service");
  EXPECT_FALSE(client->wait_for_service(20ms));
  EXPECT_FALSE(client->service_is_ready());
  auto cb = [](std::shared_ptr<CtrlTool::Request>, std::shared_ptr<CtrlTool::Response>) {};
  auto first = node->create_service<CtrlTool>("missing_service", cb);
  // Readiness shows without spinning the node.
  EXPECT_TRUE(client->service_is_ready());
  EXPECT_THROW(node->create_service<CtrlTool>("missing_service", cb), std::invalid_argument);
}

TEST_F(ServicesTimersTest, WallTimerFiresAtItsPeriodUntilCanceled)
{
  auto node = std::make_shared<rclcpp::Node>("timers");
  std::atomic<int> ticks{0};
  const auto start = std::chrono::steady_clock::now();
  rclcpp::TimerBase::SharedPtr timer = node->create_wall_timer(10ms, [&]() { ++ticks; });
  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_node(node);
  {
    ros_test::BackgroundSpin spin(executor);
    ASSERT_TRUE(eventually([&]() { return ticks >= 5; }));
  }
  // start is taken before the timer exists, so five ticks of 10ms cannot come sooner than 50ms; a
  // loaded machine may take longer, hence no upper bound.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);  // five periods at least
  timer->cancel();
  const int after_cancel = ticks;
  // Waits up to three periods, long enough for a timer that was still active to fire.
  executor.spin_once(30ms);
  EXPECT_EQ(ticks, after_cancel);
  EXPECT_THROW(node->create_wall_timer(-1ms, []() {}), std::invalid_argument);
}

TEST_F(ServicesTimersTest, SlowTimerIsNeverReenteredEvenInAReentrantGroup)
{
  auto node = std::make_shared<rclcpp::Node>("slow_timer");
  auto group = node->create_callback_group(rclcpp::CallbackGroupType::Reentrant);
  std::atomic<int> inside{0}, most{0}, ticks{0};
  auto timer = node->create_wall_timer(
    1ms,
    [&]() {
      // A lone callback sees inside go to 1; an overlapping one would see 2, and most keeps the
      // peak.
      most = std::max(most.load(), ++inside);
      std::this_thread::sleep_for(5ms);
      --inside;
      ++ticks;
    },
    group);
  // Four threads and a 5ms callback on a 1ms period leave idle threads while the timer is due
  // again, so an overlap would have the chance to occur.
  rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 4);
  executor.add_node(node);
  {
    ros_test::BackgroundSpin spin(executor);
    ASSERT_TRUE(eventually([&]() { return ticks >= 5; }));
  }
  EXPECT_EQ(most, 1);
}
