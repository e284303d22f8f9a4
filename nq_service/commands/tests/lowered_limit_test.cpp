// A stopping program lowers the library-wide limits to end every wait in
// progress: a wait that follows one ends soon after it goes below the time
// already waited, whatever extra time the wait carries and whether or not the
// controller still answers.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "command_fixture.h"
#include "commands/motion_wait.h"
#include "nq_drag_teach.h"
#include "nq_force.h"
#include "nq_hand.h"
#include "nq_lift.h"
#include "nq_programs.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

// Seconds a busy machine may add, far below what each wait takes without the
// lowering: the minute it began with, and the extra of the rows that carry 30 s
// or more (the force stop's 2 s are too short to tell from a busy machine).
constexpr std::chrono::milliseconds kEnds = 5s;

struct Row {
    const char* what;
    const char* word;  // the request on the wire once the wait has begun
    std::size_t nth;   // which of them
    std::function<int()> call;
};

class Lowered : public Connected {
protected:
    // Starts row's call with limit at a minute, lowers it to `to` once the nth
    // request is out and expects 7 within kEnds of that. A wait that does not
    // end is then ended through failing queries (the controller falls silent,
    // m_nOutTime goes to 0), so that a failure reports instead of hanging.
    void expect_ends(const Row& row, int& limit, int to) {
        nq::store_shared(limit, 60000);
        auto result = std::async(std::launch::async, row.call);
        ASSERT_TRUE(sim_.wait_request(row.word, kWait, row.nth)) << row.what;
        nq::store_shared(limit, to);
        const bool ended = result.wait_for(kEnds) == std::future_status::ready;
        if (!ended) {
            answering_->store(false);
            nq::store_shared(m_nOutTime, 0);
        }
        EXPECT_TRUE(ended) << row.what << " went on waiting";
        EXPECT_EQ(result.get(), NQ_ERR_TIMEOUT) << row.what;
        answering_->store(true);
    }

    // Answers every request with this word while the controller answers at all.
    void answer_while(const std::string& word, std::function<void()> publish_reply) {
        answer(word, [answering = answering_, publish_reply] {
            if (answering->load()) publish_reply();
        });
    }

    std::shared_ptr<std::atomic<bool>> answering_ = std::make_shared<std::atomic<bool>>(true);
};

// The controller stays silent; the limit drops to 0.
TEST_F(Lowered, ReplyWaitEndsWhateverItsExtraTime) {
    float joints[7];
    const Row rows[] = {
        {"acknowledgement", "clear_system_err", 0, [&] { return Clear_System_Err(sock_, true); }},
        {"query", "get_joint_degree", 0, [&] { return Get_Joint_Degree(sock_, joints); }},
        {"pending request", "get_log_file", 0, [&] { return Get_Log_File(sock_, true); }},
        {"limit plus 2 s", "stop_force_position", 0, [&] { return Stop_Force_Postion(sock_, true); }},
        {"lift travel, limit plus 120 s", "set_lift", 0, [&] { return Set_Lift(sock_, 100, 50, true); }},
        {"drag-teach replay, limit plus 30 s", "get_arm_current_trajectory", 0,
         [&] { return Run_Drag_Trajectory(sock_, true); }},
    };
    for (const Row& row : rows) expect_ends(row, m_nOutTime, 0);
    // The second limit with an extra: a hand sequence's acknowledgement.
    expect_ends({"m_nOutTime_max plus 30 s", "set_hand_seq", 0, [&] { return Set_Hand_Seq(sock_, 1, true); }},
                m_nOutTime_max, 0);
}

// Waits with no end of their own while the controller reports the move (or
// program) still under way, answering every query at once. The limit drops
// below the time already waited, not to 0, so the queries still succeed and
// only the wait itself can end.
TEST_F(Lowered, WaitForTheEndOfAMoveEndsWhileTheControllerStillAnswers) {
    nq::store_shared(g_is_robot_type_i, uint8_t{1});
    nq::store_shared(m_nOutTime_max, 100);  // the step's sampling period
    answer_while("movej", [this] { publish(Move_Receive_Cmd, idx_, 0, 1, Mark::set_one); });
    answer_while("get_arm_current_trajectory", [this] {
        publish(Get_Arm_Current_Trajectory_Cmd, idx_, 0, Slot_Current_Trajectory{nq::cmd::kTrajJoint, {}},
                Mark::set_one);
    });
    auto angle = std::make_shared<float>(0.0f);
    answer_while("get_current_arm_state", [this, angle] {
        Slot_Arm_State s{};
        s.joint[0] = (*angle += 1.0f);  // moving on every sample
        publish(Arm_Current_State_Cmd, idx_, 0, s);
    });
    answer_while("get_program_run_state", [this] {
        Slot_Program_Run_State s{};
        s.run_state = 1;  // running
        publish(Get_Program_Run_State_Cmd, idx_, 0, s);
    });
    answer_while("set_lift_height", [this] { publish(Set_Lift_Height_Cmd, idx_, 0); });
    answer_while("get_lift_state", [this] { publish(Get_Lift_State_Cmd, idx_, 0, Slot_Lift_State{0, 0, 0, 1}); });
    const Row rows[] = {
        {"arm move", "get_arm_current_trajectory", 3,
         [&] { return nq::cmd::arm_move_wait(sock_, nq::cmd::Request("movej"), nq::cmd::kTrajJoint, 0); }},
        {"step", "get_current_arm_state", 3,
         [&] { return nq::cmd::step_wait(sock_, nq::cmd::Request("set_joint_step")); }},
        {"program run", "get_program_run_state", 3, [&] { return Set_Program_ID_Start(sock_, 1, 0, true); }},
        {"lift height move", "get_lift_state", 3, [&] { return Set_Lift_Height(sock_, 100, 50, true); }},
    };
    // Three polls, each 100 ms apart at least, are over 200 ms.
    for (const Row& row : rows) expect_ends(row, m_nOutTime, 200);
}

}  // namespace
