// The command mechanism through one representative command of each shape.
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "command_fixture.h"
#include "commands/motion_wait.h"
#include "commands/pending.h"
#include "commands/waits.h"
#include "link/short_windows.h"
#include "nq_routing.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

// The cast drops the fraction, so 99.9 ms reads as 99. A lower bound checked with this value has
// to allow for one lost millisecond.
int elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

using Ack = Connected;

TEST_F(Ack, ReturnsTheControllersStatus) {
    // The handler runs later, when the request arrives, so it copies status instead of referring
    // to the loop variable. The published 0, 1 and 11 must come back unchanged.
    for (int status : {0, 1, 11}) {
        answer("clear_system_err", [&, status] { publish(Clear_System_Err_Cmd, idx_, status); });
        EXPECT_EQ(Clear_System_Err(sock_, true), status);
    }
}

TEST_F(Ack, SilenceGivesSevenAfterTheTimeLimit) {
    const auto start = std::chrono::steady_clock::now();
    // No answer is registered, so the call can end only by its time limit; the request must have
    // gone out all the same.
    EXPECT_EQ(Clear_System_Err(sock_, true), NQ_ERR_TIMEOUT);
    EXPECT_GE(elapsed_ms(start), kReplyLimitMs - 1);  // the limit is read on a whole-millisecond clock
    EXPECT_EQ(request_text("clear_system_err"), "{\n\t\"command\":\t\"clear_system_err\"\n}");
}

TEST_F(Ack, LateAnswerOfAnEarlierRequestIsNeverTaken) {
    // The record is already filled when the call begins. The call has to discard it before
    // waiting, or it would return this 1.
    publish(Clear_System_Err_Cmd, idx_, 1);  // the answer to a request that gave up
    EXPECT_EQ(Clear_System_Err(sock_, true), NQ_ERR_TIMEOUT);
}

TEST_F(Ack, SendOnlyFormQueuesAndReturnsAtOnce) {
    EXPECT_EQ(Clear_System_Err(sock_, false), NQ_OK);
    EXPECT_EQ(request_text("clear_system_err"), "{\n\t\"command\":\t\"clear_system_err\"\n}");
}

using Query = Connected;

TEST_F(Query, CopiesTheConnectionsJointsOnly) {
    // The reply carries seven values for a six-joint connection. With out[6] preset to -1, copying
    // all seven would leave a 7 there.
    Joint_Floats reply = {1, 2, 3, 4, 5, 6, 7};
    answer("get_joint_degree", [&] { publish(Get_Joint_Degree_Cmd, idx_, 0, reply); });
    float out[7] = {0, 0, 0, 0, 0, 0, -1};
    ASSERT_EQ(Get_Joint_Degree(sock_, out), NQ_OK);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(out[j], j + 1);
    EXPECT_EQ(out[6], -1);  // six-joint connection
}

TEST_F(Query, LateAnswerIsNotReturnedForTheNextQuery) {
    Joint_Floats stale = {9, 9, 9, 9, 9, 9, 9};
    publish(Get_Joint_Degree_Cmd, idx_, 0, stale);
    float out[7] = {};
    EXPECT_EQ(Get_Joint_Degree(sock_, out), NQ_ERR_TIMEOUT);
    EXPECT_EQ(out[0], 0);
}

TEST_F(Query, ConsumeThenClearLeavesAnEmptyRecord) {
    ArmSoftwareInfo info{};
    std::strcpy(info.product_version, "NQ41-T");
    answer("get_arm_software_info", [&] { publish(Get_Arm_Software_Info_Cmd, idx_, 0, info); });
    ArmSoftwareInfo out{};
    ASSERT_EQ(Get_Arm_Software_Info(sock_, &out), NQ_OK);
    EXPECT_STREQ(out.product_version, "NQ41-T");
    // A successful read takes the record: the mark returns to 0 and the payload is wiped, so the
    // old text cannot pass for a new answer.
    EXPECT_EQ(Get_Arm_Software_Info_Cmd[idx_].mark, 0);
    EXPECT_EQ(Get_Arm_Software_Info_Cmd[idx_].payload.product_version[0], '\0');
}

using MechanismGuards = Connected;

