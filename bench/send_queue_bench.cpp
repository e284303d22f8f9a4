// Send queue cost: queueing a text on a connection and taking its oldest cost
// the same however many of its texts wait (compare the arguments: texts
// waiting before each pair).
#include <benchmark/benchmark.h>

#include "link/connection_queues.h"
#include "link/connection_table.h"
#include "nq_link.h"

namespace {

// A number no descriptor of this program has: nothing is ever sent on it,
// since no send thread runs here.
constexpr int kSock = 4000;

void QueueAndTakeOnOneConnection(benchmark::State& state) {
    static const int entry = [] {
        nq::renew_queues();
        return nq::register_socket(kSock);
    }();
    if (entry < 0) {
        state.SkipWithError("no table entry");
        return;
    }
    const nq::Tie t = nq::tie_of(kSock);
    Tx_Record rec{};
    rec.len = 200;
    rec.sock = kSock;
    Tx_Record out{};
    while (nq::take_text(t, &out)) {
    }
    for (int i = 0; i < state.range(0); ++i) nq::queue_text(t, rec);
    for (auto _ : state) {
        nq::queue_text(t, rec);
        benchmark::DoNotOptimize(nq::take_text(t, &out));
    }
}
BENCHMARK(QueueAndTakeOnOneConnection)->Arg(0)->Arg(100)->Arg(NQ_TX_RING_RECORDS - 2);

}  // namespace

BENCHMARK_MAIN();
