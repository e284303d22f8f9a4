// The send queue: acceptance and drops, order and pacing, hold during uploads,
// re-initialisation, purge on close, broken connections, whole sends.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <dirent.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "foundation_link_fixture.h"
#include "link/connection_table.h"
#include "link/send_lanes.h"
#include "link/send_whole.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace nq::test {
namespace {

// The text caller c queues as its i-th.
std::string caller_text(int c, int i) {
    return std::string("c").append(std::to_string(c)).append("_").append(std::to_string(i));
}

std::string queued_output(int sock, int len, const char* text = "x") {
    ::testing::internal::CaptureStdout();
    Add_Queue(sock, text, len);
    return ::testing::internal::GetCapturedStdout();
}

int thread_count() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST(FoundationSendQueue, StartsWithLoadValues) {
    EXPECT_EQ(m_nOutTime, 200);
    EXPECT_EQ(m_nOutTime_max, 1000);
    EXPECT_EQ(m_nmodbusrtu_OutTime, 1000);
    EXPECT_EQ(m_nThreadIsRun, 0);
    EXPECT_EQ(IsSendFile, 0);
    EXPECT_EQ(g_udp_socket, 0);
    EXPECT_STREQ(API_Version(), "4.3.7.t7");
    EXPECT_STREQ(Algo_Version(), "1.4.8");
}

// Connection numbers far above anything this process opens, with send lanes
// that live as long as the send thread; the send thread is held, so nothing is
// ever sent on them.
constexpr int kFake = 4000;

TEST(FoundationSendQueue, DropsWhatNoRecordTakesWithTheMessage) {
    EXPECT_EQ(queued_output(7, 1), "enqueue socket:7\r\n");  // before any start-up

    hold_sending(true);
    ASSERT_EQ(NQ_API_Init(0, nullptr), 0);
    EXPECT_EQ(m_nOutTime, 3000);
    const int a = kFake, b = kFake + 1;
    ASSERT_GE(nq::register_socket(a), 0);
    ASSERT_GE(nq::register_socket(b), 0);
    const std::string longest(NQ_TX_RECORD_BYTES, 'a');
    EXPECT_EQ(queued_output(a, NQ_TX_RECORD_BYTES, longest.c_str()), "");
    EXPECT_EQ(queued_output(a, NQ_TX_RECORD_BYTES + 1, (longest + "b").c_str()), "enqueue socket:4000\r\n");
    EXPECT_EQ(queued_output(b, -1), "enqueue socket:4001\r\n");
    EXPECT_EQ(queued_output(b, 4, nullptr), "enqueue socket:4001\r\n");
    EXPECT_EQ(queued_output(b, 0, ""), "");  // an empty text is queued
    EXPECT_EQ(ring_count(), 2);
    // A number outside the table is no connection: nothing is queued for it.
    EXPECT_EQ(queued_output(kFake + 2, 1), "enqueue socket:4002\r\n");
    EXPECT_EQ(ring_count(), 2);

    for (int i = 1; i < NQ_TX_RING_RECORDS - 1; ++i) Add_Queue(a, "y", 1);
    EXPECT_EQ(ring_count(), NQ_TX_RING_RECORDS);
    EXPECT_EQ(queued_output(a, 1), "enqueue socket:4000\r\n");

    EXPECT_EQ(NQ_API_UnInit(), 0);
    EXPECT_EQ(queued_output(b, 1), "enqueue socket:4001\r\n");
    NQ_API_Init(0, nullptr);
    EXPECT_EQ(queued_output(b, 1), "");
}

class FoundationSendPath : public StartedLink {};

// Each socket's texts leave one turn apart in the order queued; another
// socket's text does not wait for those turns.
TEST_F(FoundationSendPath, SendsEachSocketsTextsOneTurnApartInQueueOrder) {
    open_connections(2);
    queue_command(socks_[0], "one");
    Add_Queue(socks_[0], "", 0);  // an empty send still takes its turn
    queue_command(socks_[0], "three");
    queue_command(socks_[1], "two");
    const auto released = std::chrono::steady_clock::now();
    hold_sending(false);

    ASSERT_TRUE(sim_.wait_requests(3, kWait));
    const auto three = sim_.wait_request("three", kWait);
    const auto two = sim_.wait_request("two", kWait);
    ASSERT_TRUE(three && two);
    EXPECT_EQ(three->connection, 0);
    EXPECT_EQ(two->connection, 1);
    EXPECT_EQ(two->members, (std::vector<std::string>{"command"}));
    // The simulator may read late under load, never early: the third text of
    // socket 0 leaves two turns after its first, whatever the reading delays.
    EXPECT_GE(three->arrival - released, 35ms);
    EXPECT_LT(two->arrival, three->arrival);
    EXPECT_EQ(sim_.received(0), command_text("one") + command_text("three"));
}

// The simulator reads late, never early, so each arrival bounds its send from
// above: every text leaves a full turn after the one before it, also when it
// was queued the moment the one before left, and after the ring stood idle.
TEST_F(FoundationSendPath, TextsLeaveAtLeastOneTurnApart) {
    open_connections(1);
    hold_sending(false);
    const auto first_queued = sim::Clock::now();
    queue_command(socks_[0], "a");
    ASSERT_TRUE(sim_.wait_requests(1, kWait));
    queue_command(socks_[0], "b");  // the turn of "a" has barely begun
    ASSERT_TRUE(sim_.wait_requests(2, kWait));
    EXPECT_GE(sim_.requests()[1].arrival - first_queued, 20ms);

    std::this_thread::sleep_for(50ms);  // idle ring
    const auto burst_queued = sim::Clock::now();
    for (int i = 0; i < 5; ++i) queue_command(socks_[0], "burst" + std::to_string(i));
    ASSERT_TRUE(sim_.wait_requests(7, kWait));
    const std::vector<sim::Request> got = sim_.requests();
    EXPECT_EQ(words_of(got), (std::vector<std::string>{"a", "b", "burst0", "burst1", "burst2", "burst3", "burst4"}));
    for (int k = 0; k < 5; ++k) EXPECT_GE(got[static_cast<size_t>(2 + k)].arrival - burst_queued, k * 20ms) << k;
}

// A hold raised while texts are being sent stops the rest until it is lowered.
// The send thread looks at the hold under the socket's send lock, so once the
// test held that lock after raising the hold, every text taken before has left
// whole and none is taken after: what is still queued then is what the hold
// stopped.
TEST_F(FoundationSendPath, HoldRaisedMidBurstStopsTheRest) {
    open_connections(1);
    constexpr int kBurst = 30;  // 600 ms of turns: the hold lands inside it
    std::vector<std::string> burst;
    for (int i = 0; i < kBurst; ++i) burst.push_back(std::string("t").append(std::to_string(i)));
    for (const std::string& word : burst) queue_command(socks_[0], word);
    hold_sending(false);
    ASSERT_TRUE(sim_.wait_requests(1, kWait));
    hold_sending(true);
    { const std::lock_guard<nq::SendLock> passed(nq::send_mutex(socks_[0])); }
    const int stopped = ring_count();
    ASSERT_GT(stopped, 0) << "the whole burst left before the hold";
    const auto sent = static_cast<std::size_t>(kBurst - stopped);
    ASSERT_TRUE(sim_.wait_requests(sent, kWait));
    EXPECT_FALSE(sim_.wait_requests(sent + 1, 150ms));
    EXPECT_EQ(ring_count(), stopped);
    hold_sending(false);
    ASSERT_TRUE(sim_.wait_requests(kBurst, kWait));
    EXPECT_EQ(words_of(sim_.requests()), burst);
}

TEST_F(FoundationSendPath, UploadHoldsTheRingThenOldestGoesFirst) {
    open_connections(1);
    queue_command(socks_[0], "first");
    queue_command(socks_[0], "second");
    EXPECT_FALSE(sim_.wait_requests(1, 120ms));
    EXPECT_EQ(ring_count(), 2);
    hold_sending(false);
    ASSERT_TRUE(sim_.wait_requests(2, kWait));
    EXPECT_EQ(words_of(sim_.requests()), (std::vector<std::string>{"first", "second"}));
}

void my_callback(CallbackData) {}

TEST(FoundationStartUp, ConcurrentFirstStartsStartEachThreadOnce) {
    std::thread([] {}).join();  // lets a sanitizer start its own helper thread first
    const int before = thread_count();
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) callers.emplace_back([] { NQ_API_Init(0, my_callback); });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(thread_count(), before + 3);
    EXPECT_EQ(m_nThreadIsRun, 1);
    EXPECT_EQ(NQ_Queue_Empty(&Socket_Tx_Buffer), 1);
    EXPECT_EQ(NQ_Queue_Full(&Socket_Tx_Buffer), 0);
}