TEST_F(MechanismGuards, UploadNullPointerAndUnknownSocket) {
    float joints[7];
    nq::store_shared(IsSendFile, 1);
    EXPECT_EQ(Get_Joint_Degree(sock_, joints), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Get_Joint_Degree(sock_, nullptr), NQ_ERR_FILE_TRANSFER);  // the upload check comes first
    EXPECT_EQ(Clear_System_Err(sock_, false), NQ_ERR_FILE_TRANSFER);
    // The flag has to drop before the next checks, because it outranks them. The null pointer and
    // the unknown socket are then provoked one at a time, so no order between those two is fixed
    // here.
    nq::store_shared(IsSendFile, 0);
    EXPECT_EQ(Get_Joint_Degree(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Joint_Degree(kStranger, joints), NQ_ERR_NO_CONNECTION);
    EXPECT_EQ(Clear_System_Err(kStranger, true), NQ_ERR_NO_CONNECTION);
    EXPECT_EQ(Clear_System_Err(kStranger, false), NQ_ERR_NO_CONNECTION);
    // Nothing of the refused calls went out.
    EXPECT_FALSE(sim_.wait_requests(1, 200ms));
}

TEST_F(MechanismGuards, RequestThatCannotBeSentIsRefusedWhole) {
    // One value is not a number; the other, 3.0e9, is finite but above 2,147,483,647, the largest
    // 32-bit int. Neither form may send the remaining valid joints.
    const float nan_joint[7] = {0, std::nanf(""), 0, 0, 0, 0, 0};
    const float huge_joint[7] = {0, 0, 0, 3.0e9f, 0, 0, 0};
    EXPECT_EQ(Set_Arm_Init_Pose(sock_, nan_joint, true), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Arm_Init_Pose(sock_, huge_joint, false), NQ_ERR_ARGUMENT);
    EXPECT_FALSE(sim_.wait_requests(1, 200ms));
}

using Pending = Connected;

namespace {

// Marks the first waiting entry of (sock, key) received with this line, as the
// receive side does.
void deliver(int sock, int key, const char* line) {
    // The lock covers search and update together, so the list cannot shift between finding an
    // entry and marking it.
    NQ_Mutex_Lock();
    for (int i = 0; i < m_nSockeRIinfosLen; ++i) {
        Pending_Reply& e = SockeRIinfos[i];
        // Entries already received are passed over and the break ends the search, so one line
        // answers one entry; a second line would go to the next waiting one.
        if (e.valid == 1 && e.received == 0 && e.sock == sock && e.key_code == key) {
            std::snprintf(e.text, sizeof e.text, "%s", line);
            e.received = 1;
            break;
        }
    }
    NQ_Mutex_UnLock();
}

}  // namespace

TEST_F(Pending, ReplyThroughTheListIsParsed) {
    for (auto [line, status] : {std::pair{"{\"command\":\"get_log_file\",\"set_state\":true}", 0},
                                std::pair{"{\"command\":\"get_log_file\",\"set_state\":false}", 1}}) {
        // The handler fills the list itself and has the simulator send nothing. A line without a
        // waiting entry is dropped by deliver, so Get_Log_File has to add its entry before it
        // sends.
        sim_.on("get_log_file", [&, line = line](const nq::sim::Request&) {
            deliver(sock_, nq::cmd::kKeyGetLogFile, line);
            return nq::sim::no_answer();
        });
        EXPECT_EQ(Get_Log_File(sock_, true), status);
        EXPECT_EQ(m_nSockeRIinfosLen, 0);
    }
}

TEST_F(Pending, TimeOutRemovesOnlyItsOwnEntry) {
    // Another caller's entry of the same socket and reply word stays.
    NQ_Mutex_Lock();
    ASSERT_EQ(Add_List(SockeRIinfos, m_nSockeRIinfosLen, sock_, nq::cmd::kKeyGetLogFile, 0, 1), 0);
    // The count is raised under the same lock as the entry is added, so entry and count are never
    // seen out of step by code that takes the lock.
    ++m_nSockeRIinfosLen;
    NQ_Mutex_UnLock();
    EXPECT_EQ(Get_Log_File(sock_, true), NQ_ERR_TIMEOUT);
    // The call's own entry has the same socket and key, so it cannot be removed by those two
    // values alone: the count rises from 1 to 2 and must return to 1.
    EXPECT_EQ(m_nSockeRIinfosLen, 1);
    EXPECT_EQ(SockeRIinfos[0].sock, sock_);
}

TEST_F(Pending, FullListRefusesWithoutSending) {
    NQ_Mutex_Lock();
    // Only the count is raised and no entry is filled in, so the refusal has to come from
    // comparing the count with the capacity.
    m_nSockeRIinfosLen = NQ_PENDING_CAPACITY;
    NQ_Mutex_UnLock();
    EXPECT_EQ(Get_Log_File(sock_, true), NQ_ERR_LIST_FULL);
    EXPECT_FALSE(sim_.wait_requests(1, 200ms));
}

TEST_F(Pending, FailedSendRemovesTheEntry) {
    // Closing the sending half makes the send fail while the descriptor stays open. The failure
    // path then has to take the entry out again.
    shutdown(sock_, SHUT_WR);
    EXPECT_EQ(Get_Log_File(sock_, true), NQ_ERR_SEND);
    EXPECT_EQ(m_nSockeRIinfosLen, 0);
}

// Arm moves: acceptance in Move_Receive_Cmd, finish notice in Move_Cmd, the
// current trajectory in Get_Arm_Current_Trajectory_Cmd.
class ArmMove : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        // With 1 stored, arm_move_send waits for an acceptance; with 0 it returns once the request
        // is queued, as BeforeAnyStartUpSendOnlyReturnsAfterQueueing checks.
        nq::store_shared(g_is_robot_type_i, uint8_t{1});
    }
    void accept_with(int status) {
        answer("movej", [this, status] { publish(Move_Receive_Cmd, idx_, status, 1, Mark::set_one); });
    }
    void notice(int device, int connect, int result = 0) {
        publish(Move_Cmd, idx_, result, Slot_Plan_Feedback{device, connect}, Mark::set_one);
    }
    // Answers trajectory queries with the types in turn, the last one for ever.
    void trajectory(std::vector<int> types, std::function<void(int)> after = nullptr) {
        // The count sits behind a shared pointer, so copies of the handler advance one common
        // sequence.
        auto n = std::make_shared<int>(0);
        answer("get_arm_current_trajectory", [this, types, n, after] {
            // The index stops at the last element: {1, 1, 0} answers 1, 1, 0, 0 and so on. The
            // list must not be empty, or the index would be -1.
            const int i = std::min<int>((*n)++, static_cast<int>(types.size()) - 1);
            Slot_Current_Trajectory t{types[i], {}};
            publish(Get_Arm_Current_Trajectory_Cmd, idx_, 0, t, Mark::set_one);
            // The count has already been raised, so after sees 1 for the first answer, and it runs
            // once that answer is published.
            if (after) after(*n);
        });
    }
    int move(int trajectory_connect) {
        return nq::cmd::arm_move_wait(sock_, nq::cmd::Request("movej"), nq::cmd::kTrajJoint, trajectory_connect);
    }
};

