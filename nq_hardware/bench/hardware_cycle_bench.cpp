// The hardware component's share of a 5 ms controller_manager cycle: read() (take the latest
// pushed state) plus write() (check the set-point and hand it to the link thread), against the
// simulated arm, at 200 Hz as the loop calls them, on a thread at the loop's real-time priority
// where the process may take it (ros2_control_node's default: SCHED_FIFO 50). The plugin is loaded
// by pluginlib and driven through its lifecycle as the resource manager drives it. Reported per
// cycle: median, 99th percentile and the longest, beside the 5 ms cycle they must fit in with the
// controllers' update; the same of the loop thread's own CPU time; and `waited`, the cycles in
// which read() or write() gave up the CPU (a lock, a sleep, blocking I/O), which must stay 0
// however busy the machine is.
//
// Each case drives two components in the same cycles, in turn first: the case's, and the arm's
// joints alone on an arm of their own (the description's other interfaces left out, as the
// component was before it exported the whole arm). What a cycle costs on a virtual machine swings
// from run to run (waking another thread is a hypervisor's call), so the case's figures are set
// beside the joints-only ones of the same run (`base_*`, `p99_ratio`). Cases: the whole arm
// without and with the gripper, and the whole arm with the gripper while its controller hangs.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <hardware_interface/component_parser.hpp>
#include <hardware_interface/system_interface.hpp>
#include <hardware_interface/types/hardware_interface_type_values.hpp>
#include <hardware_interface/types/lifecycle_state_names.hpp>
#include <lifecycle_msgs/msg/state.hpp>

#include "driven_component.hpp"
#include "manager_fixture.hpp"
#include "sim_force.h"

namespace {

using Clock = std::chrono::steady_clock;
using hardware_interface::CallbackReturn;

enum Exported : int { kJointsOnly = 0, kWholeArm = 1, kWholeArmAndGripper = 2 };

constexpr auto kCycle = std::chrono::milliseconds(5);
// ros2_control_node's loop thread, where the process may take real-time priority.
constexpr int kLoopPriority = 50;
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

double percentile(std::vector<double> values, int p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(p) / 100)];
}

// What one component's read() and write() took, cycle by cycle.
struct Figures {
    std::vector<double> micros, cpu_micros;
    int waited = 0;
};

// One simulated arm and the component driving it, started as the resource manager starts it.
class Rig {
public:
    Rig(int joints, Exported exported) : exported_(exported), arm_(joints, {10, -20, 30, -40, 50, -60, 70}) {
        const std::string urdf = nq_hardware_test::description(joints == 7 ? "nq51" : "nq41", arm_, "", 5, {},
                                                               exported == kWholeArmAndGripper ? "--gripper" : "");
        auto info = hardware_interface::parse_control_resources_from_urdf(urdf).at(0);
        if (exported == kJointsOnly) joints_only(info);
        component_ = std::make_unique<nq_hardware_test::LoadedComponent>(info);
        driven_ = std::make_unique<nq_hardware_test::DrivenComponent>(**component_);
        if (driven_->init(info) != CallbackReturn::SUCCESS) {
            error_ = "the component refused its description";
            return;
        }
        driven_->export_interfaces();
        if (driven_->configure() != CallbackReturn::SUCCESS || driven_->activate() != CallbackReturn::SUCCESS) {
            error_ = "the component did not start against the simulated arm";
            return;
        }
        arm_.sim->keep_received(false);
        force_ = exported != kJointsOnly ? arm_.arm->force_sensor() : nullptr;
        from_ = driven_->state("joint1/position");
    }
    ~Rig() {
        arm_.sim->hold(false);
        if (error_.empty()) driven_->deactivate();
    }
    const std::string& error() const { return error_; }

    // One loop cycle of this component as controller_manager runs it: the controllers'
    // commands, then read() and write(), timed into *figures (when given); false when either
    // returned ERROR.
    bool cycle(Figures* figures) {
        // A slow sweep of the first joint, so every set-point differs; a wrench that changes with
        // every push, as a real sensor's does; the outputs and the gripper commanded now and then,
        // as a program using them would.
        const double wave = std::sin(cycle_ * 0.01);
        driven_->command("joint1/position", from_ + 0.05 * wave);
        if (force_) force_->set_reading({wave, -wave, 10 + wave, 0.1 * wave, -0.1 * wave, 0.2 * wave});
        if (exported_ != kJointsOnly && cycle_ % 50 == 0)
            driven_->command("controller_io/digital_output_1", (cycle_ / 50) % 2);
        if (exported_ == kWholeArmAndGripper && cycle_ % 200 == 0)
            driven_->command("gripper_finger_joint/position", (cycle_ / 200) % 2 ? 0.03 : 0.01);
        ++cycle_;
        const long switches = voluntary_switches();
        const auto cpu = thread_cpu();
        const auto start = Clock::now();
        const bool ok = driven_->read() == hardware_interface::return_type::OK &&
                        driven_->write(kCycle) == hardware_interface::return_type::OK;
        const auto wall = Clock::now() - start;
        if (figures) {
            figures->micros.push_back(std::chrono::duration<double, std::micro>(wall).count());
            figures->cpu_micros.push_back(std::chrono::duration<double, std::micro>(thread_cpu() - cpu).count());
            figures->waited += voluntary_switches() != switches ? 1 : 0;
        }
        return ok;
    }

