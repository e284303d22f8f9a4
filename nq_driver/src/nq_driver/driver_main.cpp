#include "driver_main.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <rclcpp/rclcpp.hpp>

#include "command_line.h"
#include "driver_context.h"
#include "driver_parameters.h"
#include "executor_run.h"
#include "machine.h"
#include "nq_arm.h"
#include "sigint_flag.h"
#include "stop_ends_waits.h"
#include "udp_publisher_node.h"

namespace {
constexpr double kPlayerCycle = 0.005;
constexpr size_t kExecutorThreads = 8;
}  // namespace

int nq_driver_main(int argc, char** argv) {
    DriverContext ctx;
    return run_driver(ctx, argc, argv);
}

int run_driver(DriverContext& ctx, int argc, char** argv) {
    // A SIGINT that ended an earlier run in this process is not this run's.
    clear_sigint();
    if (const auto status = answer_own_arguments(argc, argv)) return *status;
    if (const auto status = init_ros(argc, argv)) return *status;
    // Whatever library call runs when the driver stops, it ends instead of holding up the shutdown.
    const ShutdownEndsReplyWaits end_waits(ctx);
    auto machine = std::make_unique<Machine>(ctx, kPlayerCycle);
    std::thread player(&Machine::run, machine.get());
    std::signal(SIGINT, on_sigint);

    int result = 0;
    auto executor =
        std::make_shared<rclcpp::executors::MultiThreadedExecutor>(rclcpp::ExecutorOptions(), kExecutorThreads, true);
    auto run = std::make_unique<ExecutorRun>(*executor, ctx);
    ctx.end_spin = [&run] { run->end(); };
    std::shared_ptr<NqArm> arm;
    std::shared_ptr<UdpPublisherNode> publisher;
    bool started = false;  // connected and serving: only then is its end worth a line
    try {
        arm = std::make_shared<NqArm>(ctx, *machine);
        publisher = std::make_shared<UdpPublisherNode>(ctx, *machine);
        executor->add_node(arm, true);
        executor->add_node(publisher, true);
        // Goals end, their results sent, while the executor still serves their clients.
        run->before_end([arm = arm.get()] { return arm->end_goals(); });
        started = true;
        run->spin();
    } catch (const ParameterRefused& e) {
        // Its one line says it all; nothing was connected.
        RCLCPP_ERROR(rclcpp::get_logger("nq_driver"), "%s", e.what());
        result = 1;
    } catch (const StartupCancelled&) {
        // Stopped before the controller answered: nothing to serve, an orderly end.
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nq_driver: %s\n", e.what());
        result = 1;
    }

    // The executor has stopped: nothing of it runs once the context is invalid.
    rclcpp::shutdown(nullptr, "user called rclcpp::shutdown()");
    ctx.end_spin = [] {};
    run.reset();
    machine->request_shutdown();
    player.join();
    // The nodes go before the player record they point at.
    publisher.reset();
    arm.reset();
    ctx.arm_socket.close();  // also when a node failed after connecting
    executor.reset();
    machine.reset();
    if (started) RCLCPP_INFO(rclcpp::get_logger("nq_driver"), "Stopped");
    return result;
}
