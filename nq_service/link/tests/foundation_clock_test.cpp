// The millisecond clock, its wrap-safe differences, and sleep_cp.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <climits>
#include <thread>

#include "link/clock.h"
#include "nq_link.h"

namespace {

TEST(FoundationClock, DifferencesStayRightAcrossTheWrap) {
    struct Row {
        int later, earlier, elapsed;
    };
    const Row rows[] = {
        {10, 5, 5},
        {5, 10, -5},
        {INT_MIN, INT_MAX, 1},  // the signed turn at about 24.8 days
        {INT_MIN + 9, INT_MAX - 9, 19},
        {0, -1, 1},  // the unsigned wrap at about 49.7 days
        {2, -3, 5},
        {-1, 0, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(nq::runtime_elapsed(r.later, r.earlier), r.elapsed) << r.later << " - " << r.earlier;
    }
}

// The upper bounds leave a busy machine its seconds; a sleep in other units, or a
// negative one taken as a huge unsigned one, is far longer.
TEST(FoundationClock, SleepAndRuntimeAgree) {
    const int t0 = Get_Program_Runtime();
    EXPECT_EQ(sleep_cp(30), 0);
    const int waited = nq::runtime_since(t0);
    EXPECT_GE(waited, 30);
    EXPECT_LT(waited, 10000);

    const int t1 = Get_Program_Runtime();
    EXPECT_EQ(sleep_cp(-5), 0);  // no sleep at all, never a huge unsigned one
    EXPECT_EQ(sleep_cp(0), 0);
    EXPECT_LT(nq::runtime_since(t1), 5000);
}

void on_signal(int) {}

TEST(FoundationClock, SleepIsNotCutShortBySignals) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGUSR1, &sa, nullptr);
    const pthread_t sleeper = pthread_self();
    std::thread poke([sleeper] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pthread_kill(sleeper, SIGUSR1);
        }
    });
    const int t0 = Get_Program_Runtime();
    EXPECT_EQ(sleep_cp(80), 0);
    EXPECT_GE(nq::runtime_since(t0), 80);
    poke.join();
}

}  // namespace
