// Value reply parsers: single settings, small sets of numbers and arrays whose
// length does not depend on the arm.
#include <cjson/cJSON.h>

#include <initializer_list>

#include "link/parser_rules.h"
#include "nq_parsers.h"

using nq::Field;
using nq::Kind;
using nq::kParseBadKind;
using nq::kParseMissing;
using nq::kParseOk;
using nq::kParseWrongType;
using nq::read_array;
using nq::read_fields;
using nq::read_into;
using nq::Status;
using nq::with_reply;

namespace {

// The first three are lengths handed to read_array, so callers must supply buffers of at least
// that size. The two multiple-read values are caps on what is stored; a longer reply is still
// accepted.
constexpr int kDigitalIo = 4;
constexpr int kToolIo = 2;
constexpr int kForceValues = 6;
constexpr int kMultipleCoils = 15;
constexpr int kMultipleRegisters = 16;

// Keeps the low 8 bits: 300 becomes 44.
uint8_t low8(const cJSON* item) { return static_cast<uint8_t>(nq::int_value(item)); }
// Analog levels arrive in thousandths; whole units, truncated toward zero.
uint8_t analog_level(const cJSON* item) { return static_cast<uint8_t>(nq::int_value(item) / 1000); }
// Changes the type without scaling, unlike as_milli: 25 becomes 25.0.
float as_float(const cJSON* item) { return static_cast<float>(nq::int_value(item)); }

// One key of the given kind into one output.
template <class T, class Convert>
Status parse_single(const char* line, const char* key, Kind kind, Status wrong_kind, T* out, Convert convert) {
    // wrong_kind is the status for a key that is present with another kind. No status for a
    // missing key is passed, so that one is read_into's default.
    return with_reply(line, [&](const cJSON* root) { return read_into(root, key, out, convert, kind, wrong_kind); });
}

// The controller answers a runtime or odometry query either with a state text
// or with the values; a state text is success with nothing stored.
Status sys_state_reply(const cJSON* root, bool* answered) {
    const cJSON* state = nq::member(root, "sys_state");
    *answered = state != nullptr;
    // Without a state text the result is also success, so callers must test answered, not the
    // status, to know whether to go on to the values.
    if (!state) return kParseOk;
    // A "sys_state" that is not a string still counts as answered, so the caller returns the 11
    // without looking for values.
    return cJSON_IsString(state) ? kParseOk : kParseWrongType;
}

// Modbus multiple reads: numbers stored at their own positions, at most
// capacity of them; the count is the number of items the reply carried, so a
// reader sees when there were more than it holds. A "data" that is there but
// not an array gives not_array.
Status multiple_read(const char* line, int* values, int* count, int capacity, Status not_array) {
    return with_reply(line, [&](const cJSON* root) {
        // Only an explicit false is a refusal; a reply without "read_state" goes on to its data.
        if (cJSON_IsFalse(nq::member(root, "read_state"))) return nq::kParseRefused;
        const cJSON* data = nq::member(root, "data");
        // A missing "data" gives kParseBadKind for coils and registers alike; not_array applies
        // only when the key is there.
        if (!data) return nq::kParseBadKind;
        if (!cJSON_IsArray(data)) return not_array;
        // n limits the writes while count reports the full size. With capacity 15 and 20 items,
        // values[0] to values[14] can be filled and count is 20, so a reader must not loop to
        // count without its own limit.
        const int n = nq::stored_count(data, capacity);
        if (count) *count = nq::array_size(data);
        int i = 0;
        // The index advances on non-numbers too, leaving their slots unchanged: [5, "x", 7] writes
        // values[0] and values[2].
        for (const cJSON* e = data->child; e && i < n; e = e->next, ++i)
            if (values && cJSON_IsNumber(e)) values[i] = nq::int_value(e);
        return kParseOk;
    });
}

// Digital values with optional analog values in thousandths.
Status io_lists(const char* line, const char* digital_key, int* digital, const char* analog_key, float* analog) {
    return with_reply(line, [&](const cJSON* root) {
        // The digital array is required and is stored before the analog one is looked at, so it
        // stays filled if the analog array fails.
        if (Status status = read_array(root, digital_key, digital, kDigitalIo, nq::as_int)) return status;
        // Without the analog key the reply still succeeds and analog keeps its old content.
        if (!nq::member(root, analog_key)) return kParseOk;
        return read_array(root, analog_key, analog, kDigitalIo, nq::as_milli);
    });
}

// Shared by the controller and tool replies, which differ in the key that carries the mode.
Status rs485_mode(const char* line, const char* mode_key, int* mode, int* baudrate, int* modbus_timeout) {
    return with_reply(line, [&](const cJSON* root) {
        if (Status status = read_fields<int>(root, {{mode_key, mode}, {"baudrate", baudrate}}, nq::as_int))
            return status;
        // The timeout is optional: when absent, *modbus_timeout is left as the caller set it. When
        // present it must convert, or the whole call fails although mode and baudrate are already
        // stored.
        if (!nq::member(root, "modbus_timeout")) return kParseOk;
        return read_into(root, "modbus_timeout", modbus_timeout, nq::as_int);
    });
}

}  // namespace

