// Callback groups on the multi-threaded executor: a mutually exclusive group runs one
// callback at a time, different groups run side by side, a blocked group stalls nobody else,
// and shutdown from inside a callback ends spin() once every thread is done.
#include <std_msgs/msg/bool.hpp>

#include <atomic>

#include "ros_test_support.hpp"

using ros_test::eventually;
using std_msgs::msg::Bool;
using namespace std::chrono_literals;

namespace
{
class ExecutorTest : public ros_test::RosTest
{
};

// Counts how many of its callbacks overlap. Each callback stays until a second one has come
// in (or 300 ms passed), so overlap that is allowed is seen even on a slow machine.
struct Overlap
{
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> done{0};
  void enter()
  {
    int now = ++inside;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Long enough for a busy machine to start a second callback that may run beside
    // this one; callbacks that may not wait it out one after another.
    eventually([this]() { return most >= 2; }, 1500ms);
    --inside;
    ++done;
  }
};

// Runs 4 messages through two subscriptions placed in the given groups; returns the largest
// number of callbacks seen running together.
int max_overlap(rclcpp::CallbackGroupType first, rclcpp::CallbackGroupType second, bool same_group)
{
  auto node = std::make_shared<rclcpp::Node>("groups");
  auto g1 = node->create_callback_group(first);
  auto g2 = same_group ? g1 : node->create_callback_group(second);
  Overlap overlap;
  rclcpp::SubscriptionOptions o1, o2;
  o1.callback_group = g1;
  o2.callback_group = g2;
  auto s1 = node->create_subscription<Bool>(
    "a", 10, [&](Bool::SharedPtr) { overlap.enter(); }, o1);
  auto s2 = node->create_subscription<Bool>(
    "b", 10, [&](Bool::SharedPtr) { overlap.enter(); }, o2);
  auto pa = node->create_publisher<Bool>("a", 10);
  auto pb = node->create_publisher<Bool>("b", 10);
  rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 4, true);
  executor.add_node(node);
  ros_test::BackgroundSpin spin(executor);
  for (int i = 0; i < 2; ++i) {
    pa->publish(Bool());
    pb->publish(Bool());
  }
  EXPECT_TRUE(eventually([&]() { return overlap.done == 4; }, 20s));
  return overlap.most;
}
}  // namespace

TEST_F(ExecutorTest, GroupTypesDecideWhatRunsTogether)
{
  using rclcpp::CallbackGroupType;
  EXPECT_EQ(
    max_overlap(CallbackGroupType::MutuallyExclusive, CallbackGroupType::MutuallyExclusive, true),
    1);
  EXPECT_EQ(
    max_overlap(CallbackGroupType::MutuallyExclusive, CallbackGroupType::MutuallyExclusive, false),
    2);
  EXPECT_GE(max_overlap(CallbackGroupType::Reentrant, CallbackGroupType::Reentrant, true), 2);
}

TEST_F(ExecutorTest, BlockedGroupDoesNotStallOtherGroupsButQueuesItsOwn)
{
  auto node = std::make_shared<rclcpp::Node>("blocking");
  auto motion = node->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive);
  auto query = node->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive);
  rclcpp::SubscriptionOptions motion_options, query_options;
  motion_options.callback_group = motion;
  query_options.callback_group = query;
  std::atomic<bool> release{false}, second_motion{false}, stop_served{false};
  std::atomic<int> motion_calls{0};
  auto move = node->create_subscription<Bool>(
    "move", 10,
    [&](Bool::SharedPtr) {
      if (++motion_calls == 1) {
        while (!release) {
          std::this_thread::sleep_for(1ms);
        }
      } else {
        second_motion = true;
      }
    },
    motion_options);
  auto stop = node->create_subscription<Bool>(
    "stop", 10, [&](Bool::SharedPtr) { stop_served = true; }, query_options);
  auto move_pub = node->create_publisher<Bool>("move", 10);
  auto stop_pub = node->create_publisher<Bool>("stop", 10);
  rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 8, true);
  executor.add_node(node);
  ros_test::BackgroundSpin spin(executor);
  move_pub->publish(Bool());
  ASSERT_TRUE(eventually([&]() { return motion_calls == 1; }));
  move_pub->publish(Bool());
  stop_pub->publish(Bool());
  EXPECT_TRUE(eventually([&]() { return stop_served.load(); }));
  EXPECT_FALSE(second_motion);  // still queued behind the blocked motion callback
  release = true;
  EXPECT_TRUE(eventually([&]() { return second_motion.load(); }));
}