// Several caller threads queue while the send thread sends and another
// connection closes: each caller's texts arrive in its own order, none torn.
TEST_F(FoundationSendPath, ConcurrentCallersKeepTheirOrder) {
    open_connections(3);
    hold_sending(false);
    constexpr int kCallers = 3, kTexts = 8;
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([this, c] {
            for (int i = 0; i < kTexts; ++i) queue_command(socks_[static_cast<size_t>(c % 2)], caller_text(c, i));
        });
    }
    callers.emplace_back([this] {
        queue_command(socks_[2], "doomed");
        Arm_Socket_Close(socks_[2]);
    });
    for (std::thread& t : callers) t.join();

    // "doomed" may leave at once on its idle socket: wait for every caller's last text.
    for (int c = 0; c < kCallers; ++c) ASSERT_TRUE(sim_.wait_request(caller_text(c, kTexts - 1), kWait)) << c;
    std::vector<int> next(kCallers, 0);
    for (const sim::Request& r : sim_.requests()) {
        ASSERT_NE(r.json, nullptr) << r.raw;
        if (r.command == "doomed") continue;  // may have left before the close
        const int c = r.command[1] - '0';
        EXPECT_EQ(r.command, caller_text(c, next[static_cast<size_t>(c)]++));
        EXPECT_EQ(r.connection, c % 2);
    }
    EXPECT_EQ(next, std::vector<int>(kCallers, kTexts));
}

