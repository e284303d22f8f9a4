// Gripper and dexterous hand against the simulated devices: requests on the
// wire, replies through the receive path, and the device-motion wait's rules
// (acknowledgement, own notice, another device's notice, limits).
#include <future>
#include <thread>

#include "device_fixture.h"
#include "eventually.h"
#include "link/reply_slot.h"
#include "link/short_windows.h"
#include "nq_gripper.h"
#include "nq_hand.h"

using namespace nq::test;
using nq::sim::answer;
using nq::sim::answer_after;
using nq::sim::finish_notice;
using nq::sim::no_answer;
using nq::sim::verdict;

namespace {

constexpr int kArm = 0, kGripper = 1, kHand = 2;

class Devices : public SimDevices {};

TEST_F(Devices, RequestsOnTheWire) {
    const int fingers[6] = {10, 20, 30, 40, 50, -60};
    struct Row {
        std::function<int()> call;
        const char* word;
        std::string members;
    };
    // Ordered so that no gripper move is asked for while the previous one runs.
    const Row rows[] = {
        {[&] { return Set_Gripper_Route(sock_, 100, 900, true); }, "set_gripper_route",
         ",\n\t\"min\":\t100,\n\t\"max\":\t900"},
        {[&] { return Set_Gripper_Release(sock_, 500, true, 5); }, "set_gripper_release",
         ",\n\t\"speed\":\t500,\n\t\"block\":\ttrue"},
        {[&] { return Set_Gripper_Release(sock_, 400, false, 0); }, "set_gripper_release",
         ",\n\t\"speed\":\t400,\n\t\"block\":\t0"},
        {[&] { return Set_Gripper_Pick_On(sock_, 600, 200, true, 5); }, "set_gripper_pick_on",
         ",\n\t\"speed\":\t600,\n\t\"force\":\t200,\n\t\"block\":\ttrue"},
        {[&] { return Set_Gripper_Position(sock_, 700, true, 5); }, "set_gripper_position",
         ",\n\t\"position\":\t700,\n\t\"block\":\ttrue"},
        {[&] { return Set_Gripper_Pick(sock_, 500, 300, false, 1); }, "set_gripper_pick",
         ",\n\t\"speed\":\t500,\n\t\"force\":\t300,\n\t\"block\":\t0"},
        {[&] { return Set_Hand_Posture(sock_, 3, true); }, "set_hand_posture",
         ",\n\t\"posture_num\":\t3,\n\t\"block\":\ttrue"},
        {[&] { return Set_Hand_Posture(sock_, 4, false); }, "set_hand_posture", ",\n\t\"posture_num\":\t4"},
        {[&] { return Set_Hand_Seq(sock_, 2, true); }, "set_hand_seq", ",\n\t\"seq_num\":\t2,\n\t\"block\":\ttrue"},
        {[&] { return Set_Hand_Seq(sock_, 1, false); }, "set_hand_seq", ",\n\t\"seq_num\":\t1"},
        {[&] { return Set_Hand_Angle(sock_, fingers, true); }, "set_hand_angle",
         ",\n\t\"hand_angle\":\t[10, 20, 30, 40, 50, -60]"},
        {[&] { return Set_Hand_Follow_Angle(sock_, fingers, true); }, "hand_follow_angle",
         ",\n\t\"hand_angle\":\t[10, 20, 30, 40, 50, -60]"},
        {[&] { return Set_Hand_Follow_Pos(sock_, fingers, false); }, "hand_follow_pos",
         ",\n\t\"hand_pos\":\t[10, 20, 30, 40, 50, -60]"},
        {[&] { return Set_Hand_Speed(sock_, 250, true); }, "set_hand_speed", ",\n\t\"hand_speed\":\t250"},
        {[&] { return Set_Hand_Force(sock_, 750, false); }, "set_hand_force", ",\n\t\"hand_force\":\t750"},
        {[&] { return Set_Gripper_Position(sock_, 650, false, 1); }, "set_gripper_position", ",\n\t\"position\":\t650"},
    };
    for (const Row& r : rows) {
        const std::size_t earlier = sim_.requests(r.word).size();
        EXPECT_EQ(r.call(), NQ_OK) << r.word << " " << r.members;
        const auto sent = sim_.wait_request(r.word, 30s, earlier);
        ASSERT_TRUE(sent) << r.word;
        EXPECT_EQ(sent->raw, wire(r.word, r.members));
    }
}

// The gripper travels at speed x 10 units per second; the send-and-wait move
// returns once it has arrived, and the state query tells where it is meanwhile.
TEST_F(Devices, GripperMoveWaitsUntilItArrivesAndTheStateTellsTheTruth) {
    const auto t0 = Clock::now();
    ASSERT_EQ(Set_Gripper_Position(sock_, 600, true, 5), NQ_OK);  // 400 units at 5000 per second
    EXPECT_GE(ms_since(t0), 75);
    GripperState s{};
    ASSERT_EQ(Get_Gripper_State(sock_, &s), NQ_OK);
    EXPECT_TRUE(s.enable);
    EXPECT_EQ(s.actpos, 600);
    EXPECT_EQ(s.mode, 0);

    // 600 units at 100 per second: 6 s, longer than a busy machine holds up the queries below.
    ASSERT_EQ(Set_Gripper_Pick(sock_, 10, 300, false, 1), NQ_OK);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(Get_Gripper_State(sock_, &s), NQ_OK);
    EXPECT_EQ(s.mode, 1);
    EXPECT_LT(s.actpos, 600);
    EXPECT_GT(s.actpos, 0);
    EXPECT_EQ(Set_Gripper_Release(sock_, 500, true, 5), 1);  // refused while moving
    // Until it stands: the last half unit of travel already reads as 0 while it still moves.
    for (const auto until = Clock::now() + 30s; s.mode == 1 && Clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(Get_Gripper_State(sock_, &s), NQ_OK);
    }
    EXPECT_EQ(s.actpos, 0);
    EXPECT_EQ(s.current_force, 300);
}

TEST_F(Devices, HandPostureAndSequenceEndWithTheirNotice) {
    const auto t0 = Clock::now();
    EXPECT_EQ(Set_Hand_Posture(sock_, 5, true), NQ_OK);
    EXPECT_GE(ms_since(t0), 140);
    EXPECT_EQ(Set_Hand_Seq(sock_, 3, true), NQ_OK);
    EXPECT_GE(ms_since(t0), 430);
    // Unknown numbers are refused; the send-only form returns the verdict too.
    EXPECT_EQ(Set_Hand_Posture(sock_, 99, true), 1);
    EXPECT_EQ(Set_Hand_Posture(sock_, 99, false), 1);
    EXPECT_EQ(Set_Hand_Seq(sock_, 0, false), 1);
}

// One scripted device move: the acknowledgement's verdict, then the notices
// that follow it (device, finished), each after 60 ms; optionally a second
// verdict that refuses the move after it was accepted, 60 ms later.
struct Script {
    bool accepted;
    std::vector<std::pair<int, bool>> notices;
    bool refused_later = false;
};

nq::sim::Reply play(const std::string& word, const Script& s) {
    const char* key = word.rfind("set_gripper", 0) == 0 ? "state" : "set_state";
    nq::sim::Reply r = answer(verdict(word, key, s.accepted));
    if (s.refused_later) r = r + answer_after(60ms, verdict(word, key, false));
    for (const auto& [device, finished] : s.notices) r = r + answer_after(60ms, finish_notice(device, finished));
    return r;
}

TEST_F(Devices, DeviceMotionWaitRules) {
    struct Row {
        const char* what;
        const char* word;
        Script script;
        std::function<int(int)> call;
        int expected;
    };
    auto release = [](int sock) { return Set_Gripper_Release(sock, 500, true, 3); };
    auto posture = [](int sock) { return Set_Hand_Posture(sock, 1, true); };
    auto seq = [](int sock) { return Set_Hand_Seq(sock, 1, true); };
    auto position = [](int sock) { return Set_Gripper_Position(sock, 10, true, 3); };
    const Row rows[] = {
        {"gripper finished", "set_gripper_release", {true, {{kGripper, true}}}, release, NQ_OK},
        {"gripper did not finish", "set_gripper_release", {true, {{kGripper, false}}}, release, 1},
        {"gripper refused", "set_gripper_release", {false, {{kGripper, true}}}, release, 1},
        {"arm notice ends the gripper",
         "set_gripper_release",
         {true, {{kArm, true}, {kGripper, true}}},
         release,
         NQ_ERR_OTHER_DEVICE},
        {"hand finished", "set_hand_posture", {true, {{kHand, true}}}, posture, NQ_OK},
        {"hand goes on past the arm", "set_hand_posture", {true, {{kArm, true}, {kHand, false}}}, posture, 1},
        {"hand goes on past the gripper", "set_hand_seq", {true, {{kGripper, true}, {kHand, true}}}, seq, NQ_OK},
        {"hand refused", "set_hand_seq", {false, {{kHand, true}}}, seq, 1},
        // A refusal that follows the acceptance ends the wait at once.
        {"gripper refused after accepting", "set_gripper_release", {true, {}, true}, release, 1},
        {"hand refused after accepting", "set_hand_seq", {true, {}, true}, seq, 1},
        {"refusal before the own notice", "set_hand_posture", {true, {{kHand, true}}, true}, posture, 1},
        // A notice that reports a move did not finish names no device.
        {"unfinished, whichever device", "set_gripper_position", {true, {{kArm, false}}}, position, 1},
    };
    for (const Row& r : rows) {
        sim_.on(r.word, play(r.word, r.script));
        EXPECT_EQ(r.call(sock_), r.expected) << r.what;
        // Whatever the move left behind must not end the next one.
        std::this_thread::sleep_for(300ms);
    }
}

// The caller's seconds bound the gripper's whole wait; a time-out of 0 only
// sends (send-only) or fails at the first look (send-and-wait).
TEST_F(Devices, GripperLimits) {
    sim_.on("set_gripper_position", answer(verdict("set_gripper_position", "state", true)));  // never arrives
    auto t0 = Clock::now();
    EXPECT_EQ(Set_Gripper_Position(sock_, 10, true, 1), NQ_ERR_TIMEOUT);
    EXPECT_GE(ms_since(t0), 990);

    sim_.on("set_gripper_release", no_answer());
    // Seconds at most, however busy the machine, where waiting for the acknowledgement would
    // take its own limit, a minute here.
    nq::store_shared(m_nOutTime, 60000);
    t0 = Clock::now();
    EXPECT_EQ(Set_Gripper_Release(sock_, 500, true, 0), NQ_ERR_TIMEOUT);
    EXPECT_EQ(Set_Gripper_Release(sock_, 500, false, 0), NQ_OK);
    EXPECT_LT(ms_since(t0), 5000);
    nq::store_shared(m_nOutTime_max, 200);
    t0 = Clock::now();
    EXPECT_EQ(Set_Gripper_Release(sock_, 500, false, 7), NQ_ERR_TIMEOUT);
    EXPECT_GE(ms_since(t0), 190);
    // Sent, they may still be on their way to the controller.
    EXPECT_TRUE(sim_.wait_request("set_gripper_release", 30s, 2).has_value());
    EXPECT_EQ(sim_.requests("set_gripper_release").size(), 3u);

    // The send-only form returns the acceptance without waiting for the notice.
    sim_.on("set_gripper_pick", play("set_gripper_pick", {true, {}}));
    EXPECT_EQ(Set_Gripper_Pick(sock_, 500, 10, false, 5), NQ_OK);
    // A caller's time-out too large for milliseconds still waits, it does not wrap.
    sim_.on("set_gripper_pick_on", play("set_gripper_pick_on", {true, {{kGripper, true}}}));
    EXPECT_EQ(Set_Gripper_Pick_On(sock_, 500, 10, true, 2147483647), NQ_OK);
}

TEST_F(Devices, FollowAcknowledgementIsShortAndALateOneIsNotTakenLater) {
    const int fingers[6] = {1, 2, 3, 4, 5, 6};
    // Late by seconds past the window, as the suite may widen it: apart, however busy the machine.
    const std::chrono::milliseconds window(nq::short_window_ms(100));
    sim_.on("hand_follow_pos", answer_after(window + 3000ms, verdict("hand_follow_pos", "set_state", true)));
    EXPECT_EQ(Set_Hand_Follow_Pos(sock_, fingers, true), NQ_ERR_TIMEOUT);
    // The late answer has come and waits in the reply slot.
    const int idx = Get_Socket_Idx(sock_);
    ASSERT_TRUE(nq::sim::eventually([&] { return nq::slot::ready(Set_Hand_Follow_Pos_Cmd, idx); }, 30s));
    sim_.on("hand_follow_pos", no_answer());
    EXPECT_EQ(Set_Hand_Follow_Pos(sock_, fingers, true), NQ_ERR_TIMEOUT);
}

// An acknowledgement 300 ms late is taken where the suite widens the window.
TEST_F(Devices, FollowAcknowledgementIsWaitedForTheWholeWindow) {
    const int fingers[6] = {1, 2, 3, 4, 5, 6};
    const bool widened = nq::short_window_ms(100) >= 1000;
    sim_.on("hand_follow_pos", answer_after(300ms, verdict("hand_follow_pos", "set_state", true)));
    EXPECT_EQ(Set_Hand_Follow_Pos(sock_, fingers, true), widened ? NQ_OK : NQ_ERR_TIMEOUT);
}

TEST_F(Devices, RefusedBeforeSending) {
    const std::size_t before = sim_.requests().size();
    EXPECT_EQ(Set_Hand_Angle(sock_, nullptr, true), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Hand_Follow_Angle(sock_, nullptr, false), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Hand_Follow_Pos_Block(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Gripper_State(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Gripper_Release(4242, 500, true, 1), NQ_ERR_NO_CONNECTION);
    nq::store_shared(IsSendFile, 1);
    EXPECT_EQ(Set_Gripper_Position(sock_, 1, true, 1), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Set_Hand_Posture(sock_, 1, false), NQ_ERR_FILE_TRANSFER);
    nq::store_shared(IsSendFile, 0);
    EXPECT_FALSE(sim_.wait_requests(before + 1, 200ms));
}

}  // namespace
