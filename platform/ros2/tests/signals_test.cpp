// rclcpp's signal handling: SIGINT and SIGTERM shut the default context down; a program may
// take SIGINT over with signal() while SIGTERM keeps shutting down; shutdown puts the previous
// handlers back.
#include <signal.h>

#include <atomic>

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
