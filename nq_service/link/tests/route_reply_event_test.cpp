// Reply events: a published reply wakes the command waiting on its connection;
// replies of other connections and bad indexes leave a wait to its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "link/reply_event.h"
#include "link/reply_slot.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void publish_ack(int index) {
    nq::slot::publish(nq::slot::array_of(Set_Joint_Max_Speed_Cmd), index, 0, nullptr, nq::slot::Mark::set_one);
}

TEST(ReplyEvent, PublishedReplyWakesItsWaiterLongBeforeTheLimit) {
    constexpr int kIdx = 4;
    nq::slot::clear(Set_Joint_Max_Speed_Cmd, kIdx);
    std::thread replier([] {
        std::this_thread::sleep_for(50ms);
        publish_ack(kIdx);
    });
    const auto start = Clock::now();
    // A wait that only woke at its limit would take the whole minute.
    EXPECT_TRUE(nq::reply_event::await(kIdx, 60000, [] { return nq::slot::ready(Set_Joint_Max_Speed_Cmd, kIdx); }));
    EXPECT_LT(Clock::now() - start, 30s);
    replier.join();
}

// A line that fills two slots: the waiter of the second must not wake to
// find only the first (it would take that answer for its own and go on).
TEST(ReplyEvent, BatchWakesTheWaiterOnlyOnceItEnds) {
    static constexpr int kIdx = 6;
    nq::slot::clear(Set_Joint_Max_Speed_Cmd, kIdx);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        EXPECT_TRUE(nq::reply_event::await(kIdx, 60000, [] { return nq::slot::ready(Set_Joint_Max_Speed_Cmd, kIdx); }));
        woke = true;
    });
    std::this_thread::sleep_for(50ms);  // the waiter sleeps by now
    {
        nq::reply_event::Batch line;
        {
            nq::reply_event::Batch nested;
            publish_ack(kIdx);
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(woke.load());
    }
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(ReplyEvent, OtherConnectionsRepliesAndBadIndexesWaitOutTheLimit) {
    nq::slot::clear(Set_Joint_Max_Speed_Cmd, 2);
    std::thread replier([] {
        for (int i = 0; i < 5; ++i) {
            publish_ack(3);
            std::this_thread::sleep_for(10ms);
        }
    });
    const auto start = Clock::now();
    EXPECT_FALSE(nq::reply_event::await(2, 150, [] { return nq::slot::ready(Set_Joint_Max_Speed_Cmd, 2); }));
    EXPECT_GE(Clock::now() - start, 149ms);
    replier.join();

    for (int bad : {-1, NQ_MAX_CONNECTIONS}) {
        nq::reply_event::signal(bad);  // no-op
        EXPECT_EQ(nq::reply_event::count(bad), 0u);
        const auto from = Clock::now();
        EXPECT_FALSE(nq::reply_event::await(bad, 60, [] { return false; }));
        EXPECT_GE(Clock::now() - from, 59ms);
    }
}

// A limit at the bottom of int (a caller's negative time-out, saturated) ends
// the wait at once, also when time has passed since its start.
TEST(ReplyEvent, LimitAtTheBottomOfIntEndsAtOnce) {
    const int started_earlier = Get_Program_Runtime() - 5;
    EXPECT_FALSE(nq::reply_event::await(1, started_earlier, INT_MIN, [] { return false; }));
}

}  // namespace
