// Joint limits: wire scaling, the read-back after a change, and the kinematics
// library kept in step in its own units.
#include <cmath>
#include <cstring>

#include "command_fixture.h"
#include "nq_kinematics.h"

using namespace nq::test;

namespace {

// Connects to the simulated controller and initialises the kinematics library afresh for each
// test. The library's limit queries take no socket, so limits changed by one test would otherwise
// be visible to the next.
class Joints : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        ASSERT_EQ(Algo_Init_Sys_Data(0, 0), 0);
    }
    // Answers the joint-speed query with the same wire-derived value for every joint.
    void speeds(float deg_per_s) {
        // The speed is captured by value because the answer runs later, when this function has
        // already returned.
        answer("get_joint_max_speed", [this, deg_per_s] {
            Joint_Floats v;
            for (float& x : v) x = deg_per_s;
            publish(Joint_Max_Speed_Cmd, idx_, 0, v);
        });
    }
    // Returns the member of the nth request as compact JSON, such as [1,30000]. A request that
    // never comes or lacks the key gives an empty string, so the comparison fails instead of
    // following a null pointer.
    std::string member(const std::string& word, const char* key, std::size_t nth = 0) {
        auto r = sim_.wait_request(word, kWait, nth);
        if (!r || !r->member(key)) return "";
        // cJSON allocates this text, so it is copied into the string and then released with
        // cJSON_free.
        char* text = cJSON_PrintUnformatted(r->member(key));
        std::string out(text);
        cJSON_free(text);
        return out;
    }
};

}  // namespace

// Speed and acceleration are divided by 6 and multiplied by 1000: 180 gives 30000, and 100 gives
// 16666.67, cut to 16666. Positions are only multiplied by 1000, so -0.0015 gives -1.5 and is cut
// towards zero to -1.
TEST_F(Joints, SettingsScaleAndTruncateOnTheWire) {
    struct Case {
        int (*set)(int, unsigned char, float, bool);
        const char* word;
        const char* key;
        unsigned char joint;
        float value;
        const char* wire;
    } cases[] = {
        {Set_Joint_Speed, "set_joint_max_speed", "joint_max_speed", 1, 180.0f, "[1,30000]"},
        {Set_Joint_Acc, "set_joint_max_acc", "joint_max_acc", 3, 100.0f, "[3,16666]"},
        {Set_Joint_Max_Pos, "set_joint_max_pos", "joint_max_pos", 2, 135.5f, "[2,135500]"},
        {Set_Joint_Min_Pos, "set_joint_min_pos", "joint_min_pos", 6, -0.0015f, "[6,-1]"},
    };
    for (const Case& c : cases) {
        // The waiting form goes first, so its request has index 0 and the send-only one index 1;
        // member relies on this order.
        for (bool block : {true, false}) {
            c.set(sock_, c.joint, c.value, block);  // no answers: only the request matters here
            EXPECT_EQ(member(c.word, c.key, block ? 0 : 1), c.wire) << c.word << " block " << block;
        }
    }
}

// One joint is changed, yet all six checked limits have to follow, because the library is filled
// from the read-back and not from the argument.
TEST_F(Joints, ChangeReadsAllLimitsBackIntoTheKinematicsInRpm) {
    answer("set_joint_max_speed", [this] { publish(Set_Joint_Max_Speed_Cmd, idx_, 0); });
    speeds(180.0f);
    ASSERT_EQ(Set_Joint_Speed(sock_, 1, 180.0f, true), NQ_OK);
    float rpm[7] = {};
    Algo_Get_Joint_Max_Speed(rpm);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(rpm[j], 30.0f, 1e-3f) << j;  // 180 deg/s
}

