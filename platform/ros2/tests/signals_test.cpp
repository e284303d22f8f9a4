// rclcpp's signal handling: SIGINT and SIGTERM shut down the contexts that ask for it; a program may
// take SIGINT over with signal() while SIGTERM keeps shutting down; shutdown puts the previous
// handlers back. Pre-shutdown callbacks run before any shutdown, signalled or called.
#include <signal.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ros_test_support.hpp"

using ros_test::eventually;

namespace
{
class SignalsTest : public ros_test::RosTest
{
protected:
  void SetUp() override {}
};

volatile sig_atomic_t g_program_sigint = 0;
void program_sigint(int) { g_program_sigint = 1; }

sighandler_t current_handler(int signo)
{
  struct sigaction action
  {
  };
  sigaction(signo, nullptr, &action);
  return action.sa_handler;
}
}  // namespace

TEST_F(SignalsTest, SigtermAndSigintShutDownAndEndSpin)
{
  for (int signo : {SIGTERM, SIGINT}) {
    init();
    auto node = std::make_shared<rclcpp::Node>("signals");
    rclcpp::executors::MultiThreadedExecutor executor(rclcpp::ExecutorOptions(), 4, true);
    executor.add_node(node);
    std::thread killer([signo]() {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      raise(signo);
    });
    executor.spin();
    killer.join();
    EXPECT_FALSE(rclcpp::ok());
    EXPECT_EQ(rclcpp::contexts::get_global_default_context()->shutdown_reason(), "signal handler");
    rclcpp::shutdown();
    EXPECT_EQ(current_handler(signo), SIG_DFL);  // put back on shutdown
  }
}

// As rclcpp's deferred handler: a signal shuts down every context that asked for it (the
// default is to ask), not only the default one; a context that did not ask keeps running.
TEST_F(SignalsTest, ASignalShutsDownEveryContextThatAskedForIt)
{
  init();
  auto asking = std::make_shared<rclcpp::Context>();
  asking->init(0, nullptr);
  auto keeping = std::make_shared<rclcpp::Context>();
  rclcpp::InitOptions options;
  options.shutdown_on_signal = false;
  keeping->init(0, nullptr, options);
  EXPECT_EQ(rclcpp::get_contexts().size(), 3u);
  raise(SIGTERM);
  EXPECT_TRUE(eventually([&] { return !rclcpp::ok() && !asking->is_valid(); }));
  EXPECT_EQ(asking->shutdown_reason(), "signal handler");
  EXPECT_TRUE(keeping->is_valid());
  keeping->shutdown("test done");
  EXPECT_TRUE(rclcpp::get_contexts().empty());
  rclcpp::shutdown();
}

TEST_F(SignalsTest, ProgramMayTakeSigintOverWhileSigtermStillShutsDown)
{
  init();
  signal(SIGINT, program_sigint);
  raise(SIGINT);
  EXPECT_TRUE(g_program_sigint);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(rclcpp::ok());
  raise(SIGTERM);
  EXPECT_TRUE(eventually([]() { return !rclcpp::ok(); }));
  EXPECT_TRUE(rclcpp::signal_handlers_installed());
  rclcpp::shutdown();
  EXPECT_FALSE(rclcpp::signal_handlers_installed());
}

