// Trajectory streaming period: the player sends one joint set-point per 5 ms
// step. Measured where the set-points leave the driver (the moment each one is
// handed to the socket) and, for comparison, where the simulated controller
// receives them; reported are the median gap and the 99th-percentile and worst
// deviation from 5 ms. The loaded variant keeps every core busy with threads of
// its own for the length of the run, as planners and perception do on a robot
// computer.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "arm_socket.h"
#include "driver_context.h"
#include "machine.h"
#include "sim_arm_profile.h"
#include "udp_arm_state.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// When each set-point was handed to the socket; filled by the send below.
constexpr size_t kMaxStamps = 1 << 16;
Clock::time_point g_sent[kMaxStamps];
std::atomic<size_t> g_sent_count{0};

bool is_setpoint(const void* data, size_t len) {
    static constexpr char kWord[] = "\"movej_canfd\"";
    return memmem(data, std::min<size_t>(len, 48), kWord, sizeof kWord - 1) != nullptr;
}

}  // namespace

// Every send of the process passes here first (this program's definition comes
// before the C library's), so the library's write of a set-point is stamped the
// moment it leaves for the socket.
extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* data, size_t len, int flags) {
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const Send next = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    if (len > 0 && is_setpoint(data, len)) {
        const size_t k = g_sent_count.load(std::memory_order_relaxed);
        if (k < kMaxStamps) {
            g_sent[k] = Clock::now();
            g_sent_count.store(k + 1, std::memory_order_release);
        }
    }
    return next(fd, data, len, flags);
}

namespace {

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Busy threads on every core, each ending by itself at the latest after `limit`.
class Load {
public:
    Load(bool on, std::chrono::milliseconds limit) {
        if (!on) return;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            busy_.emplace_back([this, end = Clock::now() + limit] {
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed) && Clock::now() < end) {
                    for (int k = 0; k < 10000; ++k) spin = spin + 1;
                }
            });
        }
    }
    ~Load() {
        stop_ = true;
        for (auto& t : busy_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> busy_;
};

struct Deviation {
    double median = 0, p99 = 0, worst = 0;
};

Deviation from_gaps(std::vector<double> gaps) {
    if (gaps.empty()) return {};
    std::vector<double> dev;
    for (double g : gaps) dev.push_back(std::fabs(g - 5.0));
    std::sort(gaps.begin(), gaps.end());
    std::sort(dev.begin(), dev.end());
    return {gaps[gaps.size() / 2], dev[std::min(dev.size() - 1, dev.size() * 99 / 100)], dev.back()};
}

template <class Times>
void add_gaps(const Times& t, size_t from, size_t to, std::vector<double>* gaps) {
    for (size_t k = from + 1; k < to; ++k)
        gaps->push_back(std::chrono::duration<double, std::milli>(t(k) - t(k - 1)).count());
}

void BM_TrajectoryStreamPeriod(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    const bool loaded = state.range(1) != 0;
    nq::sim::SimController sim;
    const auto arm = nq::sim::install_default_arm(sim);
    DriverContext ctx;
    ctx.service.Service_NQ_API_Init(282, nullptr);
    ctx.arm_ip = "127.0.0.1";
    ctx.tcp_port = sim.port();
    const int sock = start_arm_connection(ctx);  // as the driver connects
    if (sock <= 0) {
        state.SkipWithError("no connection to the simulated controller");
        return;
    }
    ctx.arm_socket.set(sock);
    ctx.udp_arm_state.update(RobotStatus{});

    Machine machine(ctx);
    machine.set_connected(true);
    std::thread player(&Machine::run, &machine);
    wait_for([&] { return machine.status() == Machine::kStandby; }, 2000ms);
    sched_param param{};
    int policy = 0;
    pthread_getschedparam(player.native_handle(), &policy, &param);

    std::vector<double> sent_gaps, arrival_gaps;
    const auto run_limit = std::chrono::milliseconds(static_cast<int>(seconds * 2000) + 2000);
    for (auto _ : state) {
        Load load(loaded, run_limit + 3000ms);
        const size_t sent_before = g_sent_count.load();
        const size_t before = sim.requests("movej_canfd").size();
        std::array<std::vector<double>, 6> joints;
        for (int j = 0; j < 6; ++j) joints[j] = {0.0, 0.3 + 0.05 * j, -0.2};
        const std::vector<double> times{0, seconds / 2, seconds};
        machine.request_trajectory(times, joints, seconds);
        const size_t samples = static_cast<size_t>(std::ceil(seconds / 0.005)) + 1;
        wait_for([&] { return sim.requests("movej_canfd").size() >= before + samples; }, run_limit);
        const size_t sent_after = g_sent_count.load(std::memory_order_acquire);
        add_gaps([](size_t k) { return g_sent[k]; }, sent_before, sent_after, &sent_gaps);
        const auto arrived = sim.requests("movej_canfd");
        add_gaps([&](size_t k) { return arrived[k].arrival; }, before, arrived.size(), &arrival_gaps);
        wait_for([&] { return machine.status() == Machine::kStandby; }, 3000ms);
    }
    machine.request_shutdown();
    player.join();
    ctx.arm_socket.close();

    if (sent_gaps.empty()) {
        state.SkipWithError("no set-points were sent");
        return;
    }
    const Deviation sent = from_gaps(sent_gaps);
    const Deviation arrival = from_gaps(arrival_gaps);
    state.counters["realtime"] = policy == SCHED_FIFO ? 1 : 0;
    state.counters["setpoints"] = static_cast<double>(sent_gaps.size() + 1);
    state.counters["median_ms"] = sent.median;
    state.counters["p99_dev_ms"] = sent.p99;
    state.counters["worst_dev_ms"] = sent.worst;
    state.counters["arrival_p99_dev_ms"] = arrival.p99;
    state.counters["arrival_worst_dev_ms"] = arrival.worst;
}

BENCHMARK(BM_TrajectoryStreamPeriod)
    ->ArgNames({"seconds", "loaded"})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
