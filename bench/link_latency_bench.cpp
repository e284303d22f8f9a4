// What the link's threads add to a command: one query's round trip through the
// C API against the simulated controller answering at once (send ring idle, the
// last text gone long ago), and a burst of queued texts (when the controller
// has them all, and how far apart they arrived).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/connection_table.h"
#include "nq_link.h"
#include "nq_motion.h"
#include "sim_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Median, 90th percentile and least of the samples, as counters.
void report(benchmark::State& state, std::vector<double> ms, const std::string& what) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters[what + "_median_ms"] = ms[ms.size() / 2];
    state.counters[what + "_p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters[what + "_min_ms"] = ms.front();
}

struct Link {
    Link() {
        NQ_API_Init(0, nullptr);
        sock = nq::sim::connect_to(sim.port());
        nq::register_socket(sock);
        Init_Socket_Joint(0, sock);
        sim.wait_connections(1, 3000ms);
    }
    ~Link() { Arm_Socket_Close(sock); }
    nq::sim::SimController sim;
    int sock = -1;
};

void BM_QueryRoundTrip(benchmark::State& state) {
    Link link;
    link.sim.on("get_collision_stage", nq::sim::answer(R"({"state":"get_collision_stage","collision_stage":3})"));
    std::vector<double> samples;
    for (auto _ : state) {
        // An idle ring whose last text left long ago: the query goes out at once.
        std::this_thread::sleep_for(25ms);
        int stage = 0;
        const auto start = Clock::now();
        const int st = Get_Collision_Stage(link.sock, &stage);
        const auto end = Clock::now();
        if (st != 0 || stage != 3) state.SkipWithError("query failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        samples.push_back(ms_between(start, end));
    }
    report(state, samples, "round_trip");
}
BENCHMARK(BM_QueryRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// N texts queued at once: the time until the controller has the last, and the
// gaps between arrivals (the queue keeps them 20 ms apart).
void BM_QueuedBurst(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Link link;
    std::vector<double> totals;
    std::vector<double> gaps;
    std::size_t seen = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(25ms);
        const auto start = Clock::now();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string text = R"({"command":"burst","n":)" + std::to_string(i) + "}\r\n";
            Add_Queue(link.sock, text.c_str(), static_cast<int>(text.size()));
        }
        if (!link.sim.wait_requests(seen + n, 10000ms)) state.SkipWithError("burst lost");
        const auto all = link.sim.requests();
        const auto end = all.back().arrival;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        totals.push_back(ms_between(start, end));
        for (std::size_t i = seen + 1; i < all.size(); ++i)
            gaps.push_back(ms_between(all[i - 1].arrival, all[i].arrival));
        seen = all.size();
    }
    report(state, totals, "burst");
    report(state, gaps, "gap");
}
BENCHMARK(BM_QueuedBurst)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