TEST_F(FoundationSendPath, SecondStartDropsQueuedTextsAndStartsNoThreads) {
    open_connections(1);
    const int threads = thread_count();
    EXPECT_EQ(m_nThreadIsRun, 1);
    m_nOutTime = 50;
    queue_command(socks_[0], "stale");
    queue_command(socks_[0], "stale");

    EXPECT_EQ(NQ_API_Init(1, my_callback), 0);
    EXPECT_EQ(thread_count(), threads);
    EXPECT_EQ(ring_count(), 0);
    EXPECT_EQ(m_nOutTime, 3000);
    EXPECT_EQ(callback1, &my_callback);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);  // the first ring was released
#endif

    queue_command(socks_[0], "fresh");
    hold_sending(false);
    ASSERT_TRUE(sim_.wait_requests(1, kWait));
    EXPECT_FALSE(sim_.wait_requests(2, 100ms));
    EXPECT_EQ(words_of(sim_.requests()), std::vector<std::string>{"fresh"});
}

TEST_F(FoundationSendPath, ClosingASocketPurgesItsQueuedTexts) {
    open_connections(2);
    queue_command(socks_[0], "a1");
    queue_command(socks_[1], "b1");
    queue_command(socks_[0], "a2");
    queue_command(socks_[1], "b2");
    const int closed = socks_[0];
    Arm_Socket_Close(closed);
    EXPECT_EQ(ring_count(), 2);

    // A new connection often gets the closed number back; it must not inherit the texts.
    const int reused = sim::connect_to(sim_.port());
    ASSERT_GE(reused, 0);
    ASSERT_TRUE(sim_.wait_connections(3, kWait));
    hold_sending(false);
    ASSERT_TRUE(sim_.wait_requests(2, kWait));
    EXPECT_FALSE(sim_.wait_requests(3, 100ms));
    EXPECT_EQ(words_of(sim_.requests()), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_TRUE(sim_.wait_closed(0, kWait));
    EXPECT_EQ(sim_.received(0), "");
    EXPECT_EQ(sim_.received(2), "");
    close(reused);
}

TEST_F(FoundationSendPath, ResetByTheControllerKillsNothing) {
    signal(SIGPIPE, SIG_DFL);  // a send without protection would end the process
    sim_.on("first", sim::reset_connection());
    open_connections(2);
    queue_command(socks_[0], "first");
    queue_command(socks_[1], "other");
    for (int i = 0; i < 4; ++i) queue_command(socks_[0], "after_reset");
    queue_command(socks_[1], "last");
    hold_sending(false);

    ASSERT_TRUE(sim_.wait_request("last", kWait).has_value());
    EXPECT_TRUE(sim_.wait_closed(0, kWait));
    EXPECT_EQ(words_of(sim_.requests()).size(), 3u);
    EXPECT_EQ(sim_.received(0), command_text("first"));
    EXPECT_EQ(sim_.received(1), command_text("other") + command_text("last"));
    const std::string text = command_text("direct");
    EXPECT_EQ(nq::send_whole(socks_[0], text.data(), text.size()), -1);
    EXPECT_EQ(nq::send_whole(socks_[1], text.data(), text.size()), static_cast<int>(text.size()));
}

// Direct sends: a text larger than every socket buffer on the way leaves
// whole once the controller reads again.
TEST_F(FoundationSendPath, PartialSendsAreCompleted) {
    open_connections(1, true);
    sim_.pause_reading(true);
    const std::string big = command_text(std::string(256 << 10, 'p'));
    std::thread resume([this] {
        std::this_thread::sleep_for(100ms);
        sim_.pause_reading(false);
    });
    const auto start = sim::Clock::now();
    {
        // send_whole as it is, with a limit of its own: the controller reads again after 100 ms,
        // which a busy machine may stretch past the fixed 500 ms for one that stopped reading.
        std::lock_guard<nq::SendLock> lock(nq::send_mutex(socks_[0]));
        EXPECT_EQ(nq::send_whole_held(socks_[0], big.data(), big.size(), 30000), static_cast<int>(big.size()));
    }
    EXPECT_GE(sim::Clock::now() - start, 80ms);  // it did have to wait for room
    resume.join();
    const std::string small = command_text("next");
    EXPECT_EQ(nq::send_whole(socks_[0], small.data(), small.size()), static_cast<int>(small.size()));
    ASSERT_TRUE(sim_.wait_requests(2, kWait));
    EXPECT_EQ(sim_.received(0), big + small);
}

// A stalled controller: a text that cannot start is dropped whole and the
// stream stays usable; one that cannot finish ends the stream instead of
// leaving a torn text for the next one to join.
TEST_F(FoundationSendPath, StalledSendsNeverLeaveTornTexts) {
    open_connections(2, true);
    sim_.pause_reading(true);
    const std::string filler(4096, ' ');
    size_t filled = 0;
    for (ssize_t n; (n = send(socks_[0], filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) > 0;)
        filled += static_cast<size_t>(n);

    const std::string dropped = command_text("dropped");
    EXPECT_EQ(nq::send_whole(socks_[0], dropped.data(), dropped.size()), -1);
    const std::string big = command_text(std::string(256 << 10, 't'));
    EXPECT_EQ(nq::send_whole(socks_[1], big.data(), big.size()), -1);

    sim_.pause_reading(false);
    const std::string kept = command_text("kept");
    EXPECT_EQ(nq::send_whole(socks_[0], kept.data(), kept.size()), static_cast<int>(kept.size()));
    ASSERT_TRUE(sim_.wait_request("kept", kWait).has_value());
    EXPECT_EQ(sim_.received(0), std::string(filled, ' ') + kept);

    EXPECT_TRUE(sim_.wait_closed(1, kWait));
    EXPECT_LT(sim_.received(1).size(), big.size());
    EXPECT_EQ(nq::send_whole(socks_[1], kept.data(), kept.size()), -1);
}

// Queued texts their socket does not take wait with that socket alone: another
// controller's text leaves meanwhile, also while a direct sender on the stalled
// socket waits for room, and each stuck text stays the stalled socket's own: it
// leaves whole once its reader reads within the text's 500 ms, and is dropped
// whole after them, leaving the stream usable. The stalled peer is a local
// socket pair whose reader reads only when told.
TEST_F(FoundationSendPath, StalledSocketHoldsBackOnlyItsOwnTexts) {
    open_connections(1);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_GE(nq::register_socket(pair[0]), 0);
    const int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string filler(512, ' ');
    const auto fill = [&] {
        size_t filled = 0;
        for (ssize_t n; (n = send(pair[0], filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) > 0;)
            filled += static_cast<size_t>(n);
        return filled;
    };
    const auto read_all = [&](size_t at_least) {
        std::string got;
        char buf[4096];
        while (got.size() < at_least) {
            pollfd p{pair[1], POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0) break;
            const ssize_t n = read(pair[1], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    };
    size_t filled = fill();
    hold_sending(false);

    // A direct sender on the stalled socket waits for room, holding its send path.
    const std::string direct = command_text("direct");
    std::atomic<sim::Clock::time_point> direct_ended{sim::Clock::time_point::max()};
    std::thread waiting([&] {
        EXPECT_EQ(nq::send_whole(pair[0], direct.data(), direct.size()), -1);
        direct_ended = sim::Clock::now();
    });
    nq::SendLock& stalled_path = nq::send_mutex(pair[0]);
    for (int held = 0; held < 3;) {
        if (stalled_path.try_lock()) {
            stalled_path.unlock();
            held = 0;
        } else {
            ++held;
        }
        std::this_thread::sleep_for(1ms);
    }
    queue_command(pair[0], "stuck");
    queue_command(socks_[0], "free");
    const auto free_text = sim_.wait_request("free", kWait);
    ASSERT_TRUE(free_text.has_value());
    EXPECT_LT(free_text->arrival, direct_ended.load());  // it did not wait for the stalled socket's sender
    waiting.join();

    // The stuck text was taken once the direct sender let go: read before its
    // 500 ms are up, it leaves whole.
    std::string got = read_all(filled);
    EXPECT_EQ(got, std::string(filled, ' '));
    got = read_all(command_text("stuck").size());
    if (sim::Clock::now() - direct_ended.load() < 400ms) {
        EXPECT_EQ(got, command_text("stuck"));
    }

    // Stuck for good: given up whole after its 500 ms.
    filled = fill();
    queue_command(pair[0], "stuck_too");
    const auto given_up = [&] {
        nq::SendLane& lane = nq::lane_of(pair[0]);
        const std::lock_guard<nq::SendLock> looking(lane.lock);
        return ring_count() == 0 && !lane.has_text;
    };
    while (!given_up()) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(read_all(filled), std::string(filled, ' '));
    queue_command(pair[0], "kept");
    EXPECT_EQ(read_all(command_text("kept").size()), command_text("kept"));
    Arm_Socket_Close(pair[0]);
    close(pair[1]);
}

}  // namespace
}  // namespace nq::test
