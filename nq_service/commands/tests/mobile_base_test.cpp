// Mobile base: every command's request on the wire, its answer through the
// pending-request list, and the state read into the caller's six values.
#include <functional>

#include "command_fixture.h"
#include "nq_mobile_base.h"
#include "sim_mobile_base.h"
#include "wire_text.h"

using namespace nq::test;

namespace {

class MobileBase : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        nq::sim::install_mobile_base(sim_);
    }
};

// Ties a call to the request it must produce. The members are compared as exact text, so their
// order and number format count.
struct BaseRow {
    std::function<int(int sock, bool block)> call;
    const char* word;
    std::string members;
};

// Set_Car_Station goes out under the word set_car_speed. Words must stay unique across the rows:
// the test picks requests by word and index, so a repeated word would find the earlier row's
// requests.
const BaseRow kRows[] = {
    {[](int s, bool b) { return Set_Vehicle(s, 10, -20, b); }, "set_vehicle",
     next_member("speed", "10") + next_member("angular", "-20")},
    {[](int s, bool b) { return Set_Car_Move(s, 300, 15, b); }, "set_car_move",
     next_member("linear_speed", "300") + next_member("angular_speed", "15")},
    {[](int s, bool b) { return Set_Car_Station(s, 4, 50, b); }, "set_car_speed",
     next_member("station", "4") + next_member("speed", "50")},
    {[](int s, bool b) { return Set_Car_Navigation_Speed(s, 70, b); }, "set_car_navigation_speed",
     next_member("speed", "70")},
    {[](int s, bool b) { return Set_Car_Navigation_Mode(s, 2, b); }, "set_car_navigation_mode",
     next_member("mode", "2")},
    {[](int s, bool b) { return Set_Car_Charge(s, 1, b); }, "set_car_charge", next_member("charge_state", "1")},
    {[](int s, bool b) { return Set_Car_Station_Num(s, 9, b); }, "set_car_station_num",
     next_member("station_num", "9")},
};

TEST_F(MobileBase, BothFormsSendTheSameRequestAndTheWaitingOneGetsTheAnswer) {
    for (const BaseRow& row : kRows) {
        EXPECT_EQ(row.call(sock_, true), NQ_OK) << row.word;
        EXPECT_EQ(row.call(sock_, false), NQ_OK) << row.word;
        // Index 0 is the waiting call's request and index 1 the send-only one's, in the order of
        // the two calls above.
        EXPECT_EQ(request_text(row.word, 0), wire(row.word, row.members));
        EXPECT_EQ(request_text(row.word, 1), wire(row.word, row.members));
    }
}

TEST_F(MobileBase, RefusalsAndSilence) {
    // These handlers take the place of the ones installed in SetUp. For a waiting call, set_state
    // false gives 1, a reply with navigation_state instead gives 11, and silence runs into the
    // time limit.
    sim_.on("set_car_move", nq::sim::answer(R"({"command":"set_car_move","set_state":false})"));
    sim_.on("set_car_charge", nq::sim::answer(R"({"command":"set_car_charge","navigation_state":5})"));
    sim_.on("set_vehicle", nq::sim::no_answer());
    EXPECT_EQ(Set_Car_Move(sock_, 1, 1, true), 1);
    EXPECT_EQ(Set_Car_Charge(sock_, 1, true), 11);
    EXPECT_EQ(Set_Vehicle(sock_, 1, 1, true), NQ_ERR_TIMEOUT);
    EXPECT_EQ(Set_Vehicle(sock_, 1, 1, false), NQ_OK) << "sending only never waits";
}

TEST_F(MobileBase, StateComesBackInTheCallersSixValues) {
    // The simulated base keeps what it is told: station 5 and charge 1 come back below as station
    // and state.
    ASSERT_EQ(Set_Car_Station_Num(sock_, 5, true), NQ_OK);
    ASSERT_EQ(Set_Car_Charge(sock_, 1, true), NQ_OK);
    // Each start value differs from the expected one, err by starting at -1, so an output left
    // unwritten would show.
    int battery = 0, voltage = 0, current = 0, err = -1, state = 0, station = 0;
    ASSERT_EQ(Get_Car_State(sock_, &battery, &voltage, &current, &err, &state, &station), NQ_OK);
    EXPECT_EQ(battery, 87);
    EXPECT_EQ(voltage, 48000);
    EXPECT_EQ(current, 2000);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(station, 5);

    // One null among the six pointers refuses the whole query; the count stays at 1 from the call
    // above.
    EXPECT_EQ(Get_Car_State(sock_, &battery, &voltage, &current, nullptr, &state, &station), NQ_ERR_ARGUMENT);
    EXPECT_EQ(sim_.requests("get_car_state").size(), 1u) << "a null pointer sends nothing";
}

}  // namespace
