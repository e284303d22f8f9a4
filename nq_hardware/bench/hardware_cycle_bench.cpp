// The hardware component's share of a 5 ms controller_manager cycle: read() (take the latest
// pushed state) plus write() (check the set-point and hand it to the link thread), against the
// simulated arm, at 200 Hz as the loop calls them. The plugin is loaded by pluginlib and driven
// through its lifecycle as the resource manager drives it. Reported per cycle: median, 99th
// percentile and the longest, beside the 5 ms cycle they must fit in with the controllers' update;
// the same of the loop thread's own CPU time (what a busy machine's preemption leaves out); and
// `waited`, the cycles in which read() or write() gave up the CPU (a lock, a sleep, blocking I/O),
// which must stay 0 however busy the machine is.
//
// Cases: the arm's joints alone (the description's other interfaces left out, as the component
// was before it exported the whole arm), the whole arm without and with the gripper, and the
// whole arm with the gripper while the controller hangs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include <hardware_interface/component_parser.hpp>
#include <hardware_interface/system_interface.hpp>
#include <hardware_interface/types/hardware_interface_type_values.hpp>
#include <hardware_interface/types/lifecycle_state_names.hpp>
#include <lifecycle_msgs/msg/state.hpp>
#include <pluginlib/class_loader.hpp>

#include "driven_component.hpp"
#include "manager_fixture.hpp"
#include "sim_force.h"

namespace {

using Clock = std::chrono::steady_clock;
using hardware_interface::CallbackReturn;

enum Exported : int { kJointsOnly = 0, kWholeArm = 1, kWholeArmAndGripper = 2 };

// A hung controller answers nothing and pushes nothing: a held stretch stays well inside the
// push's freshness window (299 ms at a 5 ms push), so read() still has a current state; between
// stretches the controller answers again and pushes anew, for cycles that are not counted.
constexpr int kHeldCycles = 30;
constexpr int kReleasedCycles = 20;

// The component as it was before the whole arm: each arm joint's position command, position and
// velocity, and nothing else.
void joints_only(hardware_interface::HardwareInfo& info) {
    std::vector<hardware_interface::ComponentInfo> joints;
    for (auto joint : info.joints) {
        if (joint.name.find("gripper") != std::string::npos) continue;
        auto& states = joint.state_interfaces;
        states.erase(std::remove_if(states.begin(), states.end(),
                                    [](const hardware_interface::InterfaceInfo& s) {
                                        return s.name != hardware_interface::HW_IF_POSITION &&
                                               s.name != hardware_interface::HW_IF_VELOCITY;
                                    }),
                     states.end());
        joints.push_back(joint);
    }
    info.joints = joints;
    info.sensors.clear();
    info.gpios.clear();
}

// The calling thread's CPU time, and how often it gave up the CPU of its own accord.
std::chrono::nanoseconds thread_cpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
long voluntary_switches() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nvcsw;
}

struct Took {
    Clock::duration wall{};
    std::chrono::nanoseconds cpu{};
    bool waited = false;
};

double percentile(const std::vector<double>& sorted, int p) {
    return sorted[std::min(sorted.size() - 1, sorted.size() * static_cast<std::size_t>(p) / 100)];
}

