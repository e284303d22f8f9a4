// The facade, one test per shape of method: plain forwarder, shared-pointer
// record, frame names into one record, integer trajectory type, 4x4 arrays.
#include <cstring>
#include <memory>

#include "NQ_Service.h"
#include "command_fixture.h"
#include "motion_poses.h"

using namespace nq::test;
using nq::slot::Mark;

namespace {

// Holds facade methods against the plain functions behind them. Where a controller reply is
// needed, answer() publishes a prepared record into the slot on which the command waits; the
// conversion tests need no reply and compare results byte by byte with a direct call. Calls with
// missing pointers must return the argument error, and two of the tests also check the request log
// to show that nothing was sent for them.
class Facade : public Connected {
protected:
    NQ_Service service_;
};

TEST_F(Facade, PlainForwardersCallTheirNamesakes) {
    ASSERT_EQ(service_.Service_Set_Arm_Angular_Speed(sock_, 0.5f, false), NQ_OK);
    // The speed travels as an integer scaled by 1000, so 0.5 becomes 500.
    EXPECT_EQ(request_text("set_arm_max_angular_speed"),
              "{\n\t\"command\":\t\"set_arm_max_angular_speed\",\n\t\"arm_angular_speed\":\t500\n}");
    // In publish, the 0 is the result and the 1 is the payload. frame starts at -1, so reading 1
    // proves the payload arrived.
    answer("get_teach_frame", [this] { publish(Get_Teach_Frame_Cmd, idx_, 0, 1, Mark::set_one); });
    int frame = -1;
    EXPECT_EQ(service_.Service_Get_Teach_Frame(sock_, &frame), NQ_OK);
    EXPECT_EQ(frame, 1);
    const Quat q{0.5f, 0.5f, -0.5f, 0.5f};
    const Euler e = service_.Service_Algo_Quaternion2Euler(q);
    const Euler direct = Algo_Quaternion2Euler(q);
    EXPECT_EQ(std::memcmp(&e, &direct, sizeof e), 0);
}

TEST_F(Facade, SharedPointerFillsTheOwnedRecordAndRefusesAnEmptyOne) {
    Slot_Arm_State s{};
    s.pose.position[0] = 0.25f;
    s.pose.euler.rz = 1.5f;
    s.err_count = 1;
    // The handler holds s by reference and copies out of it when the request arrives, so s has to
    // be filled before the call and outlive it.
    answer("get_current_arm_state", [&] { publish(Arm_Current_State_Cmd, idx_, 0, s); });
    float joint[7];
    uint16_t err[NQ_ERROR_CODE_CAPACITY];
    uint8_t count = 0;
    auto pose = std::make_shared<Pose>();
    EXPECT_EQ(service_.Service_Get_Current_Arm_State(sock_, joint, pose, err, &count), NQ_OK);
    EXPECT_FLOAT_EQ(pose->position[0], 0.25f);
    EXPECT_FLOAT_EQ(pose->euler.rz, 1.5f);

    // Each empty pointer has its own type, because that type selects the shared-pointer overload.
    std::shared_ptr<Pose> none;
    std::shared_ptr<Realtime_Push_Config> no_config;
    std::shared_ptr<RobotStatus> no_status;
    std::shared_ptr<FRAME> no_frame;
    const std::size_t asked = sim_.requests().size();
    EXPECT_EQ(service_.Service_Get_Current_Arm_State(sock_, joint, none, err, &count), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Realtime_Push(sock_, no_config), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Realtime_Arm_Joint_State(no_status), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Current_Tool_Frame(sock_, no_frame), NQ_ERR_ARGUMENT);
    service_.Service_Algo_Get_Curr_ToolFrame(no_frame);  // nothing to fill, nothing done
    // One wait covers all five refused calls: a single request from any of them would reach asked
    // + 1 and fail the test.
    EXPECT_FALSE(sim_.wait_requests(asked + 1, 200ms));
}

TEST_F(Facade, FrameNamesIntoOneRecordMatchTheListForm) {
    Slot_Frame_Names list{};
    std::strcpy(list.names[0].name, "Arm_Tip");
    std::strcpy(list.names[1].name, "gripper");
    list.count = 2;
    answer("get_total_tool_frame", [&] { publish(Get_All_Tool_Frame_Cmd, idx_, 0, list); });

    FRAME_NAME plain[NQ_NAME_LIST_CAPACITY] = {};
    int plain_count = 0;
    const int plain_status = service_.Service_Get_All_Tool_Frame(sock_, plain, &plain_count);
    auto names = std::make_shared<NAMES>();
    // Filling the record with 'x' makes untouched entries visible. Two names come back, so entries
    // from index 2 on must have been cleared by the call for the last loop to find '\0' there.
    std::memset(names.get(), 'x', sizeof(NAMES));
    int count = 0;
    EXPECT_EQ(service_.Service_Get_All_Tool_Frame(sock_, names, &count), plain_status);
    ASSERT_EQ(count, plain_count);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) EXPECT_STREQ(names->names[i].name, plain[i].name);
    for (int i = count; i < NQ_NAME_LIST_CAPACITY; ++i) EXPECT_EQ(names->names[i].name[0], '\0');

