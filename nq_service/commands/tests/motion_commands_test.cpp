// Planned moves, derived moves and trajectory controls: what goes on the wire
// and how each move waits.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "motion_poses.h"
#include "nq_kinematics.h"
#include "nq_motion.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

// Planned moves never send the quaternion.
Pose euler_pose(float x, float y, float z, float rx, float ry, float rz) {
    // The identity quaternion is filler: the expected request texts hold x, y, z and the three
    // Euler angles.
    return nq::test::pose_of(x, y, z, {1, 0, 0, 0}, {rx, ry, rz});
}

// Fixture that plays the controller by command word. Its helpers register callbacks that publish
// straight into the reply slots of connection idx_, so a test sets up its answers before it issues
// the move.
class Moves : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        // With this flag at 1, a send-only move still waits for the controller's acceptance and
        // can report a refusal. Tests that want it to return once queued set the flag to 0.
        nq::store_shared(g_is_robot_type_i, uint8_t{1});
    }
    // The robot type is fixed when the connection is made, so another joint count needs a new one.
    // The old socket is closed first, while sock_ still names it.
    void reconnect(int robot_type) {
        Arm_Socket_Close(sock_);
        connect(robot_type);
    }
    // Accepts every move with this word.
    void accept(const std::string& word, int status = 0) {
        // A status of 0 accepts the move; any other value is a refusal that the move hands back to
        // its caller. It is captured by value because the callback runs after accept() has
        // returned.
        answer(word, [this, status] { publish(Move_Receive_Cmd, idx_, status, 1, Mark::set_one); });
    }
    // Answers trajectory queries with the types in turn, the last one for ever.
    void trajectory(std::vector<int> types) {
        // The counter is shared so that copies of the callback keep counting together, and it
        // lives as long as the callback does.
        auto n = std::make_shared<int>(0);
        answer("get_arm_current_trajectory", [this, types, n] {
            // The index stops at the last entry: {2, 0} answers 2, then 0, then 0 again. The list
            // must not be empty, or the index would be -1.
            const int i = std::min<int>((*n)++, static_cast<int>(types.size()) - 1);
            publish(Get_Arm_Current_Trajectory_Cmd, idx_, 0, Slot_Current_Trajectory{types[i], {}}, Mark::set_one);
        });
    }
    // Taking the array by reference fixes its length at seven, and the by-value capture then
    // copies the seven floats, so the callback does not depend on the caller's array staying
    // alive.
    void arm_at(const float (&joint)[7], int status = 0) {
        answer("get_current_arm_state", [this, joint, status] {
            Slot_Arm_State s{};
            for (int j = 0; j < 7; ++j) s.joint[j] = joint[j];
            // A reported error code does not hold back a derived move:
            // DerivedMovesStartFromTheMeasuredJoints gets NQ_OK with this record.
            s.err_count = 1;
            publish(Arm_Current_State_Cmd, idx_, status, s);
        });
    }
};

// Joints go out in thousandths of a degree, cut toward zero: -0.0004 becomes -0.4 and is sent as
// 0. The seventh value appears in the request of a seven-joint arm alone.
const float kMoveJoints[7] = {1.5f, -2.25f, 3.0f, 90.0f, -0.0004f, 179.9f, 7.0f};

