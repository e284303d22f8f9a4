// A close from another thread ends every kind of wait on its connection at
// once with 5, and the entry's next connection (here under the same socket
// number, as the platform hands it out again) keeps its replies. Each close
// comes once the wait is known to have begun: the controller heard what the
// call sends before it waits.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "command_fixture.h"
#include "link/reply_event.h"
#include "link/router_drag_teach.h"
#include "link/router_pending.h"
#include "link/short_windows.h"
#include "nq_drag_teach.h"
#include "nq_gen2.h"
#include "nq_lift.h"
#include "nq_motion.h"
#include "nq_programs.h"
#include "nq_routing.h"
#include "sim_programs.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

class CloseEndsWaits;

// One kind of wait: the answers that keep it going, the waiting call, what
// the controller hears once the call waits (and, where the call waits in
// steps, what else shows the last step began), and the reply the entry's next
// connection gets in the record the wait looks at (next_reply publishes it;
// its check then tells whether it is still there).
struct NextReply {
    void (*publish)(int idx);
    bool (*still_there)(int idx);
};
struct WaitKind {
    const char* name;
    void (*script)(CloseEndsWaits& f);
    int (*call)(int sock);
    const char* heard;
    NextReply next_reply;
    bool (*begun_too)(int idx) = nullptr;
    bool short_window = false;  // its own limit is a short window (the probe's), not m_nOutTime
};

void PrintTo(const WaitKind& k, std::ostream* os) { *os << k.name; }

template <auto& Slots>
bool left_there(int idx) {
    return nq::slot::pending(Slots, idx) >= 1;
}
template <auto& Slots>
constexpr NextReply ack_for_next{[](int idx) { publish(Slots, idx, 0); }, left_there<Slots>};
template <int Device>
constexpr NextReply notice_for_next{[](int idx) {
                                        publish(Move_Cmd, idx, 0, Slot_Plan_Feedback{Device, 0}, Mark::set_one);
                                    },
                                    left_there<Move_Cmd>};
template <auto& Slots>
constexpr NextReply value_for_next{[](int idx) { publish(Slots, idx, 0, {}, Mark::set_one); }, left_there<Slots>};

std::string temp_path() { return "/tmp/close_ends_waits_" + std::to_string(::getpid()); }

std::string temp_file(const std::string& body) {
    const std::string path = temp_path();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
    }
    return path;
}

class CloseEndsWaits : public Connected, public ::testing::WithParamInterface<WaitKind> {
public:
    void SetUp() override {
        Connected::SetUp();
        // Far beyond the bound below: only the close can end a wait in time.
        nq::store_shared(m_nOutTime, 20000);
        nq::store_shared(m_nOutTime_max, 20000);
        nq::store_shared(g_is_robot_type_i, uint8_t{1});
    }
    void TearDown() override {
        Connected::TearDown();
        std::remove(temp_path().c_str());
    }

    // A new connection in the entry the closed one left.
    void reconnect() {
        sock_ = nq::sim::connect_to(sim_.port());
        ASSERT_EQ(nq::register_socket(sock_), idx_);
        ASSERT_EQ(Init_Socket_Joint(0, sock_), 0);
        ASSERT_TRUE(sim_.wait_connections(2, kWait));
    }
    int idx() const { return idx_; }

    // Answers every request with this word with one reply in record idx_.
    template <class S, class... P>
    void reply(const std::string& word, S (&slots)[NQ_MAX_CONNECTIONS], P... payload) {
        answer(word, [this, &slots, payload...] { publish(slots, idx_, 0, payload..., Mark::set_one); });
    }
    void trajectory(int type) {
        reply("get_arm_current_trajectory", Get_Arm_Current_Trajectory_Cmd, Slot_Current_Trajectory{type, {}});
    }

    using Connected::sim_;
};

// The pending-request list: an entry of the next connection's own, and the
// line for it.
constexpr int kCalibrateCode = 9;
void list_for_next(int idx) {
    const int sock = nq::entry_socket(idx);
    NQ_Mutex_Lock();
    if (Add_List(SockeRIinfos, m_nSockeRIinfosLen, sock, kCalibrateCode, 0, 1) == NQ_OK) ++m_nSockeRIinfosLen;
    NQ_Mutex_UnLock();
    nq::pending::hand_over(sock, kCalibrateCode, "{\"start_calibrate\":true}");
}
bool list_entry_filled(int idx) {
    const int sock = nq::entry_socket(idx);
    bool filled = false;
    NQ_Mutex_Lock();
    for (int i = 0; i < m_nSockeRIinfosLen; ++i)
        filled |= SockeRIinfos[i].sock == sock && SockeRIinfos[i].valid == 1 && SockeRIinfos[i].received == 1;
    NQ_Mutex_UnLock();
    return filled;
}

// A save of two points whose first point came: the next connection's point
// line must not reach the earlier save's file.
constexpr int kFirstPoint = 100;
void point_for_next(int idx) { nq::drag_teach::point_line(idx, nq::sim::drag_teach_point(900).c_str()); }
bool file_holds_its_own_point_only(int) {
    std::ifstream in(temp_path());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text == nq::sim::drag_teach_file(1, kFirstPoint);
}

