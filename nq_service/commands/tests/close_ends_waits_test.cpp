// A close from another thread ends every kind of wait on its connection at
// once with 5, and the entry's next connection (here under the same socket
// number, as the platform hands it out again) keeps its replies.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "command_fixture.h"
#include "link/router_pending.h"
#include "nq_drag_teach.h"
#include "nq_gen2.h"
#include "nq_lift.h"
#include "nq_motion.h"
#include "nq_programs.h"
#include "nq_routing.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

class CloseEndsWaits;

// One kind of wait: the answers that keep it going, the waiting call, and the
// reply the entry's next connection gets in the record the wait looks at
// (next_reply publishes it; its check then tells whether it is still there).
struct NextReply {
    void (*publish)(int idx);
    bool (*still_there)(int idx);
};
struct WaitKind {
    const char* name;
    void (*script)(CloseEndsWaits& f);
    int (*call)(int sock);
    NextReply next_reply;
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

    // Answers every request with this word with one reply in record idx_.
    template <class S, class... P>
    void reply(const std::string& word, S (&slots)[NQ_MAX_CONNECTIONS], P... payload) {
        answer(word, [this, &slots, payload...] { publish(slots, idx_, 0, payload..., Mark::set_one); });
    }
    void trajectory(int type) {
        reply("get_arm_current_trajectory", Get_Arm_Current_Trajectory_Cmd, Slot_Current_Trajectory{type, {}});
    }
};

constexpr WaitKind kKinds[] = {
    {"Acknowledgement", [](CloseEndsWaits&) {}, [](int s) { return Stop_Drag_Teach_Block(s); },
     ack_for_next<Stop_Drag_Teach_Cmd>},
    {"Query", [](CloseEndsWaits&) {},
     [](int s) {
         float v[7];
         return Get_Joint_Max_Pos_Block(s, v);
     },
     value_for_next<Get_Joint_Max_Pos_Cmd>},
    {"SecondGeneration", [](CloseEndsWaits&) {}, [](int s) { return Auto_Set_Joint_Limit_Block_E(s, 1); },
     ack_for_next<Auto_Set_Joint_Limit_Cmd>},
    // The close takes the list entry out of service: the next connection's
    // line under the same number fills nothing of the earlier command.
    {"PendingList",
     [](CloseEndsWaits&) {},
     [](int s) { return Start_Calibrate_Block(s); },
     {[](int i) { nq::pending::hand_over(nq::entry_socket(i), 9, "{\"start_calibrate\":true}"); },
      [](int) { return true; }}},
    {"ArmMoveFinish",
     [](CloseEndsWaits& f) {
         f.reply("movej", Move_Receive_Cmd, 1);
         f.trajectory(1);
     },
     [](int s) {
         const float j[7] = {};
         return Movej_Cmd(s, j, 10, 0, 0, true);
     },
     notice_for_next<0>},
    {"StepStall", [](CloseEndsWaits&) {}, [](int s) { return Drag_Trajectory_Origin_Block(s); }, notice_for_next<0>},
    {"DeviceFinish", [](CloseEndsWaits&) {}, [](int s) { return Expand_Set_Pos_Block(s, 100, 50); },
     notice_for_next<4>},
    {"LiftFinish",
     [](CloseEndsWaits& f) {
         f.reply("set_lift_height", Set_Lift_Height_Cmd);
         f.reply("get_lift_state", Get_Lift_State_Cmd, Slot_Lift_State{0, 0, 0, 1});
     },
     [](int s) { return Set_Lift_Height_BLock(s, 100, 50); }, notice_for_next<3>},
    {"SoftLimitFinish",
     [](CloseEndsWaits& f) { f.reply("auto_fix_joint_over_soft_limit", Auto_Fix_Joint_Over_Soft_Limit_Cmd); },
     [](int s) { return Auto_Fix_Joint_Over_Soft_Limit_Block(s); }, notice_for_next<0>},
    {"ProgramRun",
     [](CloseEndsWaits& f) {
         Slot_Program_Run_State running{};
         running.run_state = 1;
         f.reply("get_program_run_state", Get_Program_Run_State_Cmd, running);
     },
     [](int s) { return Set_Program_ID_Start_Block(s, 1, 0); }, value_for_next<Run_Finish_Cmd>},
    {"DragTeachReplay", [](CloseEndsWaits& f) { f.trajectory(0); }, [](int s) { return Run_Drag_Trajectory_Block(s); },
     ack_for_next<Run_Drag_Trajectory_Cmd>},
    {"DragTeachSave", [](CloseEndsWaits&) {},
     [](int s) {
         int total = 0;
         return Save_Drag_Teach_File_Block_NC_E(s, temp_path().c_str(), &total);
     },
     value_for_next<Save_Trajectory_Cmd>},
    // Two points announced, none sent.
    {"DragTeachSavePoints",
     [](CloseEndsWaits& f) { f.reply("save_trajectory", Save_Trajectory_Cmd, 2); },
     [](int s) {
         int total = 0;
         return Save_Drag_Teach_File_Block_NC_E(s, temp_path().c_str(), &total);
     },
     {[](int) {}, [](int) { return true; }}},
    {"UploadVerdict", [](CloseEndsWaits&) {},
     [](int s) { return Send_Update_Software_Block_E(s, temp_file("body").c_str(), 0); },
     value_for_next<Send_Project_Cmd>},
    {"ConnectionProbe", [](CloseEndsWaits&) {}, [](int s) { return Arm_Socket_State_Block(s); },
     value_for_next<Joint_Max_Speed_Cmd>},
};

TEST_P(CloseEndsWaits, WithNoConnection) {
    const WaitKind& kind = GetParam();
    kind.script(*this);
    const int a = sock_;
    std::atomic<int> result{-100};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        result = kind.call(a);
        done = true;
    });
    // The probe gives up after 500 ms by itself: the close comes well before.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(done) << "the wait ended before the close";
    Arm_Socket_Close(a);
    const auto closed = std::chrono::steady_clock::now();
    // The entry's next connection: the same entry, and here the same number.
    sock_ = nq::sim::connect_to(sim_.port());
    EXPECT_EQ(nq::register_socket(sock_), idx_);
    EXPECT_EQ(Init_Socket_Joint(0, sock_), 0);
    kind.next_reply.publish(idx_);
    while (!done && std::chrono::steady_clock::now() - closed < 5s) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(done) << "the close did not end the wait";
    nq::store_shared(m_nOutTime, 0);  // ends a wait that the close did not
    waiter.join();
    EXPECT_EQ(result, NQ_ERR_NO_CONNECTION);
    EXPECT_TRUE(kind.next_reply.still_there(idx_)) << "the earlier wait took the next connection's reply";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CloseEndsWaits, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<WaitKind>& info) { return info.param.name; });

}  // namespace