TEST_F(ArmMove, RefusedReturnsAtOnce) {
    accept_with(1);
    EXPECT_EQ(move(0), 1);
    EXPECT_TRUE(sim_.requests("get_arm_current_trajectory").empty());
}

TEST_F(ArmMove, BlendedMoveReturnsOnAcceptance) {
    accept_with(0);
    EXPECT_EQ(move(1), NQ_OK);
    EXPECT_TRUE(sim_.requests("get_arm_current_trajectory").empty());
}

TEST_F(ArmMove, FinishedAfterAnotherDevicesNoticeIsDropped) {
    accept_with(0);
    // Type 1 means moving, so only a notice can end this wait. The gripper's comes with answer 2
    // and the arm's with answer 4; four or more queries show that the wait outlived the first.
    trajectory({1}, [this](int n) {
        if (n == 2) notice(1, 0, 1);  // the gripper's failure must not end the move
        if (n == 4) notice(0, 0, 0);
    });
    EXPECT_EQ(move(0), NQ_OK);
    EXPECT_GE(sim_.requests("get_arm_current_trajectory").size(), 4u);
}

TEST_F(ArmMove, ControllerReportsTheMoveNotCompleted) {
    accept_with(0);
    trajectory({1}, [this](int n) {
        if (n == 1) notice(0, 0, 1);
    });
    EXPECT_EQ(move(0), 1);
}

TEST_F(ArmMove, SeenMovingThenIdleWithoutNoticeIsFourteen) {
    accept_with(0);
    // Once motion has been seen, a single idle answer without a notice ends the wait, hence
    // exactly three queries.
    trajectory({1, 1, 0});
    EXPECT_EQ(move(0), NQ_ERR_NOT_COMPLETED);
    EXPECT_EQ(sim_.requests("get_arm_current_trajectory").size(), 3u);
}