constexpr WaitKind kKinds[] = {
    {"Acknowledgement", [](CloseEndsWaits&) {}, [](int s) { return Stop_Drag_Teach_Block(s); }, "\"stop_drag_teach\"",
     ack_for_next<Stop_Drag_Teach_Cmd>},
    {"Query", [](CloseEndsWaits&) {},
     [](int s) {
         float v[7];
         return Get_Joint_Max_Pos_Block(s, v);
     },
     "\"get_joint_max_pos\"", value_for_next<Get_Joint_Max_Pos_Cmd>},
    {"SecondGeneration", [](CloseEndsWaits&) {}, [](int s) { return Auto_Set_Joint_Limit_Block_E(s, 1); },
     "\"auto_set_joint_limit\"", ack_for_next<Auto_Set_Joint_Limit_Cmd>},
    // The close takes the list entry out of service: the next connection's
    // line under the same number goes to that connection's own entry.
    {"PendingList",
     [](CloseEndsWaits&) {},
     [](int s) { return Start_Calibrate_Block(s); },
     "\"start_calibrate\"",
     {list_for_next, list_entry_filled}},
    {"ArmMoveFinish",
     [](CloseEndsWaits& f) {
         f.reply("movej", Move_Receive_Cmd, 1);
         f.trajectory(1);
     },
     [](int s) {
         const float j[7] = {};
         return Movej_Cmd(s, j, 10, 0, 0, true);
     },
     "\"get_arm_current_trajectory\"", notice_for_next<0>},
    {"StepStall", [](CloseEndsWaits&) {}, [](int s) { return Drag_Trajectory_Origin_Block(s); },
     "\"drag_trajectory_origin\"", notice_for_next<0>},
    {"DeviceFinish", [](CloseEndsWaits&) {}, [](int s) { return Expand_Set_Pos_Block(s, 100, 50); },
     "\"expand_set_pos\"", notice_for_next<4>},
    {"LiftFinish",
     [](CloseEndsWaits& f) {
         f.reply("set_lift_height", Set_Lift_Height_Cmd);
         f.reply("get_lift_state", Get_Lift_State_Cmd, Slot_Lift_State{0, 0, 0, 1});
     },
     [](int s) { return Set_Lift_Height_BLock(s, 100, 50); }, "\"set_lift_height\"", notice_for_next<3>},
    {"SoftLimitFinish",
     [](CloseEndsWaits& f) { f.reply("auto_fix_joint_over_soft_limit", Auto_Fix_Joint_Over_Soft_Limit_Cmd); },
     [](int s) { return Auto_Fix_Joint_Over_Soft_Limit_Block(s); }, "\"auto_fix_joint_over_soft_limit\"",
     notice_for_next<0>},
    {"ProgramRun",
     [](CloseEndsWaits& f) {
         Slot_Program_Run_State running{};
         running.run_state = 1;
         f.reply("get_program_run_state", Get_Program_Run_State_Cmd, running);
     },
     [](int s) { return Set_Program_ID_Start_Block(s, 1, 0); }, "\"get_program_run_state\"",
     value_for_next<Run_Finish_Cmd>},
    {"DragTeachReplay", [](CloseEndsWaits& f) { f.trajectory(0); }, [](int s) { return Run_Drag_Trajectory_Block(s); },
     "\"get_arm_current_trajectory\"", ack_for_next<Run_Drag_Trajectory_Cmd>},
    {"DragTeachSave", [](CloseEndsWaits&) {},
     [](int s) {
         int total = 0;
         return Save_Drag_Teach_File_Block_NC_E(s, temp_path().c_str(), &total);
     },
     "\"save_trajectory\"", value_for_next<Save_Trajectory_Cmd>},
    // Two points announced, one sent: the call waits for the second.
    {"DragTeachSavePoints",
     [](CloseEndsWaits& f) {
         nq::sim::Reply answer_and_first = nq::sim::drag_teach_save(2, 0ms, kFirstPoint);
         answer_and_first.pop_back();
         f.sim_.on("save_trajectory", answer_and_first);
     },
     [](int s) {
         int total = 0;
         return Save_Drag_Teach_File_Block_NC_E(s, temp_path().c_str(), &total);
     },
     "\"save_trajectory\"",
     {point_for_next, file_holds_its_own_point_only},
     [](int idx) { return nq::drag_teach::count(idx) == 1; }},
    {"UploadVerdict", [](CloseEndsWaits&) {},
     [](int s) { return Send_Update_Software_Block_E(s, temp_file("body").c_str(), 0); }, "body",
     value_for_next<Send_Project_Cmd>},
    // The probe gives up after 500 ms by itself: a close ends it well before.
    {"ConnectionProbe", [](CloseEndsWaits&) {}, [](int s) { return Arm_Socket_State_Block(s); },
     "\"get_joint_max_speed\"", value_for_next<Joint_Max_Speed_Cmd>, nullptr, true},
};

