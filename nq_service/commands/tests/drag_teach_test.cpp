// Drag teaching against the simulated arm: the requests, a path taught by hand
// and replayed, the return to its start, and how the two special waits end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_drag_teach.h"
#include "nq_link.h"
#include "nq_status.h"
#include "sim_arm_profile.h"
#include "wire_text.h"

namespace {

using namespace std::chrono_literals;
using nq::test::next_member;
using nq::test::wire;

// Teaches the simulated arm a path by hand and plays it back through the drag commands. Between
// the start and stop of teaching, guide() takes the place of the hand; the return to the start
// then has to come before each replay. The path and the joint angles live in the simulated arm, so
// the order of calls within a test matters. The last two tests replace a scripted answer and
// shorten a shared limit to see how a wait ends when the arm or the connection fails it.
class DragTeach : public ::testing::Test {
protected:
    void SetUp() override {
        NQ_API_Init(0, nullptr);
        nq::sim::SimArmConfig cfg;
        // The replay test leans on this speed from both sides: the replay must still be running
        // when the run command returns, yet reach its end within the 30 s waits.
        cfg.joint_speed = 200.0;
        arm_ = nq::sim::install_default_arm(sim_, {}, cfg);
        sock_ = Arm_Socket_Start("127.0.0.1", sim_.port(), 3000);
        ASSERT_GT(sock_, 0);
        // Stored after the connection is up, so starting is not held to 300. A test that needs
        // another value stores its own on top, as the lost-connection test does with 100.
        nq::store_shared(m_nOutTime, 300);
    }
    // Runs even when SetUp stopped at a failed assertion, hence the check on sock_. The connection
    // is closed before the arm behind it goes away.
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
        arm_.reset();
    }
    // nth counts from 0. When no request came, the empty text makes the caller's comparison fail
    // instead of reading an empty result.
    std::string request_text(const std::string& word, std::size_t nth = 0) {
        auto r = sim_.wait_request(word, 30s, nth);
        return r ? r->raw : std::string();
    }
    // True once the arm stands at joint angle a0 of its first joint.
    bool wait_for_first_joint(double a0, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // Both conditions are needed: a joint that merely passes a0 while a trajectory runs does
        // not count. The angle is compared exactly, with no tolerance. The limit is looked at only
        // while the goal is unmet, so an arm already there gives true even with a limit of zero.
        while (arm_->joints()[0] != a0 || arm_->trajectory() != "none") {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    nq::sim::SimController sim_;
    std::unique_ptr<nq::sim::SimArm> arm_;
    int sock_ = -1;
};

// Compares whole request texts, so the order of the members counts as well as their values.
TEST_F(DragTeach, Requests) {
    ASSERT_EQ(Start_Drag_Teach(sock_, false), NQ_OK);
    EXPECT_EQ(request_text("start_drag_teach"), wire("start_drag_teach", next_member("trajectory_record", "1")));
    ASSERT_EQ(Start_Multi_Drag_Teach(sock_, 2, 1, true), NQ_OK);
    EXPECT_EQ(request_text("start_multi_drag_teach"),
              wire("start_multi_drag_teach", next_member("mode", "2") + next_member("singular_wall", "1")));
    const MultiDragTeach param{{1, 0, 1, 0, 0, 1}, 1, 0};
    ASSERT_EQ(Start_Multi_Drag_Teach_New(sock_, param), NQ_OK);
    // Both multi-drag forms send the same word, so the second request is read at index 1. The
    // frame goes out first and the axes last, although the axes lead the initialiser.
    EXPECT_EQ(request_text("start_multi_drag_teach", 1),
              wire("start_multi_drag_teach", next_member("frame", "1") + next_member("singular_wall", "0") +
                                                 next_member("free_axes", "[1, 0, 1, 0, 0, 1]")));
    ASSERT_EQ(Stop_Drag_Teach(sock_, true), NQ_OK);

    ASSERT_EQ(Set_Drag_Teach_Sensitivity(sock_, 7), NQ_OK);
    EXPECT_EQ(request_text("set_drag_teach_sensitivity"),
              wire("set_drag_teach_sensitivity", next_member("grade", "7")));
    int grade = 0;
    ASSERT_EQ(Get_Drag_Teach_Sensitivity(sock_, &grade), NQ_OK);
    EXPECT_EQ(grade, 7);
    EXPECT_EQ(Get_Drag_Teach_Sensitivity(sock_, nullptr), NQ_ERR_ARGUMENT);
    // Each pass sends all three commands and then checks one word. The operands of + may run in
    // any order, so nothing here depends on which request goes first.
    for (const char* word : {"pause_drag_trajectory", "continue_drag_trajectory", "stop_drag_trajectory"}) {
        EXPECT_EQ(Pause_Drag_Trajectory(sock_, false) + Continue_Drag_Trajectory(sock_, false) +
                      Stop_Drag_Trajectory(sock_, false),
                  NQ_OK);
        EXPECT_EQ(request_text(word), wire(word));
    }
}

TEST_F(DragTeach, TaughtPathIsReplayedFromItsStartToItsEnd) {
    ASSERT_EQ(Start_Drag_Teach(sock_, true), NQ_OK);
    arm_->guide({10, 5, 0, 0, 0, 0, 0});
    arm_->guide({20, 10, -5, 0, 0, 0, 0});
    arm_->guide({30, 15, -10, 0, 0, 0, 0});
    ASSERT_EQ(Stop_Drag_Teach(sock_, true), NQ_OK);

    ASSERT_EQ(Drag_Trajectory_Origin(sock_, true), NQ_OK);
    EXPECT_DOUBLE_EQ(arm_->joints()[0], 0.0) << "back where teaching started";

    ASSERT_EQ(Run_Drag_Trajectory(sock_, true), NQ_OK);
    EXPECT_NE(arm_->trajectory(), "none") << "the wait ends once the replay runs, not when it ends";
    // The goal is the last guided pose, 30, 15, -10; once the first joint rests there, the other
    // two can be read without racing the motion.
    ASSERT_TRUE(wait_for_first_joint(30.0, 30s));
    EXPECT_DOUBLE_EQ(arm_->joints()[1], 15.0);
    EXPECT_DOUBLE_EQ(arm_->joints()[2], -10.0);

    // Paused midway, the replay holds until it continues.
    ASSERT_EQ(Drag_Trajectory_Origin(sock_, true), NQ_OK);
    ASSERT_EQ(Run_Drag_Trajectory(sock_, true), NQ_OK);
    ASSERT_EQ(Pause_Drag_Trajectory(sock_, true), NQ_OK);
    // Read only after the pause has returned. The 200 ms sleep gives a replay that was still
    // moving time to show a different angle.
    const double held = arm_->joints()[0];
    std::this_thread::sleep_for(200ms);
    EXPECT_DOUBLE_EQ(arm_->joints()[0], held);
    ASSERT_EQ(Continue_Drag_Trajectory(sock_, true), NQ_OK);
    EXPECT_TRUE(wait_for_first_joint(30.0, 30s));
}

TEST_F(DragTeach, ReturnToStartThatNeverMovesStalls) {
    nq::store_shared(m_nOutTime_max, 200);
    arm_->guide({10, 0, 0, 0, 0, 0, 0});
    // Replaces the arm's own handler, so the command gets no reply and the arm stays where it was
    // guided.
    sim_.on("drag_trajectory_origin", nq::sim::no_answer());
    EXPECT_EQ(Drag_Trajectory_Origin(sock_, true), NQ_ERR_NOT_COMPLETED);
    // Six or more state queries show that the wait kept looking at the arm before it gave up.
    EXPECT_GE(sim_.requests("get_current_arm_state").size(), 6u);
}

// A lost connection fails every trajectory query; the wait still ends at the
// idle limit instead of waiting on the last type it saw.
TEST_F(DragTeach, ReplayWaitOnALostConnectionEndsWithinItsLimit) {
    // Holds every later command to 100, the teaching steps included, so that queries on the dead
    // connection fail quickly.
    nq::store_shared(m_nOutTime, 100);
    ASSERT_EQ(Start_Drag_Teach(sock_, true), NQ_OK);
    arm_->guide({40, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(Stop_Drag_Teach(sock_, true), NQ_OK);
    // The replay starts, then the controller goes away before answering.
    sim_.on("run_drag_trajectory", nq::sim::close_connection(50ms));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run_Drag_Trajectory(sock_, true), NQ_ERR_TIMEOUT);
    // A loose bound that catches a wait without end; it does not pin the idle limit itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 45s);
}

}  // namespace
