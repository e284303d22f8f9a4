// Per-joint parsers: array length follows the joint count of the connection
// the reply came on; unknown sockets have none.
#include <gtest/gtest.h>

#include <string>

#include "nq_link.h"
#include "nq_parsers.h"

namespace {

// Socket numbers that SetUp registers with six and seven joints. The parsers receive just the
// number and have to find the joint count through SockInfo.
constexpr int kSixJoints = 1234;
constexpr int kSevenJoints = 1235;
constexpr int kUnknown = 999;
// Differs from every of_1000 in kRows, so an element still equal to it was not written.
constexpr double kGuard = -7;

// Each parser as (sock, line) -> (status, 8 values), outputs starting at kGuard.
using JointParse = int (*)(int, char*, double*);

// Widens the typed outputs to double so that one test can check parsers of different element
// types. The comparison is made in T, where the guard was stored, because an unsigned T would not
// convert back to -7.
template <class T>
void report(const T (&out)[8], double* v) {
    for (int i = 0; i < 8; ++i) v[i] = out[i] == static_cast<T>(kGuard) ? kGuard : static_cast<double>(out[i]);
}

// Adapts a parser to JointParse. F is a template argument, so each instantiation is a plain
// function whose address fits in kRows. Eight elements leave one spare behind a seven-joint reply,
// which makes a write past the joint count visible.
template <class T, int (*F)(int, char*, T*)>
int line_then_out(int sock, char* line, double* v) {
    T out[8];
    // The buffer is refilled on each call, so values seen after a refused line cannot be left over
    // from an earlier success.
    for (T& o : out) o = static_cast<T>(kGuard);
    const int status = F(sock, line, out);
    report(out, v);
    return status;
}
// The same adapter for a parser that takes its output before the line.
template <class T, int (*F)(int, T*, char*)>
int out_then_line(int sock, char* line, double* v) {
    T out[8];
    for (T& o : out) o = static_cast<T>(kGuard);
    const int status = F(sock, out, line);
    report(out, v);
    return status;
}

// One parser with its key and its expected results. bad_length is also the status expected when
// the socket has no joint count.
struct JointRow {
    const char* name;
    JointParse parse;
    const char* key;
    int not_array, bad_length;
    bool at_most;    // "<= joints" instead of "= joints"
    double of_1000;  // stored for an element of 1000
};

// The element 1000 reveals the scaling: speeds and accelerations store 6.0 (times 0.006), most
// other float rows 1.0 (divided by 1000), and the version keeps 1000. The enable state keeps the
// low 8 bits: 1000 - 3 * 256 = 232.
const JointRow kRows[] = {
    {"Parser_Get_Joint_Speed", line_then_out<float, Parser_Get_Joint_Speed>, "joint_speed", 10, 10, false, 6.0},
    {"Parser_Get_Joint_Drive_Max_Speed", line_then_out<float, Parser_Get_Joint_Drive_Max_Speed>, "joint_speed", 10, 10,
     false, 6.0},
    {"Parser_Get_Joint_Acc", line_then_out<float, Parser_Get_Joint_Acc>, "joint_acc", 11, 10, false, 6.0},
    {"Parser_Get_Joint_Drive_Max_Acc", line_then_out<float, Parser_Get_Joint_Drive_Max_Acc>, "joint_acc", 11, 10, false,
     6.0},
    {"Parser_Get_Min_Pos", line_then_out<float, Parser_Get_Min_Pos>, "min_pos", 11, 10, false, 1.0},
    {"Parser_Get_Joint_Drive_Min_Pos", line_then_out<float, Parser_Get_Joint_Drive_Min_Pos>, "min_pos", 11, 10, false,
     1.0},
    {"Parser_Get_Max_Pos", line_then_out<float, Parser_Get_Max_Pos>, "max_pos", 11, 10, false, 1.0},
    {"Parser_Get_Joint_Drive_Max_Pos", line_then_out<float, Parser_Get_Joint_Drive_Max_Pos>, "max_pos", 11, 10, false,
     1.0},
    {"Parser_Get_Joint_EN_State", line_then_out<uint8_t, Parser_Get_Joint_EN_State>, "en_state", 11, 10, false, 232},
    {"Parser_Get_Joint_Software_Version", out_then_line<int, Parser_Get_Joint_Software_Version>, "version", 11, 10,
     false, 1000},
    {"Parser_Joint_Temperature", line_then_out<float, Parser_Joint_Temperature>, "joint_temperature", 11, 11, true,
     1.0},
    {"Parser_Joint_Current", line_then_out<float, Parser_Joint_Current>, "joint_current", 11, 11, true, 1.0},
    {"Parser_Joint_Voltage", line_then_out<float, Parser_Joint_Voltage>, "joint_voltage", 11, 11, true, 1.0},
    {"Parser_Get_Arm_Init_Pose", line_then_out<float, Parser_Get_Arm_Init_Pose>, "init_pose", 11, 11, false, 1.0},
};

// Builds a reply with the given number of elements, each 1000. Two elements give
// {"command":"q","key":[1000,1000]} for a key named "key".
std::string line_with(const char* key, int elements) {
    std::string s = std::string("{\"command\":\"q\",\"") + key + "\":[";
    for (int i = 0; i < elements; ++i) s += (i ? ",1000" : "1000");
    return s + "]}";
}

// SockInfo is a global table shared with the parsers, so the fixture fills its first three entries
// before each test and clears them afterwards. Without the entries even a well-formed array is
// refused.
class PerJointParsers : public ::testing::Test {
protected:
    void SetUp() override {
        SockInfo[0] = Socket_Entry{kSixJoints, 6, 41};
        SockInfo[1] = Socket_Entry{kSevenJoints, 7, 51};
        SockInfo[2] = Socket_Entry{4321, 0, 0};  // registered, arm model not known yet
    }
    void TearDown() override {
        // The bound must match the number of entries SetUp fills, or a registration would leak
        // into later tests in the same process.
        for (int i = 0; i < 3; ++i) SockInfo[i] = Socket_Entry{};
    }
    static int run(const JointRow& r, int sock, const std::string& line, double* v) {
        std::string copy = line;
        return r.parse(sock, copy.data(), v);
    }
};

// Runs each row on both connections with the exact length, one element too many and one too few,
// then with a scalar, a missing key and a cut-off line.
TEST_F(PerJointParsers, LengthRulesOnSixAndSevenJointConnections) {
    for (const JointRow& r : kRows) {
        for (const auto& [sock, joints] : {std::pair{kSixJoints, 6}, std::pair{kSevenJoints, 7}}) {
            SCOPED_TRACE(std::string(r.name) + " on " + std::to_string(joints) + " joints");
            // Needs no initial value, since the adapter writes all eight elements on every call.
            double v[8];
            EXPECT_EQ(run(r, sock, line_with(r.key, joints), v), 0);
            EXPECT_FLOAT_EQ(v[joints - 1], r.of_1000);
            // The element after the last joint stays untouched: v[6] on six joints, v[7] on seven.
            EXPECT_EQ(v[joints], kGuard);
            EXPECT_EQ(run(r, sock, line_with(r.key, joints + 1), v), r.bad_length);
            // An array that is too long is refused as a whole, not cut to the joint count, so even
            // the first element is not stored.
            EXPECT_EQ(v[0], kGuard);
            const int shorter = run(r, sock, line_with(r.key, joints - 1), v);
            // With the "at most" rule on six joints, five elements succeed: v[4] is stored and
            // v[5] keeps the guard. Under the exact rule the same line stores nothing.
            if (r.at_most) {
                EXPECT_EQ(shorter, 0);
                EXPECT_FLOAT_EQ(v[joints - 2], r.of_1000);
                EXPECT_EQ(v[joints - 1], kGuard);
            } else {
                EXPECT_EQ(shorter, r.bad_length);
                EXPECT_EQ(v[0], kGuard);
            }
            EXPECT_EQ(run(r, sock, std::string("{\"") + r.key + "\":5}", v), r.not_array);
            EXPECT_EQ(run(r, sock, "{\"command\":\"q\"}", v), 9);
            EXPECT_EQ(run(r, sock, "{\"", v), 9);
        }
    }
}

TEST_F(PerJointParsers, ConnectionsWithoutAJointCountStoreNothing) {
    for (const JointRow& r : kRows) {
        // Covers a socket that was never registered, one registered with zero joints, and the
        // numbers 0 and -1. Six elements would suit a six-joint connection, so the refusal comes
        // from the socket and not from the line.
        for (int sock : {kUnknown, 4321, 0, -1}) {
            double v[8];
            EXPECT_EQ(run(r, sock, line_with(r.key, 6), v), r.bad_length) << r.name << " sock " << sock;
            EXPECT_EQ(v[0], kGuard);
        }
    }
}

TEST_F(PerJointParsers, JointErrorFlagsAndBrakes) {
    uint16_t flags[7] = {}, brakes[7] = {};
    // 65537 is one more than 16 bits can count, so the stored flag is 65537 - 65536 = 1.
    std::string good = "{\"err_flag\":[1,2,3,4,5,65537],\"brake_state\":[0,0,0,0,0,1]}";
    EXPECT_EQ(Parser_Get_Joint_Err_Flag(kSixJoints, good.data(), flags, brakes), 0);
    EXPECT_EQ(flags[5], 1);
    EXPECT_EQ(brakes[5], 1);
    // The key order decides the status. Five flags without brakes give 10 for the length, not 9
    // for the missing brakes, because the flags are checked first.
    struct {
        const char* line;
        int status;
    } cases[] = {
        {"{\"brake_state\":[0,0,0,0,0,0]}", 9},
        {"{\"err_flag\":1,\"brake_state\":[0,0,0,0,0,0]}", 10},
        {"{\"err_flag\":[1,1,1,1,1]}", 10},
        {"{\"err_flag\":[9,9,9,9,9,9]}", 9},
        {"{\"err_flag\":[9,9,9,9,9,9],\"brake_state\":1}", 11},
        {"{\"err_flag\":[9,9,9,9,9,9],\"brake_state\":[1,1,1,1,1,1,1]}", 10},
    };
    // The outputs are not reset between cases; the checks after the loop depend on what the
    // earlier lines left behind.
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(Parser_Get_Joint_Err_Flag(kSixJoints, line.data(), flags, brakes), c.status) << c.line;
    }
    EXPECT_EQ(flags[0], 9);  // the flags stay stored when the brakes fail
    // The last line carries seven brake values of 1 on a six-joint connection, so none of them is
    // stored.
    EXPECT_EQ(brakes[0], 0);
}

