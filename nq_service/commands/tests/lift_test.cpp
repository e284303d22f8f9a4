// Lift and extension joint: requests on the wire, queries into the caller's
// values, and the two axes' moves against the simulated devices.
#include <array>
#include <functional>

#include "command_fixture.h"
#include "nq_lift.h"
#include "sim_lift.h"
#include "wire_text.h"

using namespace nq::test;

using nq::sim::answer_after;

namespace {

// The tail is inserted without quotes, so it can be just the state or the state with further
// members. notice(3, "true") gives trajectory_state true and device 3, with no trajectory_connect.
std::string notice(int device, const std::string& tail) {
    return R"({"command":"current_trajectory_state","trajectory_state":)" + tail + R"(,"device":)" +
           std::to_string(device) + "}";
}
// Builds the tail for a complete notice: notice(1, true, 0) has trajectory_state true,
// trajectory_connect 0 and device 1.
std::string notice(int device, bool ok, int connect) {
    return notice(device, std::string(ok ? "true" : "false") + R"(,"trajectory_connect":)" + std::to_string(connect));
}

// Adds the simulated lift and extension to the connection. Tests that need a refusal, silence or
// timed notices replace single answers with sim_.on.
class Lift : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        nq::sim::install_lift(sim_);
    }
};

// Members are compared in the order they are written, and the spelling conversin_coe is part of
// the wire format, so neither may be tidied up. Negative speeds and positions go out with their
// sign.
TEST_F(Lift, Requests) {
    struct Row {
        std::function<int(int)> call;
        const char* word;
        std::string members;
    } rows[] = {
        // The send-only form uses the very word the controller answers to.
        {[](int s) { return Set_Lift(s, 120, 30, false); }, "set_lift",
         next_member("height", "120") + next_member("speed", "30")},
        {[](int s) { return Set_Lift_Speed(s, -40); }, "set_lift_speed", next_member("speed", "-40")},
        {[](int s) { return Set_Lift_Height(s, 200, 10, false); }, "set_lift_height",
         next_member("height", "200") + next_member("speed", "10")},
        {[](int s) { return Expand_Set_Version(s, 2); }, "expand_set_version", next_member("expand_version", "2")},
        {[](int s) { return Expand_Config(s, 3000, 200, 7); }, "expand_config",
         next_member("rpm_max", "3000") + next_member("rpm_acc", "200") + next_member("conversin_coe", "7")},
        {[](int s) { return Expand_Set_Speed(s, 25, false); }, "expand_set_speed", next_member("speed", "25")},
        {[](int s) { return Expand_Set_Pos(s, -500, 60, false); }, "expand_set_pos",
         next_member("pos", "-500") + next_member("speed", "60")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.call(sock_), NQ_OK) << row.word;
        EXPECT_EQ(request_text(row.word), wire(row.word, row.members));
    }
    // The blocking lift form waits on the pending-request list for "set_lift".
    EXPECT_EQ(Set_Lift(sock_, 10, 5, true), NQ_OK);
}

// The lift gives current before err_flag, the extension err_flag before current. All values within
// a reply differ, so two swapped outputs cannot go unnoticed.
TEST_F(Lift, QueriesFillTheCallersValuesInTheirOwnOrder) {
    sim_.on("get_lift_state",
            nq::sim::answer(R"({"state":"lift_state","height":10,"current":20,"err_flag":30,"mode":0})"));
    sim_.on("expand_get_state",
            nq::sim::answer(R"({"state":"expand_state","pos":1,"err_flag":2,"current":3,"mode":4})"));
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(Get_Lift_State(sock_, &a, &b, &c, &d), NQ_OK);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{a, b, c, d}), (std::array{10, 20, 30, 0}));
    ASSERT_EQ(Expand_Get_State(sock_, &a, &b, &c, &d), NQ_OK);
    EXPECT_EQ((std::array{a, b, c, d}), (std::array{1, 2, 3, 4})) << "pos, err_flag, current, mode";

    // The configuration is read back from the simulated device. limit_max is not among the values
    // sent, so its 10000 has to come from the device itself.
    ASSERT_EQ(Expand_Config(sock_, 1500, 90, 12), NQ_OK);
    ExpandConfig config{};
    ASSERT_EQ(Expand_Get_Config(sock_, &config), NQ_OK);
    EXPECT_EQ(config.rpm_max, 1500);
    EXPECT_EQ(config.rpm_acc, 90);
    EXPECT_EQ(config.conversin_coe, 12);
    EXPECT_EQ(config.limit_max, 10000);
    ASSERT_EQ(Expand_Set_Version(sock_, 3), NQ_OK);
    int version = 0;
    ASSERT_EQ(Expand_Get_Version(sock_, &version), NQ_OK);
    EXPECT_EQ(version, 3);

    // A single null among the four outputs is enough to refuse the query.
    EXPECT_EQ(Get_Lift_State(sock_, &a, &b, nullptr, &d), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Expand_Get_Config(sock_, nullptr), NQ_ERR_ARGUMENT);
}