TEST_F(Moves, RequestsOnSixAndSevenJoints) {
    // Positions are sent in millionths of a metre and angles in thousandths of a radian, both cut
    // and not rounded: 0.1234567 gives 123456, and -0.0015 gives -1.
    const Pose a = euler_pose(0.1234567f, -0.2f, 0.3f, 3.1415f, -0.0015f, 0.0f);
    const Pose b = euler_pose(0.0f, 0.5f, -0.000001f, 0.001f, 0.002f, -3.0f);
    const std::string pa = "[123456, -200000, 300000, 3141, -1, 0]";
    const std::string pb = "[0, 500000, -1, 1, 2, -3000]";
    for (int type : {0, 1}) {  // robot type 0: six joints, 1: seven
        if (type == 1) reconnect(type);
        nq::store_shared(g_is_robot_type_i, uint8_t{0});  // send-only moves return once queued
        const std::string joints =
            type == 1 ? "[1500, -2250, 3000, 90000, 0, 179900, 7000]" : "[1500, -2250, 3000, 90000, 0, 179900]";
        const std::string tail = ",\n\t\"v\":\t20,\n\t\"r\":\t5,\n\t\"trajectory_connect\":\t1\n}";
        ASSERT_EQ(Movej_Cmd(sock_, kMoveJoints, 20, 5, 1, false), NQ_OK);
        ASSERT_EQ(Movel_Cmd(sock_, a, 20, 5, 1, false), NQ_OK);
        ASSERT_EQ(Moves_Cmd(sock_, b, 20, 5, 1, false), NQ_OK);
        ASSERT_EQ(Movej_P_Cmd(sock_, a, 20, 5, 1, false), NQ_OK);
        ASSERT_EQ(Movec_Cmd(sock_, a, b, 20, 5, 3, 1, false), NQ_OK);
        // The robot type doubles as the request index. Each word is sent once per pass, so request
        // 0 belongs to the six-joint pass and request 1 to the pass after the reconnect.
        EXPECT_EQ(request_text("movej", type), "{\n\t\"command\":\t\"movej\",\n\t\"joint\":\t" + joints + tail);
        EXPECT_EQ(request_text("movel", type), "{\n\t\"command\":\t\"movel\",\n\t\"pose\":\t" + pa + tail);
        EXPECT_EQ(request_text("moves", type), "{\n\t\"command\":\t\"moves\",\n\t\"pose\":\t" + pb + tail);
        EXPECT_EQ(request_text("movej_p", type), "{\n\t\"command\":\t\"movej_p\",\n\t\"pose\":\t" + pa + tail);
        // The circular move differs in shape: its two poses are nested under one "pose" object,
        // and "loop" stands between the radius and the connect flag.
        EXPECT_EQ(request_text("movec", type), "{\n\t\"command\":\t\"movec\",\n\t\"pose\":\t{\n\t\t\"pose_via\":\t" +
                                                   pa + ",\n\t\t\"pose_to\":\t" + pb +
                                                   "\n\t},\n\t\"v\":\t20,\n\t\"r\":\t5,\n\t\"loop\":\t3,"
                                                   "\n\t\"trajectory_connect\":\t1\n}");
    }
}

// Each move waits for its own trajectory type: seen running, then gone without
// a notice, it did not complete (14) after exactly two queries.
TEST_F(Moves, EachMoveWaitsOnItsOwnTrajectoryType) {
    const Pose p = euler_pose(0.1f, 0.2f, 0.3f, 0, 0, 0);
    struct Case {
        const char* word;
        // The type the move must see in the trajectory reply. A joint move to a pose (movej_p)
        // runs as type 1, the same as movej.
        int type;
        std::function<int()> move;
    } cases[] = {
        {"movej", 1, [&] { return Movej_Cmd(sock_, kMoveJoints, 10, 0, 0, true); }},
        {"movel", 2, [&] { return Movel_Cmd(sock_, p, 10, 0, 0, true); }},
        {"movec", 3, [&] { return Movec_Cmd(sock_, p, p, 10, 0, 0, 0, true); }},
        {"moves", 5, [&] { return Moves_Cmd(sock_, p, 10, 0, 0, true); }},
        {"movej_p", 1, [&] { return Movej_P_Cmd(sock_, p, 10, 0, 0, true); }},
    };
    // The simulator keeps its requests across the cases, so the total so far is carried along and
    // each case is measured as an increase of two.
    std::size_t queries = 0;
    for (const Case& c : cases) {
        accept(c.word);
        // The first query shows the move running and the second shows nothing running. As no
        // completion notice is published, the wait has to end in NQ_ERR_NOT_COMPLETED.
        trajectory({c.type, 0});
        EXPECT_EQ(c.move(), NQ_ERR_NOT_COMPLETED) << c.word;
        EXPECT_EQ(sim_.requests("get_arm_current_trajectory").size(), queries + 2) << c.word;
        queries = sim_.requests("get_arm_current_trajectory").size();
    }
}

TEST_F(Moves, FinishedRefusedAndBlended) {
    const Pose p = euler_pose(0.1f, 0.2f, 0.3f, 0, 0, 0);
    accept("movel");
    answer("get_arm_current_trajectory", [this] {
        publish(Get_Arm_Current_Trajectory_Cmd, idx_, 0, Slot_Current_Trajectory{2, {}}, Mark::set_one);
        // The completion notice comes along with the trajectory reply, which still says type 2.
        // The move therefore ends with success because of the notice, not because its trajectory
        // went away.
        publish(Move_Cmd, idx_, 0, Slot_Plan_Feedback{0, 0}, Mark::set_one);
    });
    EXPECT_EQ(Movel_Cmd(sock_, p, 10, 0, 0, true), NQ_OK);
    EXPECT_EQ(Movel_Cmd(sock_, p, 10, 0, 1, true), NQ_OK);  // blended: acceptance only
    // Taken after the two successful moves, so the last check proves that neither refused move
    // went on to query the trajectory.
    const std::size_t queries = sim_.requests("get_arm_current_trajectory").size();
    accept("movel", 1);
    EXPECT_EQ(Movel_Cmd(sock_, p, 10, 0, 0, true), 1);
    EXPECT_EQ(Movel_Cmd(sock_, p, 10, 0, 0, false), 1);  // the send-only form reports the refusal too
    EXPECT_EQ(sim_.requests("get_arm_current_trajectory").size(), queries);
}

