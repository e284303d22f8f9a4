#ifndef NQ_PLATFORM_ROS2_TESTS_ROS_TEST_SUPPORT_HPP
#define NQ_PLATFORM_ROS2_TESTS_ROS_TEST_SUPPORT_HPP
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <rclcpp/rclcpp.hpp>

namespace ros_test
{

// rclcpp::init with a program name and the given arguments; shut down again at the end.
class RosTest : public ::testing::Test
{
protected:
  void init(const std::vector<std::string> & args = {})
  {
    std::vector<const char *> argv{"test"};
    for (const auto & a : args) {
      argv.push_back(a.c_str());
    }
    rclcpp::init(static_cast<int>(argv.size()), argv.data());
  }
  void SetUp() override { init(); }
  void TearDown() override { rclcpp::shutdown(); }
};

// Polls a condition (no fixed sleeps in assertions); true when it held before the timeout.
inline bool eventually(
  const std::function<bool()> & condition,
  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

// Spins an executor on its own thread for the scope of the object.
class BackgroundSpin
{
public:
  explicit BackgroundSpin(rclcpp::Executor & executor)
  : executor_(executor), thread_([this]() { executor_.spin(); })
  {
  }
  ~BackgroundSpin()
  {
    executor_.cancel();
    thread_.join();
  }

private:
  rclcpp::Executor & executor_;
  std::thread thread_;
};

}  // namespace ros_test

#endif  // NQ_PLATFORM_ROS2_TESTS_ROS_TEST_SUPPORT_HPP
