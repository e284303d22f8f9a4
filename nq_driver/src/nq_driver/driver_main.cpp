#include "driver_main.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <rcutils/allocator.h>

#include <rclcpp/rclcpp.hpp>

#include "driver_state.h"
#include "machine.h"
#include "nq_arm.h"
#include "udp_publisher_node.h"

namespace {
constexpr double kPlayerCycle = 0.005;
constexpr size_t kExecutorThreads = 8;
}  // namespace

int nq_driver_main(int argc, char** argv) {
    rclcpp::init(argc, argv, rclcpp::InitOptions(rcutils_get_default_allocator()), rclcpp::SignalHandlerOptions::All);
    auto machine = std::make_unique<Machine>(kPlayerCycle);
    std::thread player(&Machine::run, machine.get());
    std::signal(SIGINT, on_sigint);

    int result = 0;
    auto executor = std::make_shared<rclcpp::executors::MultiThreadedExecutor>(rclcpp::ExecutorOptions(),
                                                                               kExecutorThreads, true);
    std::shared_ptr<NqArm> arm;
    std::shared_ptr<UdpPublisherNode> publisher;
    try {
        arm = std::make_shared<NqArm>(machine.get());
        publisher = std::make_shared<UdpPublisherNode>(machine.get());
        executor->add_node(arm, true);
        executor->add_node(publisher, true);
        executor->spin();
    } catch (const StartupCancelled&) {
        // Stopped before the controller answered: nothing to serve, an orderly end.
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nq_driver: %s\n", e.what());
        result = 1;
    }

    rclcpp::shutdown(nullptr, "user called rclcpp::shutdown()");
    machine->shutdown_requested.store(true);
    player.join();
    // The nodes go before the player record they point at.
    publisher.reset();
    arm.reset();
    g_arm_socket.close();  // also when a node failed after connecting
    executor.reset();
    machine.reset();
    RCLCPP_INFO(rclcpp::get_logger("nq_driver"), "Stopped");
    return result;
}