// The four arm limits arrive in thousandths: 250 is stored as 0.25.
int Parser_Get_Arm_Line_Speed(char* line, float* out) {
    return parse_single(line, "arm_line_speed", Kind::Number, kParseWrongType, out, nq::as_milli);
}
int Parser_Get_Arm_Line_Acc(char* line, float* out) {
    return parse_single(line, "arm_line_acc", Kind::Number, kParseWrongType, out, nq::as_milli);
}
int Parser_Get_Arm_Angular_Speed(char* line, float* out) {
    return parse_single(line, "arm_angular_speed", Kind::Number, kParseWrongType, out, nq::as_milli);
}
int Parser_Get_Arm_Angular_Acc(char* line, float* out) {
    return parse_single(line, "arm_angular_acc", Kind::Number, kParseWrongType, out, nq::as_milli);
}
// Here out comes before line, while the arm limit parsers above take line first. Several parsers
// in this group differ in this way, so check the order at each call.
int Parser_Get_Arm_Plan_Num(int* out, char* line) {
    return parse_single(line, "plan_num", Kind::Number, kParseWrongType, out, nq::as_int);
}
int Parser_Get_Arm_Power_State(int* out, char* line) {
    return parse_single(line, "power_state", Kind::Number, kParseWrongType, out, nq::as_int);
}
int Parser_Get_Voltage(int* out, char* line) {
    return parse_single(line, "voltage_type", Kind::Number, kParseWrongType, out, nq::as_int);
}
// Digital outputs and inputs both answer under "IO_state", so the reply does not show which was
// asked for; the caller must pick the parser by the command it sent.
int Parser_Get_DO_State(char* line, uint8_t* out) {
    return parse_single(line, "IO_state", Kind::Number, kParseWrongType, out, low8);
}
int Parser_Get_DI_State(char* line, uint8_t* out) {
    return parse_single(line, "IO_state", Kind::Number, kParseWrongType, out, low8);
}
// Same key as Parser_Get_Voltage, but narrowed to 8 bits for a uint8_t output.
int Parser_Get_Tool_Voltage(char* line, uint8_t* out) {
    return parse_single(line, "voltage_type", Kind::Number, kParseWrongType, out, low8);
}
// The fraction is lost in the division: 3300 gives 3 and 999 gives 0.
int Parser_Get_AO_State(char* line, uint8_t* out) {
    return parse_single(line, "voltage", Kind::Number, kParseWrongType, out, analog_level);
}
int Parser_Get_AI_State(char* line, uint8_t* out) {
    return parse_single(line, "voltage", Kind::Number, kParseWrongType, out, analog_level);
}
// From this parser to Parser_Get_Teach_Frame a value of the wrong kind gives kParseBadKind instead
// of the 11 used by the parsers above. Callers that compare codes depend on this split.
int Parser_Get_Collision_Stage(int* out, char* line) {
    return parse_single(line, "collision_stage", Kind::Number, kParseBadKind, out, nq::as_int);
}
int Parser_Get_Drag_Teach_Sensitivity(int* out, char* line) {
    return parse_single(line, "grade", Kind::Number, kParseBadKind, out, nq::as_int);
}
int Parser_Get_Tool_Software_Version(int* out, char* line) {
    return parse_single(line, "version", Kind::Number, kParseBadKind, out, nq::as_int);
}
int Parser_Expand_Get_Version(char* line, int* out) {
    return parse_single(line, "expand_version", Kind::Number, kParseBadKind, out, nq::as_int);
}
int Parser_Get_Teach_Frame(char* line, int* out) {
    return parse_single(line, "frame_type", Kind::Number, kParseBadKind, out, nq::as_int);
}
// Back to 11 for a value of the wrong kind.
int Parser_Get_id(char* line, int* out) {
    return parse_single(line, "id", Kind::Number, kParseWrongType, out, nq::as_int);
}
int Parser_Program_Run_Finish(char* line, int* out) {
    return parse_single(line, "finish_id", Kind::Number, kParseWrongType, out, nq::as_int);
}
// The one single-value parser here that asks for a boolean; a number under "enable_state" is a
// wrong kind and gives 11.
int Parser_Get_Self_Collision_Enable(char* line, int* out) {
    return parse_single(line, "enable_state", Kind::Boolean, kParseWrongType, out, nq::as_int);
}