void BM_HardwareReadWrite(benchmark::State& state) {
    const int joints = static_cast<int>(state.range(0));
    const auto exported = static_cast<Exported>(state.range(1));
    const bool held = state.range(2) != 0;
    nq_hardware_test::Arm arm(joints, {10, -20, 30, -40, 50, -60, 70});
    const std::string urdf = nq_hardware_test::description(joints == 7 ? "nq51" : "nq41", arm, "", 5, {},
                                                           exported == kWholeArmAndGripper ? "--gripper" : "");
    auto info = hardware_interface::parse_control_resources_from_urdf(urdf).at(0);
    if (exported == kJointsOnly) joints_only(info);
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
    int cycle = 0;
    const auto force = exported != kJointsOnly ? arm.arm->force_sensor() : nullptr;
    const double from = driven.state("joint1/position");
    auto next = Clock::now();
    // One loop cycle as controller_manager runs it: the controllers' commands, then read() and
    // write(), then the rest of the period; false when either returned ERROR.
    const auto run_cycle = [&](Took* took) {
        // A slow sweep of the first joint, so every set-point differs; a wrench that changes with
        // every push, as a real sensor's does; the outputs and the gripper commanded now and then,
        // as a program using them would.
        const double wave = std::sin(cycle * 0.01);
        driven.command("joint1/position", from + 0.05 * wave);
        if (force) force->set_reading({wave, -wave, 10 + wave, 0.1 * wave, -0.1 * wave, 0.2 * wave});
        if (exported != kJointsOnly && cycle % 50 == 0)
            driven.command("controller_io/digital_output_1", (cycle / 50) % 2);
        if (exported == kWholeArmAndGripper && cycle % 200 == 0)
            driven.command("gripper_finger_joint/position", (cycle / 200) % 2 ? 0.03 : 0.01);
        ++cycle;
        const long switches = voluntary_switches();
        const auto cpu = thread_cpu();
        const auto start = Clock::now();
        const bool ok = component->read(rclcpp::Time(), period) == hardware_interface::return_type::OK &&
                        component->write(rclcpp::Time(), period) == hardware_interface::return_type::OK;
        took->wall = Clock::now() - start;
        took->cpu = thread_cpu() - cpu;
        took->waited = voluntary_switches() != switches;
        next += kCycle;
        std::this_thread::sleep_until(next);
        return ok;
    };
    Took took;
    // Until the device thread's first polls came (every exported block answering), a second at most.
    bool polled = exported == kJointsOnly;
    for (int k = 0; k < 200 && !polled && run_cycle(&took); ++k) {
        polled = driven.state("controller_io/age") >= 0 && driven.state("tool_io/age") >= 0 &&
                 (exported != kWholeArmAndGripper || driven.state("gripper_finger_joint/age") >= 0);
    }
    if (!polled) {
        state.SkipWithError("the device thread's polls did not come");
        return;
    }
    std::vector<double> micros, cpu_micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    cpu_micros.reserve(static_cast<std::size_t>(state.max_iterations));
    int waited = 0;
    if (held) arm.sim->hold(true);
    for (auto _ : state) {
        const bool ok = run_cycle(&took);
        state.SetIterationTime(std::chrono::duration<double>(took.wall).count());
        micros.push_back(std::chrono::duration<double, std::micro>(took.wall).count());
        cpu_micros.push_back(std::chrono::duration<double, std::micro>(took.cpu).count());
        waited += took.waited ? 1 : 0;
        if (!ok) {
            state.SkipWithError("read() or write() returned ERROR");
            break;
        }
        if (held && micros.size() % kHeldCycles == 0) {
            arm.sim->hold(false);
            // Held again once it pushed anew, so that the next stretch starts from a current state.
            const int pushed = arm.arm->datagrams_sent();
            bool ok = true;
            for (int k = 0; ok && k < 1000 && (k < kReleasedCycles || arm.arm->datagrams_sent() < pushed + 2); ++k)
                ok = run_cycle(&took);
            if (!ok || arm.arm->datagrams_sent() < pushed + 2) {
                state.SkipWithError(ok ? "the released controller pushed nothing" : "read() or write() returned ERROR");
                break;
            }
            arm.sim->hold(true);
        }
    }
    arm.sim->hold(false);
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    std::sort(cpu_micros.begin(), cpu_micros.end());
    state.counters["median_us"] = percentile(micros, 50);
    state.counters["p99_us"] = percentile(micros, 99);
    state.counters["max_us"] = micros.back();
    state.counters["cpu_median_us"] = percentile(cpu_micros, 50);
    state.counters["cpu_p99_us"] = percentile(cpu_micros, 99);
    state.counters["waited"] = waited;
    state.counters["cycle_us"] = 5000;
    component->on_deactivate(inactive);
}

BENCHMARK(BM_HardwareReadWrite)
    ->ArgNames({"joints", "exported", "held"})
    ->Args({6, kJointsOnly, 0})
    ->Args({6, kWholeArm, 0})
    ->Args({6, kWholeArmAndGripper, 0})
    ->Args({6, kWholeArmAndGripper, 1})
    ->Args({7, kJointsOnly, 0})
    ->Args({7, kWholeArm, 0})
    ->Args({7, kWholeArmAndGripper, 0})
    ->Args({7, kWholeArmAndGripper, 1})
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
