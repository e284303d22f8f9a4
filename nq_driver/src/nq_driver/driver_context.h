// What one run of the driver shares between its nodes, its callbacks and its player.
// Made by the driver's main and handed to each of them; nothing of it outlives the run.
#ifndef NQ_DRIVER_DRIVER_CONTEXT_H
#define NQ_DRIVER_DRIVER_CONTEXT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "NQ_Service.h"
#include "arm_socket.h"
#include "messages.h"
#include "push_setup.h"
#include "reply_limits.h"
#include "udp_arm_state.h"

class VirtualGripper;

struct DriverContext {
    DriverContext() = default;
    DriverContext(const DriverContext&) = delete;
    DriverContext& operator=(const DriverContext&) = delete;

    // The facade object through which every library call goes.
    NQ_Service service;
    // Connection to the controller; -1 while there is none.
    ArmSocket arm_socket{service};
    // Controller address and TCP port; written before the executor spins.
    std::string arm_ip;
    int32_t tcp_port = 0;
    // Put before every joint and link name the driver publishes or accepts; written before
    // the executor spins.
    std::string tf_prefix;
    // "<model>_<sensor>" the controller should name; empty: any.
    std::string expected_model;
    // Whether the push carries the dexterous hand's state.
    std::atomic<bool> udp_hand{false};
    // State-timer period, milliseconds.
    int32_t udp_cycle = 5;
    // 6 or 7.
    std::atomic<int32_t> joint_count{6};
    // ctrl_io devices by id, filled once by the NqArm constructor.
    std::map<int32_t, std::shared_ptr<VirtualGripper>> ctrl_io_devices;
    // The pushed state, copied in by the library's UDP thread.
    UdpArmStateRecord udp_arm_state{joint_count, udp_hand};
    // The push configuration every later connection sends again.
    PushTarget push_target;
    // The long-lived state messages, filled in place and published.
    StateMessages messages;
    // The library's time limits, dropped when the driver stops.
    ReplyLimits reply_limits;

    // Ends the executor's spin, from one of its callbacks; the driver's main sets how.
    std::function<void()> end_spin = [] {};

    // Asks the driver to stop, as SIGINT does.
    void request_stop() { stop_.store(true); }
    // Stop asked for: SIGINT or request_stop().
    bool stop_signalled() const;
    // True once the driver must stop: a stop asked for, or ROS 2 shut down (SIGTERM).
    bool stop_requested() const;

private:
    std::atomic<bool> stop_{false};
};

#endif  // NQ_DRIVER_DRIVER_CONTEXT_H