TEST_F(Moves, GuardsBeforeAnythingIsSent) {
    const Pose p = euler_pose(0.1f, 0.2f, 0.3f, 0, 0, 0);
    EXPECT_EQ(Movej_Cmd(sock_, nullptr, 10, 0, 0, true), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Movej_Cmd_NonBlock(sock_, nullptr, 10, 0, 0), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Movel_Cmd(kStranger, p, 10, 0, 0, true), NQ_ERR_NO_CONNECTION);
    // A NaN coordinate is refused as a bad argument, even in the send-only form.
    EXPECT_EQ(Movel_Cmd(sock_, euler_pose(std::nanf(""), 0, 0, 0, 0, 0), 10, 0, 0, false), NQ_ERR_ARGUMENT);
    nq::store_shared(IsSendFile, 1);
    EXPECT_EQ(Movel_Cmd(sock_, p, 10, 0, 0, true), NQ_ERR_FILE_TRANSFER);
    // The derived move is stopped before its state query, which would otherwise count as a request
    // in the final check. The stop command is held back by a running transfer as well.
    EXPECT_EQ(MoveRotate_Cmd(sock_, 0, 0.1f, p, 10, 0, 0, true), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Move_Stop_Cmd(sock_, false), NQ_ERR_FILE_TRANSFER);
    nq::store_shared(IsSendFile, 0);
    // Sending happens after a call has queued its request, so the absence of requests can be
    // judged only after a short wait.
    EXPECT_FALSE(sim_.wait_requests(1, 200ms));
}

// Derived moves start from the measured joints, whatever the caller passes.
TEST_F(Moves, DerivedMovesStartFromTheMeasuredJoints) {
    // The kinematics need the arm model before they can turn joints into a pose, both inside the
    // derived moves and in the expected values below.
    ASSERT_EQ(Algo_Init_Sys_Data(ROBOT_TYPE_NQ41, SENSOR_TYPE_T), 0);
    nq::store_shared(g_is_robot_type_i, uint8_t{0});
    const float measured[7] = {10.0f, -20.0f, 30.0f, 5.0f, 60.0f, -15.0f, 0.0f};
    arm_at(measured);
    // Far from the measured joints on purpose: a move that started from these values would send a
    // different pose and fail the text comparison.
    float ignored[7] = {90, 90, 90, 90, 90, 90, 90};
    ASSERT_EQ(MoveCartesianTool_Cmd(sock_, ignored, 0.01f, -0.02f, 0.05f, 7, 30, 0, 0, false), NQ_OK);
    const Pose frame = euler_pose(0.1f, 0, 0.2f, 0, 0, 0.5f);
    ASSERT_EQ(MoveRotate_Cmd(sock_, 2, 0.3f, frame, 30, 0, 0, false), NQ_OK);

    auto wire = [](const Pose& p) {
        // The products are stored as float before the cast, so the cut to an integer works on the
        // rounded product: 0.3f metres gives 300000.
        const float v[6] = {p.position[0] * 1000000.0f, p.position[1] * 1000000.0f, p.position[2] * 1000000.0f,
                            p.euler.rx * 1000.0f,       p.euler.ry * 1000.0f,       p.euler.rz * 1000.0f};
        std::string out = "[";
        for (int i = 0; i < 6; ++i) out += (i ? ", " : "") + std::to_string(static_cast<int>(v[i]));
        return out + "]";
    };
    const std::string tail = ",\n\t\"v\":\t30,\n\t\"r\":\t0,\n\t\"trajectory_connect\":\t0\n}";
    // Both derived moves go out as plain movel requests, the tool move as request 0 and the
    // rotation as request 1.
    EXPECT_EQ(request_text("movel", 0), "{\n\t\"command\":\t\"movel\",\n\t\"pose\":\t" +
                                            wire(Algo_Cartesian_Tool(measured, 0.01f, -0.02f, 0.05f)) + tail);
    EXPECT_EQ(request_text("movel", 1),
              "{\n\t\"command\":\t\"movel\",\n\t\"pose\":\t" + wire(Algo_RotateMove(measured, 2, 0.3f, frame)) + tail);
}

TEST_F(Moves, DerivedMoveReturnsTheFailedStateQuery) {
    // Nothing answers the state query yet, so the short limit keeps the expected timeout quick.
    nq::store_shared(m_nOutTime, 100);
    EXPECT_EQ(MoveRotate_Cmd(sock_, 0, 0.1f, euler_pose(0, 0, 0, 0, 0, 0), 10, 0, 0, true), NQ_ERR_TIMEOUT);
    nq::store_shared(m_nOutTime, kReplyLimitMs);  // the state query below is answered
    const float measured[7] = {};
    // The joints in this reply are usable, but its status is 11; the move must return that status
    // unchanged and send nothing.
    arm_at(measured, 11);
    EXPECT_EQ(MoveCartesianTool_Cmd(sock_, nullptr, 0, 0, 0.01f, 0, 10, 0, 0, true), 11);
    EXPECT_TRUE(sim_.requests("movel").empty());
}