TEST_F(SignalsTest, ShutdownIsIdempotentAndWakesSleepers)
{
  init();
  std::atomic<bool> slept_fully{true};
  std::thread sleeper([&]() { slept_fully = rclcpp::sleep_for(std::chrono::seconds(30)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(rclcpp::shutdown());
  EXPECT_FALSE(rclcpp::shutdown());
  sleeper.join();
  EXPECT_FALSE(slept_fully);
  EXPECT_FALSE(rclcpp::ok());
}

// rclcpp Humble: Context::shutdown runs the pre-shutdown callbacks while the context is still
// valid, then shuts rcl down, then runs the on-shutdown callbacks; the signal handler goes
// through the same Context::shutdown.
TEST_F(SignalsTest, PreShutdownCallbacksRunWhileTheContextIsStillValid)
{
  for (const std::string how : {"call", "SIGTERM", "SIGINT"}) {
    init();
    auto context = rclcpp::contexts::get_global_default_context();
    std::mutex mutex;
    std::vector<std::string> seen;
    auto note = [&](const std::string & what) {
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(what + (rclcpp::ok() ? " valid" : " shut down"));
    };
    const auto on = context->add_on_shutdown_callback([&]() { note("on"); });
    const auto pre = context->add_pre_shutdown_callback([&]() { note("pre"); });
    const auto removed = context->add_pre_shutdown_callback([&]() { note("removed"); });
    EXPECT_TRUE(context->remove_pre_shutdown_callback(removed));
    EXPECT_FALSE(context->remove_pre_shutdown_callback(removed));
    EXPECT_EQ(context->get_pre_shutdown_callbacks().size(), 1u);
    if (how == "call") {
      EXPECT_TRUE(rclcpp::shutdown());
    } else {
      raise(how == "SIGTERM" ? SIGTERM : SIGINT);
      EXPECT_TRUE(eventually([&]() { return !rclcpp::ok(); }));
      rclcpp::shutdown();  // waits for the one in progress
    }
    // A context keeps its callbacks from one init to the next.
    EXPECT_TRUE(context->remove_pre_shutdown_callback(pre));
    EXPECT_TRUE(context->remove_on_shutdown_callback(on));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"pre valid", "on shut down"})) << how;
  }
}

// As in rclcpp, where the callbacks run under their list's lock: a second shutdown, or the
// removal of a callback, waits until the shutdown in progress is done running them.
TEST_F(SignalsTest, AShutdownOrARemovalWaitsForTheCallbacksInProgress)
{
  for (const bool remove : {false, true}) {
    init();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    auto context = rclcpp::contexts::get_global_default_context();
    const auto slow = context->add_pre_shutdown_callback([&]() {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done = true;
    });
    std::thread first([]() { rclcpp::shutdown(); });
    EXPECT_TRUE(eventually([&]() { return started.load(); }));
    if (remove) {
      EXPECT_TRUE(context->remove_pre_shutdown_callback(slow));
    } else {
      EXPECT_FALSE(rclcpp::shutdown());
    }
    EXPECT_TRUE(done) << (remove ? "removal" : "shutdown");
    first.join();
    context->remove_pre_shutdown_callback(slow);
  }
}

// rclcpp deadlocks when a pre-shutdown callback changes the callbacks of its own kind or shuts
// its context down; the other kind's callbacks are free to change.
TEST_F(SignalsTest, ACallbackChangingCallbacksOfItsOwnKindIsRefused)
{
  init();
  auto context = rclcpp::contexts::get_global_default_context();
  rclcpp::PreShutdownCallbackHandle self;
  const std::function<void()> misuses[] = {
    [&]() { context->remove_pre_shutdown_callback(self); },
    [&]() { context->add_pre_shutdown_callback([]() {}); },
    [&]() { context->get_pre_shutdown_callbacks(); },
    [&]() { rclcpp::shutdown(); },
  };
  for (const auto & misuse : misuses) {
    self = context->add_pre_shutdown_callback(misuse);
    EXPECT_THROW(context->shutdown("test"), std::logic_error);
    EXPECT_TRUE(rclcpp::ok());
    EXPECT_TRUE(context->remove_pre_shutdown_callback(self));
  }
  const auto on = context->add_on_shutdown_callback([]() {});
  const auto pre = context->add_pre_shutdown_callback(
    [&]() { EXPECT_TRUE(context->remove_on_shutdown_callback(on)); });
  EXPECT_TRUE(rclcpp::shutdown());
  EXPECT_TRUE(context->remove_pre_shutdown_callback(pre));
}