    std::shared_ptr<NAMES> empty;
    // The record and the count are both required; leaving out either one is refused.
    EXPECT_EQ(service_.Service_Get_All_Work_Frame(sock_, empty, &count), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_All_Work_Frame(sock_, names, nullptr), NQ_ERR_ARGUMENT);
}

TEST_F(Facade, IntegerTrajectoryTypeMatchesTheEnumForm) {
    answer("get_arm_current_trajectory", [this] {
        publish(Get_Arm_Current_Trajectory_Cmd, idx_, 0, Slot_Current_Trajectory{ARM_CTRL_MOVES, {0.1f, 0.2f}},
                Mark::set_one);
    });
    ARM_CTRL_MODES type = ARM_CTRL_NONE;
    float a[7] = {}, b[7] = {};
    const int st = service_.Service_Get_Current_Trajectory(sock_, &type, a);
    int mode = -1;
    // The pointer type picks the overload: ARM_CTRL_MODES* above, int* here. Both calls get the
    // same scripted reply, so status, type and all seven floats must agree.
    EXPECT_EQ(service_.Service_Get_Current_Trajectory(sock_, &mode, b), st);
    EXPECT_EQ(st, NQ_OK);
    EXPECT_EQ(mode, static_cast<int>(type));
    // Pins the number itself, since integer callers see 5 and not the enumerator's name.
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    // The cast is needed because a bare nullptr would fit the enum and the integer overloads
    // equally well and not compile.
    EXPECT_EQ(service_.Service_Get_Current_Trajectory(sock_, static_cast<int*>(nullptr), b), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Current_Trajectory(sock_, &mode, nullptr), NQ_ERR_ARGUMENT);
    // Two requests for four calls: the two refused ones never reached the controller.
    EXPECT_EQ(sim_.requests("get_arm_current_trajectory").size(), 2u);
}

TEST_F(Facade, ArraysStandInForTheMatrixData) {
    const Pose p = pose_of(0.1f, -0.2f, 0.3f, {1, 0, 0, 0}, {0.3f, -0.2f, 1.1f});
    float out[4][4];
    std::memset(out, 0, sizeof out);
    // The result comes back twice, as the returned Matrix and in out, and both must equal the
    // plain function's matrix bit for bit.
    const Matrix m = service_.Service_Algo_Pos2Matrix(p, out);
    const Matrix plain = Algo_Pos2Matrix(p);
    EXPECT_EQ(std::memcmp(&m, &plain, sizeof m), 0);
    EXPECT_EQ(std::memcmp(out, plain.data, sizeof out), 0);
    // out still holds the previous matrix, so the call has to overwrite it to match e.
    const Matrix e = service_.Service_Algo_Euler2Matrix(p.euler, out);
    EXPECT_EQ(std::memcmp(out, e.data, sizeof out), 0);

    // The array replaces the data of a Matrix whose own data is anything; its
    // row and column counts stay.
    Matrix junk = plain;
    // With every element at 7, a method that read the Matrix's own data instead of the array would
    // give a different pose from the direct call.
    for (auto& row : junk.data)
        for (float& v : row) v = 7.0f;
    float data[4][4];
    std::memcpy(data, plain.data, sizeof data);
    const Pose back = service_.Service_Algo_Matrix2Pos(junk, data);
    const Pose direct = Algo_Matrix2Pos(plain);
    EXPECT_EQ(std::memcmp(&back, &direct, sizeof back), 0);
    const Pose w = service_.Service_Algo_Base2WorkFrame(junk, data, p);
    const Pose w_direct = Algo_Base2WorkFrame(plain, p);
    EXPECT_EQ(std::memcmp(&w, &w_direct, sizeof w), 0);
    const Pose b = service_.Service_Algo_WorkFrame2Base(junk, data, p);
    const Pose b_direct = Algo_WorkFrame2Base(plain, p);
    EXPECT_EQ(std::memcmp(&b, &b_direct, sizeof b), 0);
    // No array: the Matrix is used as given.
    const Pose as_given = service_.Service_Algo_Matrix2Pos(plain, nullptr);
    // With a null array the data comes from plain itself, so the pose must equal the one computed
    // directly from it.
    EXPECT_EQ(std::memcmp(&as_given, &direct, sizeof as_given), 0);
}

}  // namespace