    // Whether the device thread's first polls came (every exported block answering).
    bool polled() const {
        return exported_ == kJointsOnly ||
               (driven_->state("controller_io/age") >= 0 && driven_->state("tool_io/age") >= 0 &&
                (exported_ != kWholeArmAndGripper || driven_->state("gripper_finger_joint/age") >= 0));
    }
    void hold(bool held) { arm_.sim->hold(held); }
    int pushed() const { return arm_.arm->datagrams_sent(); }

private:
    Exported exported_;
    nq_hardware_test::Arm arm_;
    std::unique_ptr<nq_hardware_test::LoadedComponent> component_;
    std::unique_ptr<nq_hardware_test::DrivenComponent> driven_;
    std::shared_ptr<nq::sim::SimForceSensor> force_;
    double from_ = 0;
    int cycle_ = 0;
    std::string error_;
};

// Runs the calling thread as ros2_control_node runs its loop, while it lives.
class LoopPriority {
public:
    LoopPriority() {
        sched_param priority{};
        priority.sched_priority = kLoopPriority;
        taken_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
    }
    ~LoopPriority() {
        sched_param normal{};
        if (taken_) pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    }
    bool taken() const { return taken_; }

private:
    bool taken_ = false;
};

void report(benchmark::State& state, const std::string& prefix, const Figures& f) {
    state.counters[prefix + "median_us"] = percentile(f.micros, 50);
    state.counters[prefix + "p99_us"] = percentile(f.micros, 99);
    state.counters[prefix + "max_us"] = percentile(f.micros, 100);
    state.counters[prefix + "cpu_median_us"] = percentile(f.cpu_micros, 50);
    state.counters[prefix + "cpu_p99_us"] = percentile(f.cpu_micros, 99);
    state.counters[prefix + "waited"] = f.waited;
}

void BM_HardwareReadWrite(benchmark::State& state) {
    const int joints = static_cast<int>(state.range(0));
    const bool held = state.range(2) != 0;
    Rig rig(joints, static_cast<Exported>(state.range(1)));
    Rig base(joints, kJointsOnly);
    for (const Rig* r : {&rig, &base}) {
        if (!r->error().empty()) {
            state.SkipWithError(r->error().c_str());
            return;
        }
    }
    const LoopPriority priority;
    auto next = Clock::now();
    // Both components in one loop cycle, each first in turn, then the rest of the period.
    int turn = 0;
    const auto run_cycle = [&](Figures* figures, Figures* base_figures) {
        Rig* first = turn % 2 ? &base : &rig;
        Rig* second = first == &rig ? &base : &rig;
        ++turn;
        const bool ok = first->cycle(first == &rig ? figures : base_figures) &&
                        second->cycle(second == &rig ? figures : base_figures);
        next += kCycle;
        std::this_thread::sleep_until(next);
        return ok;
    };
    // Until the device thread's first polls came, a second at most.
    for (int k = 0; k < 200 && !rig.polled() && run_cycle(nullptr, nullptr); ++k) {
    }
    if (!rig.polled()) {
        state.SkipWithError("the device thread's polls did not come");
        return;
    }
    Figures figures, base_figures;
    figures.micros.reserve(static_cast<std::size_t>(state.max_iterations));
    if (held) rig.hold(true);
    for (auto _ : state) {
        const bool ok = run_cycle(&figures, &base_figures);
        state.SetIterationTime(figures.micros.back() * 1e-6);
        if (!ok) {
            state.SkipWithError("read() or write() returned ERROR");
            break;
        }
        if (held && figures.micros.size() % kHeldCycles == 0) {
            rig.hold(false);
            // Held again once it pushed anew, so that the next stretch starts from a current state.
            const int pushed = rig.pushed();
            bool ok = true;
            for (int k = 0; ok && k < 1000 && (k < kReleasedCycles || rig.pushed() < pushed + 2); ++k)
                ok = run_cycle(nullptr, nullptr);
            if (!ok || rig.pushed() < pushed + 2) {
                state.SkipWithError(ok ? "the released controller pushed nothing" : "read() or write() returned ERROR");
                break;
            }
            rig.hold(true);
        }
    }
    rig.hold(false);
    if (figures.micros.empty() || base_figures.micros.empty()) return;
    report(state, "", figures);
    report(state, "base_", base_figures);
    state.counters["p99_ratio"] = percentile(figures.micros, 99) / percentile(base_figures.micros, 99);
    state.counters["fifo"] = priority.taken() ? 1 : 0;
    state.counters["cycle_us"] = 5000;
}

BENCHMARK(BM_HardwareReadWrite)
    ->ArgNames({"joints", "exported", "held"})
    ->Args({6, kWholeArm, 0})
    ->Args({6, kWholeArmAndGripper, 0})
    ->Args({6, kWholeArmAndGripper, 1})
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