// The controller may report more error codes than the state record holds: the
// state still gives the joints a derived move starts from. A state whose pose
// failed gives none, even right after such a full list.
TEST_F(Moves, DerivedMoveGoesOnFromAStateWithMoreErrorCodesThanTheRecord) {
    ASSERT_EQ(Algo_Init_Sys_Data(ROBOT_TYPE_NQ41, SENSOR_TYPE_T), 0);
    nq::store_shared(g_is_robot_type_i, uint8_t{0});
    std::string codes;
    for (int i = 1; i <= 30; ++i) {
        if (i > 1) codes += ',';
        codes += std::to_string(i);
    }
    // The pose is passed as JSON text so that it can be broken while the joints and the overlong
    // error list stay the same.
    const auto state = [&](const char* pose) {
        return nq::sim::answer("{\"state\":\"current_arm_state\",\"arm_state\":{\"pose\":" + std::string(pose) +
                               ",\"joint\":[10000,-20000,30000,5000,60000,-15000],\"err\":[" + codes + "]}}");
    };
    sim_.on("get_current_arm_state", state("[300000,0,400000,3141,0,0]"));
    float joint[7] = {};
    Pose pose{};
    uint16_t err[NQ_ERROR_CODE_CAPACITY] = {};
    uint8_t count = 0;
    // The length error is reported although the outputs are filled: the codes are cut at the
    // capacity, and joints and pose are still converted, 30000 to 30 degrees and 400000 to 0.4 m.
    EXPECT_EQ(Get_Current_Arm_State(sock_, joint, &pose, err, &count), NQ_ERR_REPLY_LENGTH);
    EXPECT_EQ(count, NQ_ERROR_CODE_CAPACITY);
    // Code i sits at index i - 1, so the last slot holds the capacity itself. This shows that the
    // first codes are kept and the surplus is dropped.
    EXPECT_EQ(err[NQ_ERROR_CODE_CAPACITY - 1], NQ_ERROR_CODE_CAPACITY);
    EXPECT_FLOAT_EQ(joint[2], 30.0f);
    EXPECT_FLOAT_EQ(pose.position[2], 0.4f);
    EXPECT_EQ(MoveCartesianTool_Cmd(sock_, nullptr, 0, 0, 0.01f, 0, 10, 0, 0, false), NQ_OK);
    EXPECT_TRUE(sim_.wait_request("movel", kWait).has_value());

    // Three pose values instead of six give the same error code as the long list, yet this time no
    // move may follow. The driver cannot decide by the code alone.
    sim_.on("get_current_arm_state", state("[1,2,3]"));
    EXPECT_EQ(MoveRotate_Cmd(sock_, 0, 0.1f, euler_pose(0, 0, 0, 0, 0, 0), 10, 0, 0, false), NQ_ERR_REPLY_LENGTH);
    EXPECT_EQ(sim_.requests("movel").size(), 1u);
}

TEST_F(Moves, TrajectoryControls) {
    struct Case {
        const char* word;
        // A reference to the whole slot array, one entry per connection, so the callback publishes
        // into the real slots and not into a copy.
        Reply_Slot (&slot)[NQ_MAX_CONNECTIONS];
        int (*dispatch)(int, bool);
    } cases[] = {
        {"set_arm_stop", Set_Arm_Stop_Cmd, Move_Stop_Cmd},
        {"set_arm_slow_stop", Set_Arm_Slow_Stop_Cmd, Move_Slow_Stop_Cmd},
        {"set_arm_pause", Set_Arm_Pause_Cmd, Move_Pause_Cmd},
        {"set_arm_continue", Set_Arm_Continue_Cmd, Move_Continue_Cmd},
        {"set_delete_current_trajectory", Clear_Current_Trajectory_Cmd, Clear_Current_Trajectory},
        {"set_arm_delete_trajectory", Clear_All_Trajectory_Cmd, Clear_All_Trajectory},
    };
    for (const Case& c : cases) {
        auto* slot = &c.slot;
        answer(c.word, [this, slot] { publish(*slot, idx_, 1); });
        EXPECT_EQ(c.dispatch(sock_, true), 1) << c.word;  // the controller's refusal
        // The controller still answers with a refusal, but the send-only form does not wait for it
        // and reports success once the request is queued.
        EXPECT_EQ(c.dispatch(sock_, false), NQ_OK) << c.word;
        // Index 1 is the request of the send-only call; index 0 was the waiting one.
        EXPECT_EQ(request_text(c.word, 1), "{\n\t\"command\":\t\"" + std::string(c.word) + "\"\n}");
    }
}

}  // namespace
