// The description with many ros2_control parameters: the time per parameter
// stays flat as their number grows (a quadratic duplicate check would not).
// With a 10 MB prefix, which stands before each of some 45 names: asking for the
// length alone (a buffer too small) takes a small part of the full call, since
// the text is measured, not written.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nq_description.h"
#include "nq_kinematics.h"
#include "nq_status.h"

namespace {

void BM_DescriptionWithParameters(benchmark::State& state) {
    std::string params;
    for (int64_t i = 0; i < state.range(0); ++i) params += "p" + std::to_string(i) + "=1\n";
    std::vector<char> text(static_cast<size_t>(state.range(0)) * 64 + (1 << 17));
    int length = 0;
    for (auto _ : state) {
        const int status = Algo_Robot_Description(ROBOT_TYPE_NQ41, SENSOR_TYPE_T, "", params.c_str(), text.data(),
                                                  static_cast<int>(text.size()), &length);
        if (status != 0) state.SkipWithError("the description was refused");
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DescriptionWithParameters)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);

const std::string kLongPrefix(10'000'000, 'a');

void BM_DescriptionLengthAloneOfLongPrefix(benchmark::State& state) {
    char probe[1];
    int length = 0;
    for (auto _ : state) {
        const int status =
            Algo_Robot_Description(ROBOT_TYPE_NQ51, SENSOR_TYPE_T, kLongPrefix.c_str(), nullptr, probe, 1, &length);
        if (status != NQ_ERR_REPLY_LENGTH) state.SkipWithError("the length was not told");
        benchmark::DoNotOptimize(length);
    }
    state.counters["bytes"] = length;
}
BENCHMARK(BM_DescriptionLengthAloneOfLongPrefix)->Unit(benchmark::kMillisecond);

void BM_DescriptionWholeOfLongPrefix(benchmark::State& state) {
    char probe[1];
    int length = 0;
    Algo_Robot_Description(ROBOT_TYPE_NQ51, SENSOR_TYPE_T, kLongPrefix.c_str(), nullptr, probe, 1, &length);
    std::vector<char> text(static_cast<size_t>(length) + 1);
    for (auto _ : state) {
        const int status = Algo_Robot_Description(ROBOT_TYPE_NQ51, SENSOR_TYPE_T, kLongPrefix.c_str(), nullptr,
                                                  text.data(), static_cast<int>(text.size()), &length);
        if (status != 0) state.SkipWithError("the description was refused");
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = length;
}
BENCHMARK(BM_DescriptionWholeOfLongPrefix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
