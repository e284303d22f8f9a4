// The hardware component's share of a 5 ms controller_manager cycle: read() (take the latest
// pushed state) plus write() (check the set-point and hand it to the link thread), against the
// simulated arm, at 200 Hz as the loop calls them. The plugin is loaded by pluginlib and driven
// through its lifecycle as the resource manager drives it. Reported per cycle: median and 99th
// percentile, beside the 5 ms cycle they must fit in with the controllers' update.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <hardware_interface/component_parser.hpp>
#include <hardware_interface/system_interface.hpp>
#include <hardware_interface/types/lifecycle_state_names.hpp>
#include <lifecycle_msgs/msg/state.hpp>
#include <pluginlib/class_loader.hpp>

#include "driven_component.hpp"
#include "manager_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using hardware_interface::CallbackReturn;

void BM_HardwareReadWrite(benchmark::State& state) {
    const int joints = static_cast<int>(state.range(0));
    // 1: the whole arm as nq_urdf --gripper describes it (the gripper and the I/O polled, every interface
    // exported); 0: the same arm without the gripper.
    const bool gripper = state.range(1) != 0;
    nq_hardware_test::Arm arm(joints, {10, -20, 30, -40, 50, -60, 70});
    const std::string urdf =
        nq_hardware_test::description(joints == 7 ? "nq51" : "nq41", arm, "", 5, {}, gripper ? "--gripper" : "");
    const auto info = hardware_interface::parse_control_resources_from_urdf(urdf).at(0);
    pluginlib::ClassLoader<hardware_interface::SystemInterface> loader("hardware_interface",
                                                                       "hardware_interface::SystemInterface");
    auto component = loader.createSharedInstance(nq_hardware_test::plugin_name(info));
    nq_hardware_test::DrivenComponent driven(*component);
    const rclcpp_lifecycle::State unconfigured(lifecycle_msgs::msg::State::PRIMARY_STATE_UNCONFIGURED,
                                               hardware_interface::lifecycle_state_names::UNCONFIGURED);
    const rclcpp_lifecycle::State inactive(lifecycle_msgs::msg::State::PRIMARY_STATE_INACTIVE,
                                           hardware_interface::lifecycle_state_names::INACTIVE);
    if (driven.init(info) != CallbackReturn::SUCCESS) {
        state.SkipWithError("the component refused its description");
        return;
    }
    driven.export_interfaces();
    if (component->on_configure(unconfigured) != CallbackReturn::SUCCESS ||
        component->on_activate(inactive) != CallbackReturn::SUCCESS) {
        state.SkipWithError("the component did not start against the simulated arm");
        return;
    }
    arm.sim->keep_received(false);
    constexpr auto kCycle = std::chrono::milliseconds(5);
    const rclcpp::Duration period(kCycle);
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    int cycle = 0;
    const double from = driven.state("joint1/position");
    auto next = Clock::now();
    for (auto _ : state) {
        // A slow sweep of the first joint, so every set-point differs.
        driven.command("joint1/position", from + 0.05 * std::sin(cycle++ * 0.01));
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
    component->on_deactivate(inactive);
}

BENCHMARK(BM_HardwareReadWrite)
    ->ArgsProduct({{6, 7}, {0, 1}})
    ->ArgNames({"joints", "gripper"})
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    nq_hardware_test::use_this_build();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
