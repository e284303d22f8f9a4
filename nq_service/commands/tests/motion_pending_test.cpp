// Commands answered through the pending list: the controller's waypoint list,
// its timer, the system servo state and the set-points that wait for the
// controller's state line. Replies travel the whole receive path.
#include <string>

#include "command_fixture.h"
#include "motion_poses.h"
#include "nq_motion.h"

using namespace nq::test;

namespace {

// Unlike a fixture that publishes into slots, this one hands the simulator raw JSON lines, so the
// parser has to match a reply to the waiting command before the call can return.
class PendingMotion : public Connected {
protected:
    void reply(const std::string& word, const std::string& line) { sim_.on(word, nq::sim::answer(line)); }
};

// A boolean true gives NQ_OK and false gives 1. The number 3 given for stop_waypoint is not a
// boolean, so that call returns 11 and not a success or a refusal.
TEST_F(PendingMotion, RepliesAreParsedForTheirCommand) {
    reply("add_waypoint", "{\"command\":\"add_waypoint\",\"waypoint_state\":true}");
    reply("start_waypoint", "{\"command\":\"start_waypoint\",\"waypoint_state\":false}");
    reply("clear_waypoint", "{\"command\":\"clear_waypoint\",\"waypoint_state\":true}");
    reply("stop_waypoint", "{\"command\":\"stop_waypoint\",\"waypoint_state\":3}");
    reply("timer", "{\"command\":\"timer\",\"wait_time\":true}");
    reply("set_system_state_servo", "{\"command\":\"set_system_state_servo\",\"servo_state\":false}");
    const float joint[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(Add_Waypoint(sock_, joint, true), NQ_OK);
    EXPECT_EQ(Start_Waypoint(sock_, 50, true), 1);
    EXPECT_EQ(Clear_Waypoint(sock_, true), NQ_OK);
    EXPECT_EQ(Stop_Waypoint(sock_, true), 11);
    EXPECT_EQ(Timer(sock_, 1500, true), NQ_OK);
    EXPECT_EQ(Set_System_State_Servo(sock_, 1, true), 1);
    // Seven joints were passed, but this connection has six, so the 7 is left out.
    EXPECT_EQ(request_text("add_waypoint"),
              "{\n\t\"command\":\t\"add_waypoint\",\n\t\"joint\":\t[1000, 2000, 3000, 4000, 5000, 6000]\n}");
    EXPECT_EQ(request_text("start_waypoint"), "{\n\t\"command\":\t\"start_waypoint\",\n\t\"frequency\":\t50\n}");
    EXPECT_EQ(request_text("timer"), "{\n\t\"command\":\t\"timer\",\n\t\"wait_time\":\t1500\n}");
    EXPECT_EQ(request_text("set_system_state_servo"),
              "{\n\t\"command\":\t\"set_system_state_servo\",\n\t\"servo_state\":\t1\n}");
    // After six waiting calls, including the refused and the malformed one, nothing may be left
    // pending.
    EXPECT_EQ(nq::load_shared(SuspendQueue), 0);
}

TEST_F(PendingMotion, SilenceAndGuards) {
    nq::store_shared(m_nOutTime, 100);
    EXPECT_EQ(Timer(sock_, 10, true), NQ_ERR_TIMEOUT);
    EXPECT_EQ(Add_Waypoint(sock_, nullptr, true), NQ_ERR_ARGUMENT);
    // No reply is set up for the timer, so NQ_OK here shows that this form does not wait. Its
    // request has index 1 because the timed-out call above did send one.
    EXPECT_EQ(Timer(sock_, 10, false), NQ_OK);  // the send-only form is queued
    EXPECT_EQ(request_text("timer", 1), "{\n\t\"command\":\t\"timer\",\n\t\"wait_time\":\t10\n}");
    nq::store_shared(IsSendFile, 1);
    EXPECT_EQ(Clear_Waypoint(sock_, true), NQ_ERR_FILE_TRANSFER);
    nq::store_shared(IsSendFile, 0);
}

// The waiting set-points end when the controller's state line comes.
TEST_F(PendingMotion, SetPointsWaitForTheStateLine) {
    // These replies carry a "state" key and no "command" key, so the wait must be matched to the
    // kind of state line: joint, pose or force-position.
    reply("movej_canfd", "{\"state\":\"joint_state\",\"joint\":[1000,0,0,0,0,0],\"arm_err\":0}");
    reply("movep_canfd", "{\"state\":\"pose_state\",\"pose\":[0,0,0,0,0,0],\"arm_err\":0}");
    reply("Force_Position_Move", "{\"state\":\"Force_Position_State\",\"joint\":[0,0,0,0,0,0],\"arm_err\":0}");
    const float joint[7] = {1, 0, 0, 0, 0, 0, 0};
    // The values are exact in binary, so scaling by a million leaves no rounding: 0.25 gives
    // 250000 and -0.5 gives -500000.
    const Pose p = pose_of(0.25f, 0, -0.125f, {0.5f, -0.5f, 0.5f, -0.5f}, {});
    EXPECT_EQ(Movej_CANFD_Block(sock_, joint), NQ_OK);
    EXPECT_EQ(Movep_CANFD_Block(sock_, true, p), NQ_OK);
    EXPECT_EQ(Force_Position_Move_Joint_Block(sock_, joint, 1, 0, 2, 3.5f), NQ_OK);
    EXPECT_EQ(Force_Position_Move_Pose_Block(sock_, 1, 0, 2, 3.5f, p), NQ_OK);
    EXPECT_EQ(request_text("movej_canfd"),
              "{\n\t\"command\":\t\"movej_canfd\",\n\t\"joint\":\t[1000, 0, 0, 0, 0, 0]\n}");
    // This set-point sends the orientation as a quaternion, whereas the force-position pose below
    // sends the Euler angles, which are zero here.
    EXPECT_EQ(request_text("movep_canfd"),
              "{\n\t\"command\":\t\"movep_canfd\",\n\t\"pose_quat\":\t[250000, 0, -125000, 500000, -500000, 500000, "
              "-500000],\n\t\"follow\":\ttrue\n}");
    // Both force-position forms share one command word; index 0 is the joint form and index 1 the
    // pose form. The force is sent in tenths, so 3.5 becomes 35.
    EXPECT_EQ(request_text("Force_Position_Move", 1),
              "{\n\t\"command\":\t\"Force_Position_Move\",\n\t\"pose\":\t[250000, 0, -125000, 0, 0, 0],"
              "\n\t\"sensor\":\t1,\n\t\"mode\":\t0,\n\t\"dir\":\t2,\n\t\"force\":\t35\n}");
}

}  // namespace
