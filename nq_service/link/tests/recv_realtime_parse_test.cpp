// The real-time datagram parser and the arm-status words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/clock.h"
#include "link/realtime.h"
#include "nq_realtime.h"

namespace {

// A full datagram; cases replace one member.
std::string datagram(const std::string& joint_status = "", const std::string& extra = "") {
    // An empty joint_status selects the default block, so a case can swap the whole joint object,
    // even for something that is not an object, such as "[1]". The odd values are deliberate: 257
    // is 256 + 1 and 65537 is 65536 + 1, and both must read back as 1.
    const std::string js = !joint_status.empty()
                               ? joint_status
                               : "{\"joint_speed\":[6000,0,0,0,0,0],\"joint_current\":[1500,0,0,0,0,0],"
                                 "\"joint_en_flag\":[1,1,1,1,1,257],\"joint_err_code\":[0,0,0,0,0,65537],"
                                 "\"joint_position\":[90000,-45500,0,0,0,1],\"joint_temperature\":[30000,0,0,0,0,0],"
                                 "\"joint_voltage\":[48000,0,0,0,0,0]}";
    // The extra text is spliced in just before six_force_sensor, so a non-empty one has to be
    // complete members ending in a comma or the datagram stops being JSON. The hand, aloha, arm
    // status, lift and expand members stand ahead of joint_status, which the failure cases rely
    // on.
    return "{\"hand\":{\"hand_pos\":[1,2,3,4,5,6],\"hand_angle\":[1,2,3,4,5,6],\"hand_force\":[1,2,3,4,5,6],"
           "\"hand_state\":[0,0,0,0,0,1],\"hand_err\":3},"
           "\"aloha_state\":{\"io1_state\":1,\"io2_state\":0},"
           "\"arm_current_status\":\"move_J\","
           "\"lift_state\":{\"pos\":1500,\"height\":100,\"current\":2,\"err_flag\":0,\"en_flag\":1},"
           "\"expand_state\":{\"joint_id\":1,\"mode\":2,\"pos\":-2500,\"current\":3,\"err_flag\":0,\"en_flag\":1},"
           "\"joint_status\":" +
           js +
           ","
           "\"waypoint\":{\"quat\":[1000000,0,0,0],\"euler\":[3141,0,-1571],\"position\":[500000,-250000,1000000]},"
           "\"err\":[1,2]," +
           extra +
           "\"six_force_sensor\":{\"force\":[1000,2000,3000,4000,5000,6000],\"zero_force\":[0,0,0,0,0,500],"
           "\"coordinate\":1}}";
}

// Parses into a zeroed record and hands back both results: the parser's code through status, the
// record by value. After a failure, a member that was not reached therefore reads 0.
RobotStatus parsed(const std::string& text, int* status) {
    RobotStatus st{};
    *status = Parser_Realtime_Arm_Joint_State(text.c_str(), &st);
    return st;
}

// Checks one value or more from nearly every block, choosing inputs whose scaled result differs
// from the raw number, so that a missing or wrong factor shows.
TEST(RealtimeDatagram, FullDatagramInCallerUnits) {
    int status = -1;
    const RobotStatus st = parsed(datagram(), &status);
    EXPECT_EQ(status, 0);
    // Speed has a factor of its own: 6000 * 0.006 = 36, while current, position, temperature and
    // voltage are divided by 1000.
    EXPECT_FLOAT_EQ(st.joint_speed[0], 36.0f);
    EXPECT_FLOAT_EQ(st.joint_current[0], 1.5f);
    // The input was 257; keeping only its low 8 bits gives 1.
    EXPECT_EQ(st.joint_en_flag[5], 1);
    // The input was 65537; keeping only its low 16 bits gives 1.
    EXPECT_EQ(st.joint_err_code[5], 1);
    EXPECT_FLOAT_EQ(st.joint_position[0], 90.0f);
    EXPECT_FLOAT_EQ(st.joint_position[1], -45.5f);
    EXPECT_FLOAT_EQ(st.joint_temperature[0], 30.0f);
    EXPECT_FLOAT_EQ(st.joint_voltage[0], 48.0f);
    // Quaternion and position come in millionths (1000000 becomes 1.0, -250000 becomes -0.25), but
    // the Euler angles between them in thousandths (3141 becomes 3.141).
    EXPECT_FLOAT_EQ(st.waypoint.quaternion.w, 1.0f);
    EXPECT_FLOAT_EQ(st.waypoint.euler.rx, 3.141f);
    EXPECT_FLOAT_EQ(st.waypoint.euler.rz, -1.571f);
    EXPECT_FLOAT_EQ(st.waypoint.position[0], 0.5f);
    EXPECT_FLOAT_EQ(st.waypoint.position[1], -0.25f);
    EXPECT_FLOAT_EQ(st.waypoint.position[2], 1.0f);
    EXPECT_EQ(st.err_len, 2);
    EXPECT_EQ(st.err[1], 2);
    EXPECT_FLOAT_EQ(st.force[5], 6.0f);
    EXPECT_FLOAT_EQ(st.zero_force[5], 0.5f);
    EXPECT_EQ(st.coordinate, 1);
    EXPECT_FLOAT_EQ(st.lift_pos, 1.5f);
    // Height is passed through as sent, unlike the position beside it, where 1500 becomes 1.5.
    EXPECT_EQ(st.lift_height, 100);
    EXPECT_FLOAT_EQ(st.expand_pos, -2.5f);
    EXPECT_EQ(st.expand_mode, 2);
    EXPECT_EQ(st.hand_state[5], 1);
    EXPECT_EQ(st.hand_err, 3);
    EXPECT_EQ(st.arm_current_status, ARM_MOVE_J);
    EXPECT_EQ(st.aloha_io1_state, 1);
}

// A failing parse does not roll back. Each part picks a different point of failure and checks a
// member stored before it and one after it.
TEST(RealtimeDatagram, FailuresKeepWhatWasReadBefore) {
    int status = -1;
    // No joint status: 9, with everything before it stored.
    std::string no_joints = datagram();
    const auto at = no_joints.find("\"joint_status\"");
    // The replacement key has the same length and leaves the text valid JSON, so the 9 comes from
    // the missing member and not from a syntax error.
    no_joints.replace(at, std::strlen("\"joint_status\""), "\"joint_statuz\"");
    RobotStatus st = parsed(no_joints, &status);
    EXPECT_EQ(status, 9);
    EXPECT_EQ(st.hand_err, 3);
    EXPECT_EQ(st.expand_mode, 2);
    EXPECT_EQ(st.joint_current[0], 0.0f);

    // Eight joint positions: 10; speeds, currents, flags and codes stored, positions on are not.
    st = parsed(datagram("{\"joint_speed\":[1000,0,0,0,0,0],\"joint_current\":[1000,0,0,0,0,0],"
                         "\"joint_en_flag\":[1,1,1,1,1,1],\"joint_err_code\":[5,0,0,0,0,0],"
                         "\"joint_position\":[1,2,3,4,5,6,7,8],\"joint_temperature\":[1000,0,0,0,0,0],"
                         "\"joint_voltage\":[1000,0,0,0,0,0]}"),
                &status);
    EXPECT_EQ(status, 10);
    // 1000 * 0.006 = 6, stored although a later array of the same object fails.
    EXPECT_FLOAT_EQ(st.joint_speed[0], 6.0f);
    EXPECT_EQ(st.joint_err_code[0], 5);
    EXPECT_EQ(st.joint_position[0], 0.0f);
    EXPECT_EQ(st.joint_temperature[0], 0.0f);
    // The waypoint in the text is valid, with 500000 as its first position; 0 here shows that the
    // parse ended at the joint block.
    EXPECT_EQ(st.waypoint.position[0], 0.0f);

    // Empty error list: 11 after joints and pose, err_len 0, force untouched.
    std::string no_errors = datagram();
    no_errors.replace(no_errors.find("\"err\":[1,2]"), std::strlen("\"err\":[1,2]"), "\"err\":[]");
    // The record is filled by hand instead of through parsed(), because in a zeroed one an err_len
    // set to 0 could not be told from one never written. The 9 must be overwritten and the -3 must
    // survive.
    RobotStatus before{};
    before.err_len = 9;
    before.force[0] = -3;
    status = Parser_Realtime_Arm_Joint_State(no_errors.c_str(), &before);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(before.err_len, 0);
    EXPECT_FLOAT_EQ(before.waypoint.position[0], 0.5f);
    EXPECT_EQ(before.force[0], -3.0f);
}

// One row of the table: a label printed on failure, the text to parse and the code expected for
// it.
struct MemberCase {
    const char* what;
    std::string text;
    int status;
};

TEST(RealtimeDatagram, MemberKindsAndLengths) {
    // Seven entries in each array and no joint_speed: both are accepted, so speed is optional and
    // the joint count may be 6 or 7, while 5 and 8 give 10.
    const std::string joints7 =
        "{\"joint_current\":[1,2,3,4,5,6,7],\"joint_en_flag\":[1,1,1,1,1,1,1],\"joint_err_code\":[0,0,0,0,0,0,0],"
        "\"joint_position\":[1,2,3,4,5,6,7000],\"joint_temperature\":[1,2,3,4,5,6,7],"
        "\"joint_voltage\":[1,2,3,4,5,6,7]}";
    // Short texts hold only the block under test. In the quat row, 15 is the length of
    // "[1000000,0,0,0]", and the offset found in one default datagram fits the other because both
    // are built alike.
    const MemberCase cases[] = {
        {"not JSON", "{\"hand\":", 9},
        {"seven joints, no speed", datagram(joints7), 0},
        {"joint array of 5", datagram("{\"joint_current\":[1,2,3,4,5]}"), 10},
        {"joint array not an array", datagram("{\"joint_current\":1}"), 11},
        {"joint status not an object", datagram("[1]"), 11},
        {"hand member missing", "{\"hand\":{\"hand_pos\":[1]}}", 9},
        {"hand member of the wrong kind", "{\"hand\":{\"hand_pos\":1}}", 9},
        {"aloha member missing", "{\"aloha_state\":{\"io1_state\":1}}", 11},
        {"status word not a string", "{\"arm_current_status\":2}", 11},
        {"lift member missing", "{\"lift_state\":{\"pos\":1}}", 9},
        {"lift member not a number", "{\"lift_state\":{\"pos\":\"1\"}}", 11},
        {"expand member missing", "{\"expand_state\":{\"joint_id\":1,\"mode\":2}}", 9},
        {"quat of 3", datagram("", "").replace(datagram().find("[1000000,0,0,0]"), 15, "[1000000,0,0]"), 10},
        {"one-axis sensor array of another kind skipped",
         datagram("", "\"one_force_sensor\":{\"force\":1,\"zero_force\":[1],\"coordinate\":2},"), 0},
        {"one-axis sensor coordinate missing", datagram("", "\"one_force_sensor\":{\"force\":[1],\"zero_force\":[1]},"),
         9},
    };
    for (const MemberCase& c : cases) {
        int status = -1;
        parsed(c.text, &status);
        EXPECT_EQ(status, c.status) << c.what;
    }
}

TEST(RealtimeDatagram, OversizedArraysStayInTheirFields) {
    // Hostile sizes: everything lands inside the record and the counts say what was stored.
    std::string errs = "[";
    // Entry i holds i + 1, so a stored value tells which entry it came from; the last one closes
    // the bracket instead of adding a comma.
    for (int i = 0; i < 300; ++i) errs += std::to_string(i + 1) + (i < 299 ? "," : "]");
    const std::string text =
        "{\"hand\":{\"hand_pos\":[1,2,3,4,5,6,7,8],\"hand_angle\":[1,2,3,4,5,6,7,8],\"hand_force\":[1,2,3,4,5,6,7,8],"
        "\"hand_state\":[1,2,3,4,5,6,7,8],\"hand_err\":9},\"joint_status\":{\"joint_current\":[1,1,1,1,1,1],"
        "\"joint_en_flag\":[1,1,1,1,1,1],\"joint_err_code\":[0,0,0,0,0,0],\"joint_position\":[0,0,0,0,0,0],"
        "\"joint_temperature\":[0,0,0,0,0,0],\"joint_voltage\":[0,0,0,0,0,0]},"
        "\"waypoint\":{\"quat\":[1,0,0,0],\"euler\":[0,0,0],\"position\":[0,0,0]},\"err\":" +
        errs +
        ","
        "\"six_force_sensor\":{\"force\":[1,2,3,4,5,6,7,8,9],\"zero_force\":[1,2,3,4,5,6,7,8,9],\"coordinate\":1},"
        "\"one_force_sensor\":{\"force\":[1,2,3,4,5,6,7,8,9],\"zero_force\":[1,2,3,4,5,6,7,8,9],\"coordinate\":1}}";
    // The guard lies behind the record and catches writes past its end. Overruns from one field
    // into another stay inside the record, so those need the checks on single fields.
    struct {
        RobotStatus st;
        unsigned char guard[64];
    } record;
    // A non-zero fill makes stray zeros visible in the guard, and keeps a field that was never
    // written from passing as a parsed 0.
    std::memset(&record, 0xAB, sizeof record);
    // Unlike eight joint positions, too many error codes do not end the parse: the code is 10, yet
    // the sensor blocks after the list are still read, as zero_force and coordinate show below.
    EXPECT_EQ(Parser_Realtime_Arm_Joint_State(text.c_str(), &record.st), 10);  // error codes were dropped
    EXPECT_EQ(record.st.err_len, 24);
    // The first 24 of the 300 codes are kept, so the last slot holds 24.
    EXPECT_EQ(record.st.err[23], 24);
    EXPECT_EQ(record.st.hand_pos[5], 6);
    EXPECT_EQ(record.st.hand_angle[0], 1);  // the next field was not overrun
    EXPECT_EQ(record.st.hand_err, 9);
    EXPECT_FLOAT_EQ(record.st.zero_force[0], 0.001f);
    EXPECT_EQ(record.st.coordinate, 1);
    for (unsigned char b : record.guard) ASSERT_EQ(b, 0xAB);
}

TEST(RealtimeDatagram, ArmStatusWords) {
    const char* words[] = {"idle",
                           "move_L",
                           "move_J",
                           "move_C",
                           "move_S",
                           "move_through_joint",
                           "move_through_pose",
                           "move_through_force_pose",
                           "move_through_current",
                           "stop",
                           "slow_stop",
                           "pause",
                           "current_drag",
                           "sensor_drag",
                           "tech_demonstration"};
    // The position in the list is the expected value, so the order of the words matters: "move_J"
    // stands at index 2 and must give 2.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(get_arm_status_from_string(words[i]), i) << words[i];
    // Matching is exact in case and length. Anything unknown, a null pointer included, gives 0,
    // the same value as "idle", so a caller cannot tell the two apart.
    EXPECT_EQ(get_arm_status_from_string("Move_J"), 0);
    EXPECT_EQ(get_arm_status_from_string("move_J "), 0);
    EXPECT_EQ(get_arm_status_from_string(""), 0);
    EXPECT_EQ(get_arm_status_from_string(nullptr), 0);
}

// A state is current for its sender's window from its arrival, and no longer.
TEST(RealtimeDatagram, FreshnessWindow) {
    // Both values fit 100 ms per push cycle plus 199: 2 * 100 + 199 = 399.
    EXPECT_EQ(nq::freshness_window_ms(2), 399);
    EXPECT_EQ(nq::freshness_window_ms(0), 199);
    // The arrival is dated back instead of slept through. At 400 ms the state is already 1 ms past
    // its window, and any delay before the look only makes it older.
    nq::mark_state_current(nq::monotonic_ms() - 400, nq::freshness_window_ms(2));
    EXPECT_FALSE(nq::state_is_current());
    // Within a window that a busy machine's delay before the look cannot use up.
    nq::mark_state_current(nq::monotonic_ms() - 300, nq::freshness_window_ms(100));
    // Cycle 100 gives a window of 10,199 ms, so about 9.9 s are left here; the next check can then
    // fail to be current only because the state was forgotten.
    EXPECT_TRUE(nq::state_is_current());
    nq::forget_current_state();
    EXPECT_FALSE(nq::state_is_current());
}

}  // namespace