// A close ends a wait within this, whatever the wait's own limit: a busy machine may hold the
// waiter up for seconds, while a wait the close did not end goes on for its own 20 s. The probe's
// own limit is its short window (500 ms, widened by the suite): half of that for it.
constexpr std::chrono::milliseconds kAtOnce = 5s;
std::chrono::milliseconds close_bound(const WaitKind& kind) {
    return kind.short_window ? std::chrono::milliseconds(nq::short_window_ms(500) / 2) : kAtOnce;
}

// The kind's call on a thread of its own, started on connection sock; its
// constructor returns once the wait is known to have begun.
class Waiter {
public:
    Waiter(CloseEndsWaits& f, const WaitKind& kind, int sock)
        : at_once_(close_bound(kind)), thread_([this, &kind, sock] {
              result_ = kind.call(sock);
              ended_ = std::chrono::steady_clock::now();
              done_ = true;
          }) {
        const int connection = f.sim_.connections() - 1;
        const auto begun = [&] {
            return f.sim_.received(connection).find(kind.heard) != std::string::npos &&
                   (kind.begun_too == nullptr || kind.begun_too(f.idx()));
        };
        for (auto from = std::chrono::steady_clock::now(); !begun() && !done_;) {
            if (std::chrono::steady_clock::now() - from > kWait) break;
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(begun()) << "the call never waited";
        EXPECT_FALSE(done_) << "the wait ended before the close";
    }
    ~Waiter() {
        nq::store_shared(m_nOutTime, 0);  // ends a wait that the close did not
        thread_.join();
    }

    // Checks that the wait ended with 5 within close_bound() of the close.
    void expect_ended_by(std::chrono::steady_clock::time_point closed) {
        while (!done_ && std::chrono::steady_clock::now() - closed < at_once_) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(done_) << "the close did not end the wait";
        EXPECT_LT(ended_.load() - closed, at_once_) << "the close did not end the wait at once";
        EXPECT_EQ(result_, NQ_ERR_NO_CONNECTION);
    }

private:
    const std::chrono::milliseconds at_once_;
    std::atomic<int> result_{-100};
    std::atomic<std::chrono::steady_clock::time_point> ended_{};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST_P(CloseEndsWaits, WithNoConnection) {
    const WaitKind& kind = GetParam();
    kind.script(*this);
    {
        // The close alone: it wakes the wait, which then finds its connection gone.
        Waiter waiter(*this, kind, sock_);
        const auto closed = std::chrono::steady_clock::now();
        Arm_Socket_Close(sock_);
        waiter.expect_ended_by(closed);
    }
    nq::store_shared(m_nOutTime, 20000);
    reconnect();
    {
        // The entry's next connection comes under the same number at the moment
        // of the close, written straight into the table, and its reply is in
        // the record the wait looks at before the wait looks again.
        Waiter waiter(*this, kind, sock_);
        const int next = nq::sim::connect_to(sim_.port());
        ASSERT_TRUE(sim_.wait_connections(3, kWait));
        std::chrono::steady_clock::time_point closed;
        {
            const nq::reply_event::Batch looks_later;  // a waiter that looks late
            closed = std::chrono::steady_clock::now();
            Arm_Socket_Close(sock_);
            ASSERT_EQ(::dup2(next, sock_), sock_);
            nq::store_shared(SockInfo[idx_].sock, sock_);
            EXPECT_EQ(Init_Socket_Joint(0, sock_), 0);
            kind.next_reply.publish(idx_);
        }
        ::close(next);
        waiter.expect_ended_by(closed);
    }
    EXPECT_TRUE(kind.next_reply.still_there(idx_)) << "the earlier wait took the next connection's reply";
}

// The save's answer and its first point come in one read: a close right after them may come before
// the call first looks at the save's points. The close dropped the save with the connection, and the
// call says so (5), not that the file failed. Each round closes the moment the point is written.
class CloseRightAfterTheSaveAnswer : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        nq::store_shared(m_nOutTime, 20000);
        nq::store_shared(m_nOutTime_max, 20000);
        nq::sim::Reply answer_and_first = nq::sim::drag_teach_save(2, 0ms, kFirstPoint);
        answer_and_first.pop_back();
        sim_.on("save_trajectory", answer_and_first);
    }
    void TearDown() override {
        Connected::TearDown();
        std::remove(temp_path().c_str());
    }
};

TEST_F(CloseRightAfterTheSaveAnswer, EndsTheSaveWithNoConnection) {
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0) {
            sock_ = nq::sim::connect_to(sim_.port());
            ASSERT_EQ(nq::register_socket(sock_), idx_);
            ASSERT_EQ(Init_Socket_Joint(0, sock_), 0);
        }
        std::atomic<int> result{-100};
        std::thread call([&] {
            int total = 0;
            result = Save_Drag_Teach_File_Block_NC_E(sock_, temp_path().c_str(), &total);
        });
        const auto from = std::chrono::steady_clock::now();
        while (nq::drag_teach::count(idx_) < 1 && result == -100 && std::chrono::steady_clock::now() - from < kWait) {
        }
        Arm_Socket_Close(sock_);
        sock_ = -1;
        call.join();
        ASSERT_EQ(result, NQ_ERR_NO_CONNECTION) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CloseEndsWaits, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<WaitKind>& info) { return info.param.name; });

}  // namespace