int Parser_Get_read_coils(char* line, int* out) {
    return with_reply(line, [&](const cJSON* root) {
        if (cJSON_IsFalse(nq::member(root, "read_state"))) return nq::kParseRefused;
        // A missing "data" and one of the wrong kind share one status, kParseBadKind, in line with
        // Parser_Get_Read_Multiple_Coils.
        return read_into(root, "data", out, nq::as_int, Kind::Number, nq::kParseBadKind, nq::kParseBadKind);
    });
}

int Parser_Controller_State(char* line, float* voltage, float* current, float* temperature, int16_t* err_flag) {
    return with_reply(line, [&](const cJSON* root) {
        // The three measurements are scaled from thousandths; err_flag is a plain integer and is
        // read separately, after them, so it can fail with the measurements already stored.
        if (Status status = read_fields<float>(
                root, {{"voltage", voltage}, {"current", current}, {"temperature", temperature}}, nq::as_milli))
            return status;
        return read_into(root, "err_flag", err_flag, nq::as_int);
    });
}

// Both thresholds arrive in thousandths: 1500 is stored as 1.5.
int Parser_Get_Force_Drag_Threshold(char* line, float* force, float* torque) {
    return with_reply(line, [&](const cJSON* root) {
        return read_fields<float>(root, {{"force", force}, {"torque", torque}}, nq::as_milli);
    });
}

int Parser_Get_Lift_Speed(int* height, int* current, int* err_flag, int* mode, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        // Each key is paired with its pointer. All four outputs are int*, so a swapped pair would
        // compile without complaint.
        return read_fields<int>(
            root, {{"height", height}, {"current", current}, {"err_flag", err_flag}, {"mode", mode}}, nq::as_int);
    });
}

// The signature has err_flag before current, the table the other way round. The pairing goes by
// key, so this does not mix the values.
int Parser_Expand_Get_State(char* line, int* pos, int* err_flag, int* current, int* mode) {
    return with_reply(line, [&](const cJSON* root) {
        return read_fields<int>(root, {{"pos", pos}, {"current", current}, {"err_flag", err_flag}, {"mode", mode}},
                                nq::as_int);
    });
}

int Parser_Get_Car_State(int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                         int* station_num, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        // All six values are stored unscaled as integers.
        return read_fields<int>(root,
                                {{"battery_volume", battery_volume},
                                 {"voltage", voltage},
                                 {"current", current},
                                 {"car_err", car_err},
                                 {"car_state", car_state},
                                 {"station_num", station_num}},
                                nq::as_int);
    });
}