TEST_F(PerJointParsers, CalibrateState) {
    float state[7] = {};
    uint16_t err[7] = {};
    int extra = -1;
    // The seventh state is 257 = 256 + 1, which shows that the higher bits are dropped before the
    // conversion to float.
    std::string good = "{\"joint_state\":[1,2,3,4,5,6,257],\"err\":[0,0,0,0,0,0,9],\"calibrate_state\":3}";
    EXPECT_EQ(Parser_Get_Calibrate_State(kSevenJoints, good.data(), state, err, &extra), 0);
    EXPECT_EQ(state[6], 1.0f);  // low 8 bits
    EXPECT_EQ(err[6], 9);
    EXPECT_EQ(extra, 3);
    // The failures move through the three keys in reading order. A scalar in place of either array
    // gives 9, like a missing key, whereas a scalar "err_flag" in the test above gives 10.
    struct {
        const char* line;
        int status;
    } cases[] = {
        {"{\"joint_state\":1}", 9},
        {"{\"joint_state\":[1,2,3,4,5,6]}", 10},
        {"{\"joint_state\":[1,2,3,4,5,6,7],\"err\":1}", 9},
        {"{\"joint_state\":[1,2,3,4,5,6,7],\"err\":[1]}", 10},
        {"{\"joint_state\":[1,2,3,4,5,6,7],\"err\":[1,1,1,1,1,1,1]}", 9},
        {"{\"joint_state\":[1,2,3,4,5,6,7],\"err\":[1,1,1,1,1,1,1],\"calibrate_state\":true}", 11},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(Parser_Get_Calibrate_State(kSevenJoints, line.data(), state, err, &extra), c.status) << c.line;
    }
    // Still the value from the good line, as none of the failing lines gets as far as storing it.
    EXPECT_EQ(extra, 3);
}

}  // namespace
