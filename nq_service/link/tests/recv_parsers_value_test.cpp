// Value parsers: single values, sets of values and arrays without a joint count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nq_parsers.h"

namespace {

// Representable exactly as float, int and uint8_t, so it survives the cast to the output type and
// back. No expected value in kSingles equals it.
constexpr double kUntouched = 77;

// Every single-value parser seen as (line) -> (status, value), its output
// starting at kUntouched so that "nothing stored" is visible.
using Single = int (*)(char*, double*);

// Gives a parser that takes the line first the common Single shape. The output is set again on
// every call and copied out whatever the status, so a test can see both what was stored and that
// nothing was.
template <class T, int (*F)(char*, T*)>
int line_first(char* line, double* v) {
    T out = static_cast<T>(kUntouched);
    const int status = F(line, &out);
    *v = static_cast<double>(out);
    return status;
}
// The same adapter for parsers that take the output before the line. The argument order varies
// between parsers, so check the declaration when adding a row.
template <class T, int (*F)(T*, char*)>
int out_first(char* line, double* v) {
    T out = static_cast<T>(kUntouched);
    const int status = F(&out, line);
    *v = static_cast<double>(out);
    return status;
}

// One parser with a value it accepts and the status it gives for a text. The value is kept as JSON
// source and pasted into the line, which lets a row use a number or a boolean.
struct SingleRow {
    const char* name;
    Single parse;
    const char* key;
    const char* good;  // JSON value
    double expected;   // stored for `good`
    int wrong_kind;    // status for a string value
};

// The inputs are chosen to show the conversions. 2000.9 gives 2.0 and not 2.0009, so the fraction
// goes before the division by 1000. 258 keeps its low 8 bits, 258 - 256 = 2. Voltages are divided
// by 1000 and cut, not rounded: 12500 gives 12 and 9999 gives 9.
const SingleRow kSingles[] = {
    {"Parser_Get_Arm_Line_Speed", line_first<float, Parser_Get_Arm_Line_Speed>, "arm_line_speed", "1500", 1.5, 11},
    {"Parser_Get_Arm_Line_Acc", line_first<float, Parser_Get_Arm_Line_Acc>, "arm_line_acc", "-250", -0.25, 11},
    {"Parser_Get_Arm_Angular_Speed", line_first<float, Parser_Get_Arm_Angular_Speed>, "arm_angular_speed", "2000.9",
     2.0, 11},
    {"Parser_Get_Arm_Angular_Acc", line_first<float, Parser_Get_Arm_Angular_Acc>, "arm_angular_acc", "500", 0.5, 11},
    {"Parser_Get_Arm_Plan_Num", out_first<int, Parser_Get_Arm_Plan_Num>, "plan_num", "3", 3, 11},
    {"Parser_Get_Arm_Power_State", out_first<int, Parser_Get_Arm_Power_State>, "power_state", "1", 1, 11},
    {"Parser_Get_Voltage", out_first<int, Parser_Get_Voltage>, "voltage_type", "2", 2, 11},
    {"Parser_Get_DO_State", line_first<uint8_t, Parser_Get_DO_State>, "IO_state", "258", 2, 11},
    {"Parser_Get_DI_State", line_first<uint8_t, Parser_Get_DI_State>, "IO_state", "5", 5, 11},
    {"Parser_Get_Tool_Voltage", line_first<uint8_t, Parser_Get_Tool_Voltage>, "voltage_type", "3", 3, 11},
    {"Parser_Get_AO_State", line_first<uint8_t, Parser_Get_AO_State>, "voltage", "12500", 12, 11},
    {"Parser_Get_AI_State", line_first<uint8_t, Parser_Get_AI_State>, "voltage", "9999", 9, 11},
    {"Parser_Get_Collision_Stage", out_first<int, Parser_Get_Collision_Stage>, "collision_stage", "3", 3, 8},
    {"Parser_Get_Drag_Teach_Sensitivity", out_first<int, Parser_Get_Drag_Teach_Sensitivity>, "grade", "50", 50, 8},
    {"Parser_Get_Tool_Software_Version", out_first<int, Parser_Get_Tool_Software_Version>, "version", "7", 7, 8},
    {"Parser_Expand_Get_Version", line_first<int, Parser_Expand_Get_Version>, "expand_version", "2", 2, 8},
    {"Parser_Get_Teach_Frame", line_first<int, Parser_Get_Teach_Frame>, "frame_type", "1", 1, 8},
    {"Parser_Get_id", line_first<int, Parser_Get_id>, "id", "4", 4, 11},
    {"Parser_Program_Run_Finish", line_first<int, Parser_Program_Run_Finish>, "finish_id", "9", 9, 11},
    {"Parser_Get_Self_Collision_Enable", line_first<int, Parser_Get_Self_Collision_Enable>, "enable_state", "true", 1,
     11},
};

// Passes a private, writable copy, because the parsers take a non-const char*.
int run(Single parse, const std::string& line, double* v) {
    std::string copy = line;
    return parse(copy.data(), v);
}

TEST(ValueParsers, SingleValues) {
    for (const SingleRow& r : kSingles) {
        const std::string key = std::string("{\"command\":\"q\",\"") + r.key + "\":";
        double v = 0;
        EXPECT_EQ(run(r.parse, key + r.good + "}", &v), 0) << r.name;
        EXPECT_FLOAT_EQ(v, r.expected) << r.name;
        // The text holds digits, so this also shows that a quoted number is refused and not
        // converted.
        EXPECT_EQ(run(r.parse, key + "\"3\"}", &v), r.wrong_kind) << r.name;
        // The adapter starts each call afresh, so this cannot be a value left from the good line.
        EXPECT_EQ(v, kUntouched) << r.name;
        EXPECT_EQ(run(r.parse, "{\"command\":\"q\"}", &v), 9) << r.name;
        EXPECT_EQ(v, kUntouched) << r.name;
        EXPECT_EQ(run(r.parse, "{\"command\"", &v), 9) << r.name;
    }
    // Booleans are the one kind a number test refuses and the enable test wants.
    double v = 0;
    EXPECT_EQ(run(line_first<int, Parser_Get_Self_Collision_Enable>, "{\"enable_state\":false}", &v), 0);
    // Proves that false is stored as 0: had nothing been stored, the adapter would have returned
    // 77.
    EXPECT_EQ(v, 0);
    EXPECT_EQ(run(line_first<int, Parser_Get_Self_Collision_Enable>, "{\"enable_state\":1}", &v), 11);
}

// The refusal flag is looked at before the data. A false "read_state" gives 1, and data that is
// absent or of the wrong kind gives 8.
TEST(ValueParsers, ReadCoilsRefusalAndMissingData) {
    const Single coils = line_first<int, Parser_Get_read_coils>;
    double v = 0;
    EXPECT_EQ(run(coils, "{\"read_state\":true,\"data\":5}", &v), 0);
    EXPECT_EQ(v, 5);
    // Valid data does not rescue a refused read: the status is 1 and the 5 is not stored.
    EXPECT_EQ(run(coils, "{\"read_state\":false,\"data\":5}", &v), 1);
    EXPECT_EQ(v, kUntouched);
    EXPECT_EQ(run(coils, "{\"read_state\":true}", &v), 8);
    // "read_state" is absent here and the parser goes on to the data, where an array counts the
    // same as no data.
    EXPECT_EQ(run(coils, "{\"data\":[5]}", &v), 8);
    EXPECT_EQ(run(coils, "", &v), 9);
}

TEST(ValueParsers, SetsOfValuesStopAtTheFirstBadKey) {
    // The second value is a text, so the call ends there with 11. The battery value is already
    // stored, while the current is not, although it is valid. After a failure the outputs can
    // therefore be a mix of new and old values.
    std::string car = "{\"battery_volume\":80,\"voltage\":\"x\",\"current\":3}";
    int battery = 0, voltage = -1, current = -1, err = -1, state = -1, station = -1;
    EXPECT_EQ(Parser_Get_Car_State(&battery, &voltage, &current, &err, &state, &station, car.data()), 11);
    EXPECT_EQ(battery, 80);
    EXPECT_EQ(voltage, -1);
    EXPECT_EQ(current, -1);

    // The three measurements are divided by 1000, so 24000 becomes 24.0. The error flag is not
    // scaled but cut to 16 bits: 65537 - 65536 = 1.
    std::string ctrl = "{\"voltage\":24000,\"current\":1500,\"temperature\":40000,\"err_flag\":65537}";
    float cv = 0, cc = 0, ct = 0;
    int16_t cerr = 0;
    EXPECT_EQ(Parser_Controller_State(ctrl.data(), &cv, &cc, &ct, &cerr), 0);
    EXPECT_FLOAT_EQ(cv, 24.0f);
    EXPECT_FLOAT_EQ(cc, 1.5f);
    EXPECT_FLOAT_EQ(ct, 40.0f);
    EXPECT_EQ(cerr, 1);

    // Reading order differs from the argument order.
    std::string expand = "{\"pos\":10,\"current\":20,\"err_flag\":30,\"mode\":\"x\"}";
    int pos = 0, eflag = 0, ecur = 0, mode = -1;
    // The bad mode comes last, so the other three outputs are filled despite the 11.
    EXPECT_EQ(Parser_Expand_Get_State(expand.data(), &pos, &eflag, &ecur, &mode), 11);
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(ecur, 20);
    EXPECT_EQ(eflag, 30);
    EXPECT_EQ(mode, -1);

    std::string lift = "{\"height\":100,\"current\":2,\"err_flag\":0}";
    // lf starts at 5 because the reply carries 0; starting at 0 would not show whether the flag
    // was stored.
    int h = 0, lc = 0, lf = 5, lm = -1;
    // "mode" is missing, which gives 9 where a value of the wrong kind gives 11. The values before
    // it stay stored.
    EXPECT_EQ(Parser_Get_Lift_Speed(&h, &lc, &lf, &lm, lift.data()), 9);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(lf, 0);
    EXPECT_EQ(lm, -1);

    std::string drag = "{\"force\":1500,\"torque\":250}";
    float force = 0, torque = 0;
    EXPECT_EQ(Parser_Get_Force_Drag_Threshold(drag.data(), &force, &torque), 0);
    EXPECT_FLOAT_EQ(force, 1.5f);
    EXPECT_FLOAT_EQ(torque, 0.25f);
}

// The two parsers share their rules and differ in the mode key they read.
TEST(ValueParsers, Rs485TimeoutIsOptional) {
    int mode = -1, baud = -1, timeout = -1;
    std::string without = "{\"controller_RS485_mode\":1,\"baudrate\":115200}";
    EXPECT_EQ(Parser_Get_Controller_RS485_Mode(without.data(), &mode, &baud, &timeout), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(baud, 115200);
    // An absent timeout is no error and leaves the output alone, so a caller has to set its own
    // default before the call.
    EXPECT_EQ(timeout, -1);
    std::string with = "{\"tool_RS485_mode\":2,\"baudrate\":9600,\"modbus_timeout\":30}";
    EXPECT_EQ(Parser_Get_Tool_RS485_Mode(with.data(), &mode, &baud, &timeout), 0);
    EXPECT_EQ(timeout, 30);
    // Optional covers absence alone. A timeout that is present but a text fails with 11.
    std::string bad = "{\"tool_RS485_mode\":2,\"baudrate\":9600,\"modbus_timeout\":\"30\"}";
    EXPECT_EQ(Parser_Get_Tool_RS485_Mode(bad.data(), &mode, &baud, &timeout), 11);
    // The tool's mode key means nothing to the controller's parser, which reports its own key as
    // missing.
    std::string wrong_key = "{\"tool_RS485_mode\":2,\"baudrate\":9600}";
    EXPECT_EQ(Parser_Get_Controller_RS485_Mode(wrong_key.data(), &mode, &baud, &timeout), 9);
}

TEST(ValueParsers, FzRefusalAndDoubleScaling) {
    float fz = -1, zero = -1, work = -1, tool = -1;
    // A false "set_state" ends the call with 9 before the force is read, so the status alone does
    // not tell a refusal from a missing key.
    std::string refused = "{\"set_state\":false,\"Fz\":1000}";
    EXPECT_EQ(Parser_Get_Fz(refused.data(), &fz, &zero, &work, &tool), 9);
    EXPECT_EQ(fz, -1);
    // The fraction is kept here: 1500.5 / 1000 = 1.5005. This differs from the arm line and
    // angular values, where it is cut off first.
    std::string good = "{\"Fz\":1500.5,\"zero_Fz\":-250,\"work_zero_Fz\":\"x\",\"tool_zero_Fz\":0}";
    EXPECT_EQ(Parser_Get_Fz(good.data(), &fz, &zero, &work, &tool), 0);
    EXPECT_FLOAT_EQ(fz, 1.5005f);
    EXPECT_FLOAT_EQ(zero, -0.25f);
    EXPECT_EQ(work, 0.0f);  // no kind test: a text counts as 0
    // The last of the four keys is absent. Absence is still an error, even though a text in the
    // same place would pass as 0.
    std::string missing = "{\"Fz\":1,\"zero_Fz\":1,\"work_zero_Fz\":1}";
    EXPECT_EQ(Parser_Get_Fz(missing.data(), &fz, &zero, &work, &tool), 9);
}

TEST(ValueParsers, PositionalArraysRefuseShortArrays) {
    float d[5] = {-1, -1, -1, -1, -1};
    // Three elements for five outputs: the length is checked before anything is stored, so d[0]
    // keeps its -1.
    std::string short_dh = "{\"data\":[10,20,30]}";
    EXPECT_EQ(Parser_Get_DH_Data(short_dh.data(), &d[0], &d[1], &d[2], &d[3], &d[4]), 10);
    EXPECT_EQ(d[0], -1);
    // A sixth element is ignored, so five is a minimum and not an exact length. The values are
    // divided by 10: 25 gives 2.5 and 55 gives 5.5.
    std::string dh = "{\"data\":[10,25,30,40,55,66]}";
    EXPECT_EQ(Parser_Get_DH_Data(dh.data(), &d[0], &d[1], &d[2], &d[3], &d[4]), 0);
    EXPECT_FLOAT_EQ(d[1], 2.5f);
    EXPECT_FLOAT_EQ(d[4], 5.5f);
    std::string not_array = "{\"data\":5}";
    EXPECT_EQ(Parser_Get_DH_Data(not_array.data(), &d[0], &d[1], &d[2], &d[3], &d[4]), 11);

    float x = -1, y = -1, z = -1;
    std::string short_pose = "{\"pose\":[1.5,2]}";
    EXPECT_EQ(Parser_Get_Install_Pose(short_pose.data(), &x, &y, &z), 10);
    EXPECT_EQ(x, -1);
    // The pose is stored as sent, without scaling, and keeps its fractions.
    std::string pose = "{\"pose\":[1.5,-90,0.25]}";
    EXPECT_EQ(Parser_Get_Install_Pose(pose.data(), &x, &y, &z), 0);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -90.0f);
    EXPECT_FLOAT_EQ(z, 0.25f);
}

TEST(ValueParsers, RuntimeAndOdometryAcceptAStateText) {
    int day = -1, hour = -1, min = -1, sec = -1;
    char state[8] = "keep";
    // A text state alone makes the call succeed without touching the numbers or the state buffer.
    // Status 0 therefore does not prove that the outputs were filled.
    std::string text = "{\"sys_state\":\"x\"}";
    EXPECT_EQ(Parser_Get_System_Runtime(state, &day, &hour, &min, &sec, text.data()), 0);
    EXPECT_EQ(day, -1);
    EXPECT_STREQ(state, "keep");
    std::string odd = "{\"sys_state\":1}";
    EXPECT_EQ(Parser_Get_System_Runtime(state, &day, &hour, &min, &sec, odd.data()), 11);
    std::string values = "{\"day\":1,\"hour\":2,\"min\":3,\"sec\":4}";
    EXPECT_EQ(Parser_Get_System_Runtime(state, &day, &hour, &min, &sec, values.data()), 0);
    EXPECT_EQ(sec, 4);
    // The day is stored before the text in "hour" ends the call with 11.
    std::string partial = "{\"day\":5,\"hour\":\"2\"}";
    EXPECT_EQ(Parser_Get_System_Runtime(state, &day, &hour, &min, &sec, partial.data()), 11);
    EXPECT_EQ(day, 5);
    EXPECT_EQ(hour, 2);

    // One element more than the parser may write, so that the last one works as a guard.
    float odom[8];
    std::fill(std::begin(odom), std::end(odom), -1.0f);
    // Nine elements are accepted and cut to seven, unlike the per-joint parsers, which refuse an
    // array that is too long.
    std::string many = "{\"odom\":[1,2,3,4,5,6,7,8,9]}";
    EXPECT_EQ(Parser_Get_Joint_Odom(state, odom, many.data()), 0);
    EXPECT_EQ(odom[6], 7.0f);
    EXPECT_EQ(odom[7], -1.0f);  // capacity 7
    std::string none = "{\"other\":1}";
    EXPECT_EQ(Parser_Get_Joint_Odom(state, odom, none.data()), 9);
    std::string scalar = "{\"odom\":1}";
    EXPECT_EQ(Parser_Get_Joint_Odom(state, odom, scalar.data()), 11);
}

// Output arrays with a guard element after their capacity.
template <class T, std::size_t N>
struct Guarded {
    // N is the room the parser is meant to use; the element after it exists so that a write past
    // the end lands in the array and can be detected.
    T v[N + 1];
    Guarded() { std::fill(std::begin(v), std::end(v), static_cast<T>(-7)); }
    // Meaningful only if the reply holds more than N elements, which is why the lines below are
    // longer than the outputs.
    bool guard_intact() const { return v[N] == static_cast<T>(-7); }
};

TEST(ValueParsers, ArraysStopAtTheirCapacity) {
    Guarded<int, 4> di;
    Guarded<float, 4> ai;
    // Eight digital and seven analog values for outputs of four each: the surplus is dropped
    // without an error. Analog values are divided by 1000, so 2500 becomes 2.5.
    std::string io = "{\"DI\":[1,0,1,1,1,1,1,1],\"AI\":[1000,2500,0,0,9,9,9]}";
    EXPECT_EQ(Parser_IO_Input(io.data(), di.v, ai.v), 0);
    EXPECT_TRUE(di.guard_intact());
    EXPECT_TRUE(ai.guard_intact());
    EXPECT_FLOAT_EQ(ai.v[1], 2.5f);

    Guarded<int, 4> dout;
    Guarded<float, 4> aout;
    // Two digital values and no "AO" still succeed. Elements the reply does not carry keep their
    // old contents, so a caller cannot tell from the status how many were written.
    std::string no_analog = "{\"DO\":[1,1]}";
    EXPECT_EQ(Parser_IO_Output(no_analog.data(), dout.v, aout.v), 0);
    EXPECT_EQ(dout.v[1], 1);
    EXPECT_EQ(dout.v[2], -7);
    EXPECT_EQ(aout.v[0], -7.0f);
    // The analog array may be absent, but a scalar in its place is an error.
    std::string bad_analog = "{\"DO\":[1],\"AO\":1}";
    EXPECT_EQ(Parser_IO_Output(bad_analog.data(), dout.v, aout.v), 11);

    Guarded<float, 2> modes, states;
    // Three and four elements for outputs of two, with both guards expected to survive.
    std::string tool = "{\"IO_Mode\":[1,0,1],\"IO_State\":[0,1,1,1]}";
    EXPECT_EQ(Parser_Get_Tool_IO_State(modes.v, states.v, tool.data()), 0);
    EXPECT_TRUE(modes.guard_intact());
    EXPECT_TRUE(states.guard_intact());

    Guarded<float, 7> joints;
    // Nine joints for seven places. The last one stored is 7000 / 1000 = 7.0.
    std::string deg = "{\"joint\":[1000,2000,3000,4000,5000,6000,7000,8000,9000]}";
    EXPECT_EQ(Paser_Get_Joint_Degree(deg.data(), joints.v), 0);
    EXPECT_FLOAT_EQ(joints.v[6], 7.0f);
    EXPECT_TRUE(joints.guard_intact());

    Guarded<int, 15> coils;
    int count = -1;
    // Twenty elements exceed both outputs below, which have room for 15 coils and 16 registers.
    std::string many = "{\"data\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}";
    // The count tells how many the reply carried; only the output's room is written.
    EXPECT_EQ(Parser_Get_Read_Multiple_Coils(many.data(), coils.v, &count), 0);
    // The count can be larger than the number of stored elements, here 20 against 15, so a caller
    // must limit it to the size of its array before looping over it.
    EXPECT_EQ(count, 20);
    EXPECT_TRUE(coils.guard_intact());

    Guarded<int, 16> regs;
    // The same line as for the coils, but with the output and the count ahead of it in the
    // argument list.
    EXPECT_EQ(Parser_Read_Multiple_Holding_Registers(regs.v, &count, many.data()), 0);
    EXPECT_EQ(count, 20);
    EXPECT_TRUE(regs.guard_intact());
}

TEST(ValueParsers, ForceDataMissingKeys) {
    // One array per key, in the order the parser takes them, each with a guard behind its six
    // elements.
    Guarded<float, 6> f[4];
    std::string all =
        "{\"force_data\":[1000,2000,3000,4000,5000,6000,7000],\"zero_force_data\":[1],"
        "\"work_zero_force_data\":[],\"tool_zero_force_data\":[1500.5]}";
    // Array lengths are free: seven elements are cut to six, and one or none is accepted. The
    // division by 1000 keeps the fraction, so 1500.5 becomes 1.5005.
    EXPECT_EQ(Parser_Get_Force_Data(all.data(), f[0].v, f[1].v, f[2].v, f[3].v), 0);
    EXPECT_FLOAT_EQ(f[0].v[5], 6.0f);
    EXPECT_TRUE(f[0].guard_intact());
    EXPECT_FLOAT_EQ(f[3].v[0], 1.5005f);
    std::string first_missing = "{\"zero_force_data\":[1]}";
    EXPECT_EQ(Parser_Get_Force_Data(first_missing.data(), f[0].v, f[1].v, f[2].v, f[3].v), 9);
    // The first key missing gives 9, but a later one missing gives 11, the same as a value that is
    // not an array. Status 11 thus covers two different situations here.
    std::string later_missing = "{\"force_data\":[1],\"zero_force_data\":[1]}";
    EXPECT_EQ(Parser_Get_Force_Data(later_missing.data(), f[0].v, f[1].v, f[2].v, f[3].v), 11);
    std::string not_array = "{\"force_data\":1}";
    EXPECT_EQ(Parser_Get_Force_Data(not_array.data(), f[0].v, f[1].v, f[2].v, f[3].v), 11);
}

TEST(ValueParsers, MultipleReads) {
    int values[16] = {};
    int count = -1;
    // A refused read returns 1 before the data is looked at, so the count keeps its starting value
    // in both parsers.
    std::string refused = "{\"read_state\":false,\"data\":[1]}";
    EXPECT_EQ(Parser_Get_Read_Multiple_Coils(refused.data(), values, &count), 1);
    EXPECT_EQ(Parser_Read_Multiple_Holding_Registers(values, &count, refused.data()), 1);
    EXPECT_EQ(count, -1);
    std::string mixed = "{\"data\":[5,\"x\",7]}";
    // A marker for the slot that lines up with the text in the reply.
    values[1] = 42;
    EXPECT_EQ(Parser_Get_Read_Multiple_Coils(mixed.data(), values, &count), 0);
    // The text is counted and keeps its place: 7 lands at index 2, not 1, and slot 1 holds
    // whatever the caller had there. The status is still 0.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 42);
    EXPECT_EQ(values[2], 7);
    std::string scalar = "{\"data\":5}";
    EXPECT_EQ(Parser_Get_Read_Multiple_Coils(scalar.data(), values, &count), 8);
    // A register read whose "data" is not an array is malformed.
    EXPECT_EQ(Parser_Read_Multiple_Holding_Registers(values, &count, scalar.data()), 11);
    // Missing data gives 8 and not the 9 used for missing keys in most other parsers.
    std::string none = "{}";
    EXPECT_EQ(Parser_Read_Multiple_Holding_Registers(values, &count, none.data()), 8);
}

TEST(ValueParsers, IoStateWithRealtimeSpeed) {
    // spare starts at a value that does not occur in the replies, so the first case can show that
    // the fourth output is not written.
    uint8_t state = 0, mode = 0, speed = 0, spare = 99;
    // An "IO_Mode" of 14 sends the parser into the nested "realtime_speed" object, whose mode
    // replaces the outer one. The result is therefore 2 and not 14.
    std::string realtime = "{\"IO_state\":1,\"IO_Mode\":14,\"realtime_speed\":{\"speed\":30,\"mode\":2}}";
    EXPECT_EQ(Parser_Get_IO_State(realtime.data(), &state, &mode, &speed, &spare), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(speed, 30);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(spare, 99);
    // With another mode the nested object is not needed, and the outer value is the result.
    std::string plain = "{\"IO_state\":3,\"IO_Mode\":5}";
    EXPECT_EQ(Parser_Get_IO_State(plain.data(), &state, &mode, &speed, &spare), 0);
    EXPECT_EQ(mode, 5);
    // A text mode passes with status 0 and leaves the output at the 5 from the line above, whereas
    // the missing mode below is an error.
    std::string text_mode = "{\"IO_state\":3,\"IO_Mode\":\"x\"}";
    EXPECT_EQ(Parser_Get_IO_State(text_mode.data(), &state, &mode, &speed, &spare), 0);
    EXPECT_EQ(mode, 5);
    std::string no_mode = "{\"IO_state\":3}";
    EXPECT_EQ(Parser_Get_IO_State(no_mode.data(), &state, &mode, &speed, &spare), 9);
    // Mode 14 makes the nested object compulsory; without it the call gives 9.
    std::string no_speed = "{\"IO_state\":3,\"IO_Mode\":14}";
    EXPECT_EQ(Parser_Get_IO_State(no_speed.data(), &state, &mode, &speed, &spare), 9);
    std::string bad_speed = "{\"IO_state\":3,\"IO_Mode\":14,\"realtime_speed\":{\"speed\":\"1\",\"mode\":2}}";
    EXPECT_EQ(Parser_Get_IO_State(bad_speed.data(), &state, &mode, &speed, &spare), 11);
    // The outer mode is stored before the nested object is read. The bad speed ends the call, so
    // the nested 2 never replaces the 14.
    EXPECT_EQ(mode, 14);
    // The state is checked strictly, unlike the mode: a text gives 11 even if it holds a digit.
    std::string bad_state = "{\"IO_state\":\"3\"}";
    EXPECT_EQ(Parser_Get_IO_State(bad_state.data(), &state, &mode, &speed, &spare), 11);
}

}  // namespace
