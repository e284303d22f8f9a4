// Queued texts belong to their connection: a close drops them and no later
// connection under the same number or entry receives them; each connection
// has room of its own, so one arm's backlog drops no other arm's stop; a close
// cuts a stalled upload or stream on its connection short at once.
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "link/send_whole.h"
#include "nq_commands.h"
#include "nq_motion.h"
#include "nq_programs.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"
#include "stalled_socket.h"

namespace nq::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 30;

// Commands that only send: what a stale text of arm A would be at arm B.
int send_only(int sock, int i) {
    return i % 2 == 0 ? Set_Arm_Power_NonBlock(sock, false) : Move_Stop_Cmd_NonBlock(sock);
}

bool got_any_of_as_texts(const SimulatedArm& b) {
    return !b.sim->requests("set_arm_power").empty() || !b.sim->requests("set_arm_stop").empty();
}

// n send-only texts queued on a at once; what was printed meanwhile.
std::string backlog(const SimulatedArm& a, int n) {
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < n; ++i) Set_Arm_Power_NonBlock(a.sock, false);
    return ::testing::internal::GetCapturedStdout();
}

std::string dropped_line(int sock) { return "enqueue socket:" + std::to_string(sock) + "\r\n"; }

// B's stop, blocking and not, reaches B's controller while A's backlog waits.
void stop_beside_a_backlog(SeveralArms& f, int texts, bool a_reads) {
    SimulatedArm& a = f.add_arm();
    a.sim->limit_receive_buffer(4096);
    SimulatedArm& b = f.started_arm();
    ASSERT_GE(f.start(a), 32);
    std::unique_ptr<sim::StalledSocket> full;
    if (!a_reads) {
        a.sim->pause_reading(true);
        full = std::make_unique<sim::StalledSocket>(a.sock);
    }
    const std::string printed = backlog(a, texts);
    // A's own texts beyond its room are the ones dropped, under A's number.
    EXPECT_NE(printed.find(dropped_line(a.sock)), std::string::npos);

    ::testing::internal::CaptureStdout();
    const int blocking = Move_Stop_Cmd_Block(b.sock);
    const int not_blocking = Move_Stop_Cmd_NonBlock(b.sock);
    const std::string printed_for_b = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(blocking, NQ_OK);
    EXPECT_EQ(not_blocking, NQ_OK);
    EXPECT_EQ(printed_for_b.find(dropped_line(b.sock)), std::string::npos) << printed_for_b;
    EXPECT_TRUE(b.sim->wait_request("set_arm_stop", SeveralArms::kWait, 1).has_value());
    full.reset();
    a.sim->pause_reading(false);
}

// Whether a thread holds sock's send path and bytes wait in its send buffer:
// a sender is inside its wait for room on a stalled controller.
bool sender_waits_for_room(int sock) {
    SendLock& path = send_mutex(sock);
    if (path.try_lock()) {
        path.unlock();
        return false;
    }
    int unsent = 0;
    return ioctl(sock, SIOCOUTQ, &unsent) == 0 && unsent > 0;
}

