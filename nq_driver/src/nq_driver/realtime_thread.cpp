/*
 * Moves the calling thread to SCHED_FIFO; a refusal is logged and returned as false.
 */
#include "realtime_thread.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

#include <rclcpp/rclcpp.hpp>

bool request_realtime_scheduling(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // pthread_setschedparam returns the error number itself, so strerror gets that result and not
    // errno.
    const int refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (refused == 0) return true;
    RCLCPP_INFO(rclcpp::get_logger("nq_driver"),
                "Real-time scheduling refused (%s): the player's 5 ms cycle shares the processors with "
                "every other thread",
                std::strerror(refused));
    return false;
}