TEST_F(Lift, LiftMoveEndsWithTheLiftsNotice) {
    ASSERT_EQ(Set_Lift_Height(sock_, 300, 10, true), NQ_OK);
    int height = 0, current = 0, err = 0, mode = -1;
    ASSERT_EQ(Get_Lift_State(sock_, &height, &current, &err, &mode), NQ_OK);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(mode, 0);
    // One of these requests is the test's own query above, so at least one more must have been
    // made during the move.
    EXPECT_GE(sim_.requests("get_lift_state").size(), 2u) << "the state is watched while the lift moves";
}

TEST_F(Lift, LiftMoveRefusedOrUnanswered) {
    sim_.on("set_lift_height", nq::sim::answer(R"({"command":"set_lift_height","set_state":false})"));
    EXPECT_EQ(Set_Lift_Height(sock_, 300, 10, true), 1);
    EXPECT_TRUE(sim_.requests("get_lift_state").empty()) << "a refused move is not watched";

    // Shortens the wait for the acceptance, which this test lets run out twice.
    nq::store_shared(m_nOutTime_max, 200);
    sim_.on("set_lift_height", nq::sim::no_answer());
    EXPECT_EQ(Set_Lift_Height(sock_, 300, 10, true), NQ_ERR_TIMEOUT);
    EXPECT_EQ(Set_Lift_Height(sock_, 300, 10, false), NQ_ERR_TIMEOUT) << "sending only waits for the acceptance";
}

// Only the lift's own notice with trajectory_connect 0 ends its move: the
// gripper's, a blended one and one without trajectory_connect are passed over
// (the lift never reports moving here, so only a notice can end the wait early).
TEST_F(Lift, LiftMoveIgnoresNoticesThatAreNotItsEnd) {
    // The notices follow each other at 250 ms, so the one that counts comes after 1000 ms. Ending
    // at the gripper's would take about 250 ms and fail the lower bound.
    sim_.on("set_lift_height", nq::sim::answer(R"({"command":"set_lift_height","set_state":true})") +
                                   answer_after(250ms, notice(1, true, 0)) + answer_after(250ms, notice(3, true, 1)) +
                                   answer_after(250ms, notice(3, "true")) + answer_after(250ms, notice(3, true, 0)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Set_Lift_Height(sock_, 300, 10, true), NQ_OK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms) << "ended by the last notice only";
}

// The move is accepted but the lift neither starts nor sends a notice, so the wait has to give up
// by itself. It does so after exactly 50 state queries, a count that has to change here if the
// polling does.
TEST_F(Lift, LiftThatNeverMovesOrEndsIsNotCompleted) {
    sim_.on("set_lift_height", nq::sim::answer(R"({"command":"set_lift_height","set_state":true})"));
    EXPECT_EQ(Set_Lift_Height(sock_, 300, 10, true), NQ_ERR_NOT_COMPLETED);
    EXPECT_EQ(sim_.requests("get_lift_state").size(), 50u);
}

TEST_F(Lift, ExtensionMoves) {
    ASSERT_EQ(Expand_Set_Pos(sock_, 800, 40, true), NQ_OK);
    int pos = 0, err = 0, current = 0, mode = -1;
    ASSERT_EQ(Expand_Get_State(sock_, &pos, &err, &current, &mode), NQ_OK);
    EXPECT_EQ(pos, 800);
    EXPECT_EQ(Expand_Set_Speed(sock_, 0, true), NQ_OK) << "speed 0 stops at once";

    // Unlike the lift, which passes over a notice from device 1, the extension ends its wait with
    // it and reports another device.
    sim_.on("expand_set_pos", answer_after(30ms, notice(1, true, 0)));
    EXPECT_EQ(Expand_Set_Pos(sock_, 0, 40, true), NQ_ERR_OTHER_DEVICE);
}

}  // namespace
