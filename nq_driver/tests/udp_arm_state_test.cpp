// The pushed-state record: what a push copies, by joint count, sensor kind and hand flag.
#include <gtest/gtest.h>

#include "udp_arm_state.h"

namespace {

// Builds a push whose values reveal their field and index: with base 1, force[2] is 103 and
// zero_force[2] is 203. Error codes, temperatures, voltages and the hand block do not depend on
// base.
RobotStatus push(float base) {
    RobotStatus st{};
    for (int j = 0; j < 7; ++j) {
        st.joint_position[j] = base + j;
        st.joint_err_code[j] = static_cast<uint16_t>(10 + j);
        st.joint_current[j] = base * 2 + j;
        // Even joints get 3 rather than 1, so the tests also show that a nonzero flag reads as
        // enabled.
        st.joint_en_flag[j] = static_cast<uint8_t>(j % 2 ? 0 : 3);
        st.joint_speed[j] = base * 3;
        st.joint_temperature[j] = 30 + j;
        st.joint_voltage[j] = 48 + j;
    }
    for (int i = 0; i < 6; ++i) {
        st.force[i] = base + 100 + i;
        st.zero_force[i] = base + 200 + i;
        st.hand_angle[i] = 70000 + i;  // low 16 bits kept
        st.hand_pos[i] = i;
        st.hand_state[i] = 1;
        st.hand_force[i] = -i;
    }
    // Wider than 16 bits on purpose: 0x10005 is 65541, and its low 16 bits are 5.
    st.hand_err = 0x10005;
    st.waypoint.position[0] = 0.5f;
    st.waypoint.quaternion = {1, 0, 0, 0};
    st.waypoint.euler = {0.1f, 0.2f, 0.3f};
    st.arm_current_status = 2;
    st.coordinate = 1;
    return st;
}

class UdpArmStateTest : public ::testing::Test {
protected:
    // Declared before the record, which is built from them: members are initialised in the order
    // of declaration.
    std::atomic<int32_t> joint_count{6};
    std::atomic<bool> hand{false};
    UdpArmStateRecord record{joint_count, hand};
};

TEST_F(UdpArmStateTest, NothingBeforeTheFirstPushNorAfterForget) {
    EXPECT_FALSE(record.latest().has_value());
    record.update(push(1));
    ASSERT_TRUE(record.latest().has_value());
    record.forget();
    EXPECT_FALSE(record.latest().has_value());
    // Forgetting is not final: the next push fills the record again.
    record.update(push(2));
    EXPECT_FLOAT_EQ(record.latest()->joint_position[0], 2.0f);
}

TEST_F(UdpArmStateTest, JointCountDecidesWhetherTheSeventhEntryChanges) {
    for (int joints : {6, 7}) {
        joint_count.store(joints);
        // A new record for each count, so that a seventh entry left alone still shows its initial
        // zero and not a value from an earlier push.
        UdpArmStateRecord r(joint_count, hand);
        r.update(push(10));
        const auto s = *r.latest();
        EXPECT_FLOAT_EQ(s.joint_position[5], 15.0f) << joints;
        EXPECT_FLOAT_EQ(s.joint_position[6], joints == 7 ? 16.0f : 0.0f) << joints;
        // With seven joints both the position (10 + 6) and the error code (10 + 6, whatever the
        // base) come to 16; the voltage is 48 + 6 = 54.
        EXPECT_EQ(s.joint_err_code[6], joints == 7 ? 16 : 0) << joints;
        EXPECT_FLOAT_EQ(s.joint_voltage[6], joints == 7 ? 54.0f : 0.0f) << joints;
        EXPECT_TRUE(s.joint_en_flag[0]) << joints;
        EXPECT_FALSE(s.joint_en_flag[1]) << joints;
    }
}

TEST_F(UdpArmStateTest, ForceValuesFollowTheSensorKind) {
    struct Case {
        int16_t kind;
        float six_fz, six_zero_fz, one, one_zero;
    };
    // Kinds 0 and 1 copy no force at all. Kind 2 fills the six-value arrays, checked at index 2 (1
    // + 100 + 2 = 103), and kind 3 takes just the first entry, 101, as the single force.
    const Case cases[] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 103, 203, 0, 0}, {3, 0, 0, 101, 201}};
    for (const auto& c : cases) {
        UdpArmStateRecord r(joint_count, hand);
        // Set ahead of the push, because the kind selects which force values that push copies.
        r.set_force_sensor_kind(c.kind);
        r.update(push(1));
        const auto s = *r.latest();
        EXPECT_FLOAT_EQ(s.six_force[2], c.six_fz) << c.kind;
        EXPECT_FLOAT_EQ(s.six_zero_force[2], c.six_zero_fz) << c.kind;
        EXPECT_FLOAT_EQ(s.one_force, c.one) << c.kind;
        EXPECT_FLOAT_EQ(s.one_zero_force, c.one_zero) << c.kind;
        EXPECT_EQ(s.force_sensor_kind, c.kind);
    }
}

TEST_F(UdpArmStateTest, HandBlockOnlyWithTheHandFlag) {
    record.update(push(1));
    EXPECT_EQ(record.latest()->hand_err, 0);
    EXPECT_EQ(record.latest()->hand_angle[0], 0);
    // The same record is kept, which shows that the flag is looked up at each update and not fixed
    // at construction.
    hand.store(true);
    record.update(push(1));
    const auto s = *record.latest();
    EXPECT_EQ(s.hand_err, 5);
    // 70001 - 65536 = 4465, which fits a signed 16-bit value.
    EXPECT_EQ(s.hand_angle[1], static_cast<int16_t>(70001 & 0xFFFF));
    EXPECT_EQ(s.hand_force[3], -3);
}

TEST_F(UdpArmStateTest, PoseStatusAndCoordinate) {
    // This push takes the library's callback route through a receiver, where the tests above call
    // update() directly.
    PushReceiver receiver(record);
    on_realtime_status(push(1));
    const auto s = *record.latest();
    EXPECT_FLOAT_EQ(s.position[0], 0.5f);
    EXPECT_FLOAT_EQ(s.quaternion[0], 1.0f);
    EXPECT_FLOAT_EQ(s.euler[2], 0.3f);
    EXPECT_EQ(s.arm_current_status, 2);
    EXPECT_EQ(s.arm_coordinate, 1);
}

// The library's callback reaches only the record of a live receiver: a push after
// the driver's run (the library's thread outlives it) goes nowhere.
TEST_F(UdpArmStateTest, PushesReachOnlyTheLatestReceiverWhileItLives) {
    // No receiver exists yet, so this push must leave the record empty.
    on_realtime_status(push(1));
    EXPECT_FALSE(record.latest().has_value());
    UdpArmStateRecord next(joint_count, hand);
    {
        PushReceiver first(record);
        {
            // The newer receiver takes over while the older one is still alive, so push 2 lands in
            // next alone.
            PushReceiver second(next);
            on_realtime_status(push(2));
        }
        // The end of the second receiver does not put the first back in place: push 3 is dropped,
        // though first still lives.
        on_realtime_status(push(3));
    }
    on_realtime_status(push(4));
    // Still empty after four pushes, while next keeps the value 2 from the one push made during
    // its receiver's life.
    EXPECT_FALSE(record.latest().has_value());
    ASSERT_TRUE(next.latest().has_value());
    EXPECT_FLOAT_EQ(next.latest()->joint_position[0], 2.0f);
}

}  // namespace