TEST_F(ArmMove, NeverStartedIsFourteenAfterFiftyIdleAnswers) {
    accept_with(0);
    // With no motion seen, idle answers are tolerated up to the fiftieth, unlike the single one
    // that ends a move already seen moving.
    trajectory({0});
    EXPECT_EQ(move(0), NQ_ERR_NOT_COMPLETED);
    EXPECT_EQ(sim_.requests("get_arm_current_trajectory").size(), 50u);
}

TEST_F(ArmMove, SixFailedTrajectoryQueriesEndTheWait) {
    nq::store_shared(m_nOutTime, 50);
    accept_with(0);
    EXPECT_EQ(move(0), NQ_ERR_TIMEOUT);
    // The last argument counts from zero: index 5 is the sixth query, which must appear, and index
    // 6 the seventh, which must not.
    EXPECT_TRUE(sim_.wait_request("get_arm_current_trajectory", kWait, 5));
    EXPECT_FALSE(sim_.wait_request("get_arm_current_trajectory", 200ms, 6));
}

TEST_F(ArmMove, UnacceptedMoveGivesSevenAfterOneHundredMs) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nq::cmd::arm_move_send(sock_, nq::cmd::Request("movej")), NQ_ERR_TIMEOUT);
    EXPECT_GE(elapsed_ms(start), 99);  // the limit is read on a whole-millisecond clock
}

// The suite widens the short windows (short_windows.h): an acceptance 300 ms
// late is the move's answer there, and 7 with the fixed 100 ms.
TEST_F(ArmMove, AcceptanceIsWaitedForTheWholeWindow) {
    // An answer after 300 ms falls inside a window of 1000 ms or more and outside the fixed 100
    // ms, so the expected status follows from the window in force.
    const bool widened = nq::short_window_ms(nq::cmd::kAcceptMs) >= 1000;
    answer("movej", [this] {
        std::this_thread::sleep_for(300ms);
        publish(Move_Receive_Cmd, idx_, 0, 1, Mark::set_one);
    });
    EXPECT_EQ(nq::cmd::arm_move_send(sock_, nq::cmd::Request("movej")), widened ? NQ_OK : NQ_ERR_TIMEOUT);
}

TEST_F(ArmMove, SendOnlyAcceptanceArrivingAtOnceIsKept) {
    accept_with(0);
    // The acceptance can be published before the caller starts to wait. Any reset of the record
    // has to precede the send, or this answer would be wiped.
    EXPECT_EQ(nq::cmd::arm_move_send(sock_, nq::cmd::Request("movej")), NQ_OK);
}

TEST_F(ArmMove, BeforeAnyStartUpSendOnlyReturnsAfterQueueing) {
    nq::store_shared(g_is_robot_type_i, uint8_t{0});
    EXPECT_EQ(nq::cmd::arm_move_send(sock_, nq::cmd::Request("movej")), NQ_OK);
}

class Step : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        nq::store_shared(m_nOutTime_max, 200);
    }
    void arm_at(float j1) {
        answer("get_current_arm_state", [this, j1] {
            Slot_Arm_State s{};
            s.joint[0] = j1;
            s.err_count = 0;
            publish(Arm_Current_State_Cmd, idx_, 0, s);
        });
    }
    int step() { return nq::cmd::step_wait(sock_, nq::cmd::Request("set_joint_step")); }
};

TEST_F(Step, ArmThatStandsStillIsFourteenAfterFiveStalledSamples) {
    arm_at(10.0f);
    EXPECT_EQ(step(), NQ_ERR_NOT_COMPLETED);
    // The first sample differs from the all-zero start; five stalled ones follow.
    EXPECT_EQ(sim_.requests("get_current_arm_state").size(), 6u);
}

TEST_F(Step, NoticeOfAnotherDeviceIsTwelve) {
    // No arm state is answered, so the notice has to end the wait. A step fails on another
    // device's notice, where an arm move drops it and goes on waiting.
    answer("set_joint_step", [this] { publish(Move_Cmd, idx_, 0, Slot_Plan_Feedback{3, 0}, Mark::set_one); });
    EXPECT_EQ(step(), NQ_ERR_OTHER_DEVICE);
}

TEST_F(Step, ArmNoticeEndsTheStep) {
    answer("set_joint_step", [this] { publish(Move_Cmd, idx_, 0, Slot_Plan_Feedback{0, 0}, Mark::set_one); });
    EXPECT_EQ(step(), NQ_OK);
}