TEST_F(Joints, RefusedChangeLeavesTheKinematicsAndSkipsTheReadBack) {
    float before[7] = {};
    Algo_Get_Joint_Max_Speed(before);
    answer("set_joint_max_speed", [this] { publish(Set_Joint_Max_Speed_Cmd, idx_, 1); });
    // The read-back would answer 6 deg/s, which is 1 rpm, so a query made in spite of the refusal
    // would be able to change the library and show up below.
    speeds(6.0f);
    EXPECT_EQ(Set_Joint_Speed(sock_, 1, 6.0f, true), 1);
    EXPECT_TRUE(sim_.requests("get_joint_max_speed").empty());
    float after[7] = {};
    Algo_Get_Joint_Max_Speed(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

// Even without waiting for an acknowledgement the setter queries the limits, so it can block and
// fail with the query's status.
TEST_F(Joints, SendOnlyChangeReturnsTheReadBacksStatus) {
    EXPECT_EQ(Set_Joint_Max_Pos(sock_, 2, 135.5f, false), NQ_ERR_TIMEOUT);  // nobody answers the read-back
    answer("get_joint_max_pos", [this] {
        Joint_Floats v = {10, 20, 30, 40, 50, 60, 0};
        publish(Get_Joint_Max_Pos_Cmd, idx_, 0, v);
    });
    EXPECT_EQ(Set_Joint_Max_Pos(sock_, 2, 135.5f, false), NQ_OK);
    float deg[7] = {};
    Algo_Get_Joint_Max_Limit(deg);
    // Joint 2 holds the 20 that was read back, not the 135.5 that was asked for: the controller's
    // answer wins.
    EXPECT_NEAR(deg[1], 20.0f, 1e-3f);
}

TEST_F(Joints, MalformedLimitsNeverReachTheKinematics) {
    float before[7] = {};
    Algo_Get_Joint_Max_Speed(before);
    answer("get_joint_max_speed", [this] {
        Joint_Floats v = {1, 1, 1, 1, 1, 1, 1};
        // The reply carries both an error status and plausible values. The status has to be looked
        // at first, or the ones would be copied into the library.
        publish(Joint_Max_Speed_Cmd, idx_, NQ_ERR_REPLY_LENGTH, v);
    });
    float out[7] = {};
    EXPECT_EQ(Get_Joint_Speed(sock_, out), NQ_ERR_REPLY_LENGTH);
    float after[7] = {};
    Algo_Get_Joint_Max_Speed(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST_F(Joints, GuardsOfTheJointCommands) {
    float v[7];
    unsigned short e[7], b[7];
    EXPECT_EQ(Set_Joint_Speed(0, 1, 180.0f, true), NQ_ERR_NO_CONNECTION);
    EXPECT_EQ(Set_Joint_Zero_Pos(-1, 1, false), NQ_ERR_NO_CONNECTION);
    EXPECT_EQ(Get_Joint_Drive_Speed(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Joint_Err_Flag(sock_, e, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Joint_Err_Flag(sock_, nullptr, b), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Calibrate_State(sock_, v, nullptr, nullptr), NQ_ERR_ARGUMENT);
    // Waiting a moment for a first request also catches one that would arrive late from any of the
    // calls above.
    EXPECT_FALSE(sim_.wait_requests(1, 100ms));
}

// No finish notice is published here, so returning 1 shows that a refusal ends the call without
// waiting for one.
TEST_F(Joints, SoftLimitFixStopsAtARefusedAcknowledgement) {
    answer("auto_fix_joint_over_soft_limit", [this] { publish(Auto_Fix_Joint_Over_Soft_Limit_Cmd, idx_, 1); });
    EXPECT_EQ(Auto_Fix_Joint_Over_Soft_Limit(sock_, true), 1);
}

TEST_F(Joints, SoftLimitFixWaitsForTheFinishNotice) {
    // The acknowledgement and the finish notice are published back to back, so the notice may
    // already be there when the call starts to wait for it and must not be lost.
    answer("auto_fix_joint_over_soft_limit", [this] {
        publish(Auto_Fix_Joint_Over_Soft_Limit_Cmd, idx_, 0, nq::slot::Mark::add_one);
        publish(Move_Cmd, idx_, 0, Slot_Plan_Feedback{0, 0}, nq::slot::Mark::set_one);
    });
    EXPECT_EQ(Auto_Fix_Joint_Over_Soft_Limit(sock_, true), NQ_OK);
    EXPECT_EQ(Auto_Fix_Joint_Over_Soft_Limit(sock_, false), NQ_OK);
}
