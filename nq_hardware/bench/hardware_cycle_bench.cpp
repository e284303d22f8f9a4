// The hardware component's share of a 5 ms controller_manager cycle: read() (take the latest
// pushed state) plus write() (one set-point onto the socket), against the simulated arm, at
// 200 Hz as the loop calls them. Reported per cycle: median and 99th percentile, beside the
// 5 ms cycle they must fit in with the controllers' update.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <lifecycle_msgs/msg/state.hpp>

#include "hardware_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using nq_hardware_test::kDeg;

void BM_HardwareReadWrite(benchmark::State& state) {
    const int joints = static_cast<int>(state.range(0));
    nq_hardware_test::Arm arm(joints, {10, -20, 30, -40, 50, -60, 70});
    auto component = nq_hardware_test::load_plugin();
    nq::ros2::ControlLoop loop(component);
    loop.initialize(nq_hardware_test::description(joints, arm.sim.port(), arm.udp_port));
    if (loop.configure() != lifecycle_msgs::msg::State::PRIMARY_STATE_INACTIVE ||
        loop.activate() != lifecycle_msgs::msg::State::PRIMARY_STATE_ACTIVE) {
        state.SkipWithError("the component did not start against the simulated arm");
        return;
    }
    arm.sim.keep_received(false);
    constexpr auto kCycle = std::chrono::milliseconds(5);
    const rclcpp::Duration period(kCycle);
    std::vector<double> micros;
    int cycle = 0;
    auto next = Clock::now();
    for (auto _ : state) {
        // A slow sweep of joint1, so every set-point differs.
        loop.set_command("joint1/position", (10.0 + 5.0 * std::sin(cycle++ * 0.01)) * kDeg);
        const auto start = Clock::now();
        const bool ok = component->read(rclcpp::Time(), period) == hardware_interface::return_type::OK &&
                        component->write(rclcpp::Time(), period) == hardware_interface::return_type::OK;
        const auto took = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        micros.push_back(std::chrono::duration<double, std::micro>(took).count());
        if (!ok) {
            state.SkipWithError("read() or write() returned ERROR");
            break;
        }
        next += kCycle;
        std::this_thread::sleep_until(next);
    }
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) return;
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["cycle_us"] = 5000;
    loop.deactivate();
}

BENCHMARK(BM_HardwareReadWrite)->Arg(6)->Arg(7)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