int Parser_Get_Controller_RS485_Mode(char* line, int* mode, int* baudrate, int* modbus_timeout) {
    return rs485_mode(line, "controller_RS485_mode", mode, baudrate, modbus_timeout);
}
int Parser_Get_Tool_RS485_Mode(char* line, int* mode, int* baudrate, int* modbus_timeout) {
    return rs485_mode(line, "tool_RS485_mode", mode, baudrate, modbus_timeout);
}

int Parser_Get_Fz(char* line, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz) {
    return with_reply(line, [&](const cJSON* root) {
        // A false "set_state" is reported as kParseMissing, not as kParseRefused as in the read
        // replies.
        if (cJSON_IsFalse(nq::member(root, "set_state"))) return kParseMissing;
        // The loop stops at the first key that fails, keeping the outputs before it. Kind::Any
        // leaves the kind of value unchecked, and each number is divided by 1000, so 2500 becomes
        // 2.5.
        for (const Field<float>& f :
             {Field<float>{"Fz", Fz}, Field<float>{"zero_Fz", zero_Fz}, Field<float>{"work_zero_Fz", work_zero_Fz},
              Field<float>{"tool_zero_Fz", tool_zero_Fz}})
            if (Status status = read_into(
                    root, f.key, f.out, [](const cJSON* v) { return nq::double_div(v, 1000.0); }, Kind::Any))
                return status;
        return kParseOk;
    });
}

// Fixed positions of an array member; a shorter array gives 10 and stores nothing.
template <class Convert>
static Status positional(const char* line, const char* key, std::initializer_list<float*> outs, Convert convert) {
    return with_reply(line, [&](const cJSON* root) {
        const nq::Lookup found = nq::require(root, key, Kind::Array, kParseWrongType);
        if (found.status) return found.status;
        // This check protects the walk below, which follows next once per output without testing
        // for the end of the list. Extra elements are ignored.
        if (nq::array_size(found.item) < static_cast<int>(outs.size())) return nq::kParseBadLength;
        const cJSON* e = found.item->child;
        for (float* out : outs) {
            // A null output is skipped, but its element is still consumed, so the later outputs
            // keep their positions.
            if (out) *out = convert(e);
            e = e->next;
        }
        return kParseOk;
    });
}

// The five values arrive in tenths: 2405 gives 240.5.
int Parser_Get_DH_Data(char* line, float* d1, float* d2, float* d3, float* d4, float* d5) {
    return positional(line, "data", {d1, d2, d3, d4, d5}, [](const cJSON* v) { return nq::int_div(v, 10.0f); });
}

// The three angles are stored as sent, with no scaling.
int Parser_Get_Install_Pose(char* line, float* x, float* y, float* z) {
    return positional(line, "pose", {x, y, z}, [](const cJSON* v) { return static_cast<float>(nq::double_value(v)); });
}

// The first parameter is unnamed and nothing is written to it. When the controller answers with a
// state text, the result is success and the four time outputs keep their old values, so preset
// them.
int Parser_Get_System_Runtime(char* /*state*/, int* day, int* hour, int* min, int* sec, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        bool answered_state = false;
        const Status status = sys_state_reply(root, &answered_state);
        if (answered_state) return status;
        return read_fields<int>(root, {{"day", day}, {"hour", hour}, {"min", min}, {"sec", sec}}, nq::as_int);
    });
}

int Parser_Get_Joint_Odom(char* /*state*/, float* odom, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        bool answered_state = false;
        const Status status = sys_state_reply(root, &answered_state);
        if (answered_state) return status;
        // There is no socket parameter from which to get the joint count, so the length is
        // kMaxJoints and odom must have room for that many floats.
        return read_array(root, "odom", odom, nq::kMaxJoints, as_float);
    });
}

