// Program-wide values the driver's nodes, its player and its signal handler share.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "NQ_Service.h"
#include "arm_socket.h"

class VirtualGripper;

// The one facade object through which every library call goes.
extern NQ_Service g_service;
// Connection to the controller; -1 while there is none.
extern ArmSocket g_arm_socket;
// Raised by SIGINT, never cleared.
extern std::atomic<bool> g_stop_requested;
// ctrl_io devices by id, filled once by the NqArm constructor.
extern std::map<int32_t, std::shared_ptr<VirtualGripper>> g_ctrl_io_devices;
// Controller address and TCP port; written before the executor spins.
extern const char* g_arm_ip;
extern int32_t g_tcp_port;
// Whether the push carries the dexterous hand's state.
extern std::atomic<bool> g_udp_hand;
// State-timer period, milliseconds.
extern int32_t g_udp_cycle;
// 6 or 7.
extern std::atomic<int32_t> g_joint_count;

// SIGINT handler: only raises the stop flag.
extern "C" void on_sigint(int signal);

// True once the driver must stop: SIGINT, or ROS 2 shut down (SIGTERM).
bool stop_requested();
