// Trajectory streaming period as the simulated controller receives it: the player
// sends one joint set-point per 5 ms step; reported are the median gap between two
// arrivals and the 99th-percentile and worst deviation from 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "arm_socket.h"
#include "driver_state.h"
#include "machine.h"
#include "sim_arm_profile.h"
#include "udp_arm_state.h"

namespace {

using namespace std::chrono_literals;

// Tests the condition before the clock, so one that already holds returns true at once, even with
// a limit of zero. Otherwise it polls about every millisecond on the calling thread.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void BM_TrajectoryStreamPeriod(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    nq::sim::SimController sim;
    const auto arm = nq::sim::install_default_arm(sim);
    g_service.Service_NQ_API_Init(282, nullptr);
    // Address and port go into globals because start_arm_connection takes no arguments; both must
    // be set before it is called.
    g_arm_ip = "127.0.0.1";
    g_tcp_port = sim.port();
    const int sock = start_arm_connection();  // as the driver connects
    if (sock <= 0) {
        state.SkipWithError("no connection to the simulated controller");
        return;
    }
    g_arm_socket.set(sock);
    on_realtime_status(RobotStatus{});

    Machine machine;
    // Set before the thread starts, so run sees the connection from its first step.
    machine.connected.store(true);
    std::thread player(&Machine::run, &machine);
    wait_for([&] { return machine.status.load() == Machine::kStandby; }, 2000ms);

    std::vector<double> gaps;
    for (auto _ : state) {
        // The simulator's log keeps growing, so the set-points of this pass are those from this
        // index on.
        const size_t before = sim.requests("movej_canfd").size();
        std::array<std::vector<double>, 6> joints;
        // Three points per joint, matching the three times below: joint 0 goes 0, 0.3, -0.2 and
        // joint 5 goes 0, 0.55, -0.2.
        for (int j = 0; j < 6; ++j) joints[j] = {0.0, 0.3 + 0.05 * j, -0.2};
        const std::vector<double> times{0, seconds / 2, seconds};
        machine.request_trajectory(times, joints, seconds);
        // One sample per 5 ms step plus the starting one: 3 s gives 600 + 1 = 601. The wait below
        // then allows 3 * 2000 + 2000 = 8000 ms.
        const size_t samples = static_cast<size_t>(std::ceil(seconds / 0.005)) + 1;
        wait_for([&] { return sim.requests("movej_canfd").size() >= before + samples; },
                 std::chrono::milliseconds(static_cast<int>(seconds * 2000) + 2000));
        const auto sent = sim.requests("movej_canfd");
        // Starts at the second set-point of this pass, so the pause since an earlier pass never
        // counts as a gap.
        for (size_t k = before + 1; k < sent.size(); ++k)
            gaps.push_back(std::chrono::duration<double, std::milli>(sent[k].arrival - sent[k - 1].arrival).count());
        wait_for([&] { return machine.status.load() == Machine::kStandby; }, 3000ms);
    }
    machine.shutdown_requested.store(true);
    // The player is joined before the socket is closed, so it cannot be sending on it at that
    // moment.
    player.join();
    g_arm_socket.close();

    // A single set-point gives no gap either. The indexing and back() below need at least one
    // element.
    if (gaps.empty()) {
        state.SkipWithError("no set-points arrived");
        return;
    }
    std::vector<double> deviation;
    for (double g : gaps) deviation.push_back(std::fabs(g - 5.0));
    std::sort(gaps.begin(), gaps.end());
    std::sort(deviation.begin(), deviation.end());
    // Gaps plus one equals the set-points only for a single pass, which Iterations(1) below
    // ensures.
    state.counters["setpoints"] = static_cast<double>(gaps.size() + 1);
    state.counters["median_ms"] = gaps[gaps.size() / 2];
    // With 600 gaps this is index 594 of the sorted deviations.
    state.counters["p99_dev_ms"] = deviation[std::min(deviation.size() - 1, deviation.size() * 99 / 100)];
    state.counters["worst_dev_ms"] = deviation.back();
}

// Real time is used because this thread mostly sleeps while the player works, so its CPU time
// would say little.
BENCHMARK(BM_TrajectoryStreamPeriod)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