void wait_until_a_sender_waits_for_room(int sock) {
    const auto until = std::chrono::steady_clock::now() + SeveralArms::kWait;
    while (!sender_waits_for_room(sock) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(sender_waits_for_room(sock));
}

// A sender on a controller that stops reading: how the controller is made to
// stop, and the call that then waits for room.
struct StalledSender {
    bool stalled_before;  // else the controller stops once it answered "run_project"
    int (*send)(int sock);
    // How long a close that waited for the sender would take at the least: the upload's
    // m_nOutTime (below), a set-point's fixed 500 ms.
    std::chrono::milliseconds sender_limit;
};

// Closes a while the sender on it waits for room: the close returns at once
// (well within what waiting for the sender would take; a busy machine may
// hold it up a little), the sender's call ends with 5, and so does every call after.
void close_beside_a_stalled_sender(SeveralArms& f, StalledSender s) {
    store_shared(m_nOutTime, 60000);
    SimulatedArm& a = f.arm_that_stalls_uploads();
    SimulatedArm& b = f.started_arm();
    ASSERT_GE(f.start(a), 32);
    const int a_sock = a.sock;
    // Room for a few KB only: no body fits whole into the buffers on the way.
    const int small = 4096;
    setsockopt(a_sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const auto send = s.send;
    std::unique_ptr<sim::StalledSocket> full;
    if (s.stalled_before) {
        a.sim->pause_reading(true);
        full = std::make_unique<sim::StalledSocket>(a_sock);
    }
    std::atomic<int> sent{-100};
    std::thread sender([&] { sent = send(a_sock); });
    // An upload's body follows the run answer: the run request's own send,
    // which also holds the send path for a moment, is over by then.
    if (!s.stalled_before) {
        ASSERT_TRUE(a.sim->wait_request("run_project", SeveralArms::kWait).has_value());
    }
    wait_until_a_sender_waits_for_room(a_sock);
    // The filler lets go of the socket before the close; the controller still reads nothing.
    full.reset();

    const auto from = std::chrono::steady_clock::now();
    Arm_Socket_Close(a_sock);
    const auto took = std::chrono::steady_clock::now() - from;
    a.sock = -1;
    sender.join();
    EXPECT_LT(took, std::min<std::chrono::milliseconds>(s.sender_limit * 4 / 5, 5s));
    EXPECT_EQ(sent, NQ_ERR_NO_CONNECTION);
    EXPECT_EQ(send(a_sock), NQ_ERR_NO_CONNECTION);
    float got[7] = {};
    EXPECT_EQ(Get_Joint_Degree(a_sock, got), NQ_ERR_NO_CONNECTION);
    EXPECT_EQ(Get_Joint_Degree(b.sock, got), NQ_OK);
    a.sim->pause_reading(false);
}

// An upload whose controller answers the run request and then stops reading.
int stalled_upload(int sock) {
    static const fs::path file = [] {
        const fs::path p = fs::temp_directory_path() / ("nq_stalled_body_" + std::to_string(::getpid()) + ".txt");
        std::ofstream(p, std::ios::binary) << std::string(4 << 20, 'z');
        return p;
    }();
    Send_Project_Params params{};
    file.string().copy(params.project_path, sizeof params.project_path - 1);
    params.project_path_len = static_cast<int>(file.string().size());
    return Send_TrajectoryFile(sock, params, nullptr);
}

// Set-points on a controller that reads none: each waits for room until it is
// given up (6), until one ends otherwise.
int stalled_stream(int sock) {
    const float joints[7] = {1, 2, 3, 4, 5, 6, 0};
    for (;;) {
        const int st = Movej_CANFD(sock, joints, false, 0);
        if (st != NQ_OK && st != NQ_ERR_SEND) return st;
    }
}

}  // namespace

void queued_text_never_reaches_the_next_connection(SeveralArms& f) {
    SimulatedArm& a = f.add_arm();
    SimulatedArm& b = f.add_arm();
    for (int round = 0; round < kRounds && !got_any_of_as_texts(b); ++round) {
        ASSERT_GE(f.start(a), 32);
        const int a_sock = a.sock;
        std::atomic<int> calls{0};
        std::atomic<bool> ended{false};
        std::thread sender([&] {
            for (int i = 0; send_only(a_sock, i) == NQ_OK; ++i) ++calls;
            ended = true;
        });
        while (calls < 3 && !ended) std::this_thread::yield();
        Arm_Socket_Close(a_sock);
        sender.join();
        ASSERT_GE(f.start(b), 32) << "round " << round;
        // B's start-up asked and was answered; a text of A's would have gone first.
        float got[7] = {};
        EXPECT_EQ(Get_Joint_Degree(b.sock, got), NQ_OK);
        Arm_Socket_Close(b.sock);
        EXPECT_FALSE(got_any_of_as_texts(b)) << "round " << round << ", A's socket " << a_sock << ", B's " << b.sock;
    }
    a.sock = b.sock = -1;
}

void one_connection_queues_599_texts(SeveralArms& f) {
    SimulatedArm& a = f.started_arm();
    SimulatedArm& b = f.started_arm();
    ASSERT_GE(a.sock, 32);
    ASSERT_GE(b.sock, 32);
    // A program's own hold: nothing leaves while the queues fill.
    store_shared(IsSendFile, 1);
    const std::string text = "{\"command\":\"set_arm_power\",\"arm_power\":false}\r\n";
    const auto queue = [&](int sock, int n) {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i) Add_Queue(sock, text.data(), static_cast<int>(text.size()));
        return ::testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(queue(a.sock, NQ_TX_RING_RECORDS - 1), "");
    EXPECT_EQ(queue(b.sock, NQ_TX_RING_RECORDS - 1), "");
    EXPECT_EQ(queue(a.sock, 1), dropped_line(a.sock));
    EXPECT_EQ(queue(b.sock, 1), dropped_line(b.sock));
    // A close empties its own connection's room only.
    Arm_Socket_Close(a.sock);
    EXPECT_EQ(queue(b.sock, 1), dropped_line(b.sock));
    store_shared(IsSendFile, 0);
    ASSERT_TRUE(b.sim->wait_request("set_arm_power", SeveralArms::kWait).has_value());
    a.sock = -1;
}

void stop_beside_a_read_backlog(SeveralArms& f) { stop_beside_a_backlog(f, 650, true); }
void stop_beside_an_unread_backlog(SeveralArms& f) { stop_beside_a_backlog(f, 620, false); }
void close_during_a_stalled_upload_body(SeveralArms& f) {
    close_beside_a_stalled_sender(f, {false, stalled_upload, 60000ms});
}
void close_during_a_stalled_stream(SeveralArms& f) {
    close_beside_a_stalled_sender(f, {true, stalled_stream, std::chrono::milliseconds(kSendWholeLimitMs)});
}

}  // namespace nq::test