// The input and output replies have the same layout and differ in their keys. DI and AI need room
// for four values each.
int Parser_IO_Input(char* line, int* DI, float* AI) { return io_lists(line, "DI", DI, "AI", AI); }
int Parser_IO_Output(char* line, int* DO, float* AO) { return io_lists(line, "DO", DO, "AO", AO); }

int Parser_Get_Tool_IO_State(float* modes, float* states, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        // The modes are stored before the states are checked, so a failure in "IO_State" leaves
        // modes already updated.
        if (Status status = read_array(root, "IO_Mode", modes, kToolIo, as_float)) return status;
        return read_array(root, "IO_State", states, kToolIo, as_float);
    });
}

int Parser_Get_Force_Data(char* line, float* force_data, float* zero_force_data, float* work_zero_force_data,
                          float* tool_zero_force_data) {
    return with_reply(line, [&](const cJSON* root) {
        const auto newtons = [](const cJSON* v) { return nq::double_div(v, 1000.0); };
        // Only the first array reports a missing key as 9; the later ones give 11.
        Status missing = kParseMissing;
        // Each output needs room for six floats. The arrays are handled in this order and the
        // first failure ends the call, with the earlier arrays already stored.
        for (const Field<float>& f :
             {Field<float>{"force_data", force_data}, Field<float>{"zero_force_data", zero_force_data},
              Field<float>{"work_zero_force_data", work_zero_force_data},
              Field<float>{"tool_zero_force_data", tool_zero_force_data}}) {
            if (Status status = read_array(root, f.key, f.out, kForceValues, newtons, kParseWrongType, missing))
                return status;
            missing = kParseWrongType;
        }
        return kParseOk;
    });
}

// Uses kMaxJoints, as no socket is passed; joint must be that large even for a smaller arm.
int Paser_Get_Joint_Degree(char* line, float* joint) {
    return with_reply(
        line, [&](const cJSON* root) { return read_array(root, "joint", joint, nq::kMaxJoints, nq::as_milli); });
}

// Stores up to 15 values. A "data" that is not an array gives kParseBadKind here but 11 in the
// register variant below, which stores up to 16.
int Parser_Get_Read_Multiple_Coils(char* line, int* values, int* count) {
    return multiple_read(line, values, count, kMultipleCoils, nq::kParseBadKind);
}
int Parser_Read_Multiple_Holding_Registers(int* values, int* count, char* line) {
    return multiple_read(line, values, count, kMultipleRegisters, kParseWrongType);
}

// io_mode is both input and output, since its old value can decide which branch is taken. For
// IO_Mode 14 with realtime_speed {"speed": 50, "mode": 2}, speed becomes 50 and io_mode ends as 2.
int Parser_Get_IO_State(char* line, uint8_t* io_state, uint8_t* io_mode, uint8_t* speed, uint8_t* /*spare*/) {
    return with_reply(line, [&](const cJSON* root) {
        if (Status status = read_into(root, "IO_state", io_state, low8)) return status;
        const cJSON* mode = nq::member(root, "IO_Mode");
        if (!mode) return kParseMissing;
        uint8_t current_mode = 0;
        if (cJSON_IsNumber(mode)) {
            current_mode = low8(mode);
            if (io_mode) *io_mode = current_mode;
        } else if (io_mode) {
            // "IO_Mode" is present but not a number, so the mode the caller passed in is used. It
            // must therefore be initialised before the call.
            current_mode = *io_mode;
        }
        constexpr uint8_t kRealtimeSpeedMode = 14;
        // For other modes "realtime_speed" is not looked at and speed keeps its old value.
        if (current_mode != kRealtimeSpeedMode) return kParseOk;
        const nq::Lookup realtime = nq::require(root, "realtime_speed", Kind::Any, kParseMissing);
        if (realtime.status) return realtime.status;
        if (Status status = read_into(realtime.item, "speed", speed, low8)) return status;
        // Replaces the 14 stored above with the mode from inside "realtime_speed", so on success
        // the caller sees the nested mode.
        return read_into(realtime.item, "mode", io_mode, low8);
    });
}