TEST_F(ExecutorTest, ShutdownInsideACallbackEndsSpinAfterEveryThreadFinished)
{
  auto node = std::make_shared<rclcpp::Node>("stopper");
  auto slow_group = node->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive);
  std::atomic<bool> slow_started{false}, slow_finished{false};
  auto slow = node->create_wall_timer(
    1ms,
    [&]() {
      if (!slow_started.exchange(true)) {
        std::this_thread::sleep_for(100ms);
        slow_finished = true;
      }
    },
    slow_group);
  auto stopper = node->create_wall_timer(5ms, [&]() {
    if (slow_started) {
      rclcpp::shutdown();
    }
  });
  rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 8, true);
  executor.add_node(node);
  executor.spin();  // returns by itself
  EXPECT_FALSE(rclcpp::ok());
  EXPECT_TRUE(slow_finished);
  EXPECT_EQ(
    rclcpp::contexts::get_global_default_context()->shutdown_reason(),
    "user called rclcpp::shutdown()");
}

TEST_F(ExecutorTest, NodeBelongsToOneExecutorAndExceptionsLeaveSpin)
{
  auto node = std::make_shared<rclcpp::Node>("owned");
  rclcpp::executors::MultiThreadedExecutor first(rclcpp::ExecutorOptions(), 2);
  rclcpp::executors::SingleThreadedExecutor second;
  first.add_node(node);
  EXPECT_THROW(second.add_node(node), std::runtime_error);
  auto timer = node->create_wall_timer(1ms, []() { throw std::runtime_error("callback failed"); });
  EXPECT_THROW(first.spin(), std::runtime_error);
  EXPECT_TRUE(rclcpp::ok());
}

// rclcpp's executor needs an initialised context, as its nodes and their entities do.
TEST(ExecutorContextTest, ExecutorNodeOrEntityWithoutAValidContextThrows)
{
  try {
    rclcpp::executors::SingleThreadedExecutor before_init;
    ADD_FAILURE() << "an executor was built before rclcpp::init";
  } catch (const rclcpp::exceptions::RCLInvalidArgument & e) {
    EXPECT_NE(std::string(e.what()).find("context argument is null"), std::string::npos)
      << e.what();
  }
  EXPECT_THROW(rclcpp::Node("early"), rclcpp::exceptions::RCLError);
  rclcpp::init(0, nullptr);
  EXPECT_NO_THROW(rclcpp::executors::MultiThreadedExecutor(rclcpp::ExecutorOptions(), 2));
  auto node = std::make_shared<rclcpp::Node>("in_time");
  rclcpp::shutdown();
  EXPECT_THROW(rclcpp::executors::SingleThreadedExecutor(), rclcpp::exceptions::RCLError);
  EXPECT_THROW(rclcpp::Node("late"), rclcpp::exceptions::RCLError);
  EXPECT_THROW(node->create_publisher<Bool>("late", 10), rclcpp::exceptions::RCLError);
  EXPECT_THROW(
    node->create_subscription<Bool>("late", 10, [](Bool::SharedPtr) {}),
    rclcpp::exceptions::RCLError);
  EXPECT_THROW(node->create_wall_timer(1ms, []() {}), rclcpp::exceptions::RCLError);
}

// The driver may end the process with exit() from a callback while other executor threads run.
TEST(ExecutorExitTest, ExitFromACallbackWhileOtherThreadsServeEndsCleanly)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      rclcpp::init(0, nullptr);
      auto node = std::make_shared<rclcpp::Node>("exiting");
      auto busy_group = node->create_callback_group(rclcpp::CallbackGroupType::Reentrant);
      auto busy = node->create_wall_timer(
        1ms, []() { RCLCPP_INFO(rclcpp::get_logger("busy"), "tick"); }, busy_group);
      int ticks = 0;
      auto leaver = node->create_wall_timer(5ms, [&]() {
        if (++ticks == 3) {
          std::exit(0);
        }
      });
      rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 8, true);
      executor.add_node(node);
      executor.spin();
      std::exit(1);
    },
    ::testing::ExitedWithCode(0), "");
}

TEST_F(ExecutorTest, DueTimerOfABusyGroupDoesNotMakeThreadsSpinHot)
{
  auto node = std::make_shared<rclcpp::Node>("idle");
  std::atomic<bool> blocking{false};
  auto block = node->create_subscription<Bool>("block", 10, [&](Bool::SharedPtr) {
    blocking = true;
    std::this_thread::sleep_for(300ms);
    blocking = false;
  });
  auto timer = node->create_wall_timer(1ms, []() {});  // same (default) group, due all along
  auto pub = node->create_publisher<Bool>("block", 10);
  rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 8, true);
  executor.add_node(node);
  ros_test::BackgroundSpin spin(executor);
  pub->publish(Bool());
  ASSERT_TRUE(eventually([&]() { return blocking.load(); }));
  const std::clock_t cpu_before = std::clock();
  std::this_thread::sleep_for(200ms);
  const double cpu_seconds = static_cast<double>(std::clock() - cpu_before) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu_seconds, 0.1);  // eight threads polling would burn about 1.6 s
}
