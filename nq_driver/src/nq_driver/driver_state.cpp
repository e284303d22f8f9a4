/*
 * Defines the program's shared values with their starting contents, and folds the SIGINT flag and
 * the ROS 2 state into one stop test.
 */
#include "driver_state.h"

#include <rclcpp/rclcpp.hpp>

#include "virtual_gripper.h"

NQ_Service g_service;
ArmSocket g_arm_socket;
std::atomic<bool> g_stop_requested{false};
std::map<int32_t, std::shared_ptr<VirtualGripper>> g_ctrl_io_devices;
const char* g_arm_ip = nullptr;
int32_t g_tcp_port = 0;
std::atomic<bool> g_udp_hand{false};
int32_t g_udp_cycle = 5;
std::atomic<int32_t> g_joint_count{6};

static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler needs a lock-free flag");

// A signal may interrupt any thread, so nothing here locks or allocates.
extern "C" void on_sigint(int) { g_stop_requested.store(true); }

bool stop_requested() { return g_stop_requested.load() || !rclcpp::ok(); }
