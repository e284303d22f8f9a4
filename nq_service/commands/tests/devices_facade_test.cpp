// The facade's gripper, hand and force methods reach their plain functions:
// each sends its own request and returns its status; the shared-pointer
// overload fills the owned record and refuses an empty pointer.
#include <functional>
#include <memory>

#include "NQ_Service.h"
#include "device_fixture.h"

using namespace nq::test;

namespace {

// Exercises the facade's gripper, hand and force methods over the connection that the base fixture
// opens to the simulated arm. One test walks a table that pairs each call with the command word
// its request must carry; the other checks the shared-pointer overload, filled and refused. Both
// judge a call by its status and by the simulator's request log, which keeps growing, so they
// count what is already there before looking for something new.
class DevicesFacade : public SimDevices {
protected:
    NQ_Service service_;
};

TEST_F(DevicesFacade, MethodsSendTheirRequests) {
    const int fingers[6] = {1, 2, 3, 4, 5, 6};
    const float pose[7] = {1, 2, 3, 4, 5, 6, 7};
    float a[6], b[6], c[6], d[6];
    GripperState state{};
    ForcePosition fp{};
    NQ_Service& s = service_;
    const int k = sock_;
    struct Row {
        const char* word;
        // The lambdas capture the locals above by reference, and building the table sends nothing:
        // a request goes out when the loop below runs call().
        std::function<int()> call;
    };
    // Rows run from top to bottom against one arm, so their order carries state. The position row
    // asks for 500 and the state row right after it reads that back; a gripper move placed between
    // them could change the value checked at the end.
    const Row rows[] = {
        {"set_gripper_route", [&] { return s.Service_Set_Gripper_Route(k, 0, 1000, true); }},
        {"set_gripper_pick", [&] { return s.Service_Set_Gripper_Pick(k, 1000, 10, true, 5); }},
        {"set_gripper_pick_on", [&] { return s.Service_Set_Gripper_Pick_On(k, 1000, 10, true, 5); }},
        {"set_gripper_release", [&] { return s.Service_Set_Gripper_Release(k, 1000, true, 5); }},
        {"set_gripper_position", [&] { return s.Service_Set_Gripper_Position(k, 500, true, 5); }},
        {"get_gripper_state", [&] { return s.Service_Get_Gripper_State(k, &state); }},
        {"set_hand_posture", [&] { return s.Service_Set_Hand_Posture(k, 1, false); }},
        {"set_hand_seq", [&] { return s.Service_Set_Hand_Seq(k, 1, false); }},
        {"set_hand_angle", [&] { return s.Service_Set_Hand_Angle(k, fingers, true); }},
        {"set_hand_speed", [&] { return s.Service_Set_Hand_Speed(k, 10, true); }},
        {"hand_follow_angle", [&] { return s.Service_Set_Hand_Follow_Angle(k, fingers, false); }},
        {"hand_follow_pos", [&] { return s.Service_Set_Hand_Follow_Pos(k, fingers, false); }},
        {"set_hand_force", [&] { return s.Service_Set_Hand_Force(k, 10, true); }},
        {"set_force_position", [&] { return s.Service_Set_Force_Postion(k, 1, 0, 2, 3, true); }},
        {"set_force_position", [&] { return s.Service_Set_Force_Postion_New(k, fp); }},
        {"stop_force_position", [&] { return s.Service_Stop_Force_Postion(k, true); }},
        {"clear_force_data", [&] { return s.Service_Clear_Force_Data(k, true); }},
        {"get_force_data", [&] { return s.Service_Get_Force_Data(k, a, b, c, d); }},
        {"set_force_sensor", [&] { return s.Service_Set_Force_Sensor(k); }},
        {"manual_set_force_pose1", [&] { return s.Service_Manual_Set_Force(k, 1, pose); }},
        {"stop_set_force_sensor", [&] { return s.Service_Stop_Set_Force_Sensor(k, true); }},
        {"get_Fz", [&] { return s.Service_Get_Fz(k, a, b, c, d); }},
        {"clear_Fz", [&] { return s.Service_Clear_Fz(k, true); }},
        {"auto_set_Fz", [&] { return s.Service_Auto_Set_Fz(k); }},
        {"manual_set_Fz", [&] { return s.Service_Manual_Set_Fz(k, pose, pose); }},
    };
    for (const Row& r : rows) {
        // The count so far is the zero-based index of the next request with this word.
        // set_force_position has two rows: once the first has sent its request, the second waits
        // for index 1 and cannot be satisfied by the earlier one.
        const std::size_t earlier = sim_.requests(r.word).size();
        EXPECT_EQ(r.call(), NQ_OK) << r.word;
        EXPECT_TRUE(sim_.wait_request(r.word, 30s, earlier)) << r.word;
    }
    // The record started zeroed, so 500 can only have come through the state reply.
    EXPECT_EQ(state.actpos, 500);
}

TEST_F(DevicesFacade, GripperStateThroughASharedPointer) {
    ASSERT_EQ(Set_Gripper_Position(sock_, 250, true, 5), NQ_OK);
    auto state = std::make_shared<GripperState>();
    EXPECT_EQ(service_.Service_Get_Gripper_State(sock_, state), NQ_OK);
    EXPECT_EQ(state->actpos, 250);
    // A typed empty pointer is needed to reach this overload, because a bare nullptr would convert
    // to the raw-pointer form instead.
    std::shared_ptr<GripperState> none;
    const std::size_t asked = sim_.requests().size();
    EXPECT_EQ(service_.Service_Get_Gripper_State(sock_, none), NQ_ERR_ARGUMENT);
    // Counts requests of every word, so the refusal must come before anything is sent. A passing
    // run spends the full 200 ms here.
    EXPECT_FALSE(sim_.wait_requests(asked + 1, 200ms));
}

}  // namespace
