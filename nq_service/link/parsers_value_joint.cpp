// Per-joint reply parsers: arrays whose length is the connection's joint count.
#include <cjson/cJSON.h>

#include "link/parser_rules.h"
#include "nq_parsers.h"

using nq::kParseBadLength;
using nq::kParseMissing;
using nq::kParseOk;
using nq::kParseWrongType;
using nq::Status;

namespace {

// EqualsJoints demands one element per joint. AtMostJoints also takes fewer: on a six-joint
// connection an array of four is accepted and the last two outputs stay unchanged.
enum class Length { EqualsJoints, AtMostJoints };

// How one per-joint reply is checked: its key, the status for a missing key, a
// non-array and a wrong length, and the length rule.
struct JointArray {
    const char* key;
    Status not_array;
    Status bad_length;
    Length rule;
};

// Both failures share the value 10, so for speeds the status does not tell a wrong kind from a
// wrong length.
constexpr JointArray kSpeed{"joint_speed", kParseBadLength, kParseBadLength, Length::EqualsJoints};
constexpr JointArray kAcc{"joint_acc", kParseWrongType, kParseBadLength, Length::EqualsJoints};
constexpr JointArray kMinPos{"min_pos", kParseWrongType, kParseBadLength, Length::EqualsJoints};
constexpr JointArray kMaxPos{"max_pos", kParseWrongType, kParseBadLength, Length::EqualsJoints};
constexpr JointArray kEnState{"en_state", kParseWrongType, kParseBadLength, Length::EqualsJoints};
constexpr JointArray kVersion{"version", kParseWrongType, kParseBadLength, Length::EqualsJoints};
// These three tolerate short arrays, and an array that is too long gives 11 instead of 10.
constexpr JointArray kTemperature{"joint_temperature", kParseWrongType, kParseWrongType, Length::AtMostJoints};
constexpr JointArray kCurrent{"joint_current", kParseWrongType, kParseWrongType, Length::AtMostJoints};
constexpr JointArray kVoltage{"joint_voltage", kParseWrongType, kParseWrongType, Length::AtMostJoints};
// Requires the exact length like the limits above, but reports a wrong length as 11.
constexpr JointArray kInitPose{"init_pose", kParseWrongType, kParseWrongType, Length::EqualsJoints};

// The array of `shape` in `parent`, checked against the joint count: status, and
// the number of elements to store.
nq::Lookup joint_array(const cJSON* parent, int joints, const JointArray& shape, int* count) {
    const nq::Lookup found = nq::require(parent, shape.key, nq::Kind::Array, shape.not_array);
    if (found.status) return found;
    const int n = nq::array_size(found.item);
    // A joint count of 0 has no check of its own: then only an empty array fits under either rule,
    // and there is nothing to store.
    const bool fits = shape.rule == Length::EqualsJoints ? n == joints : n <= joints;
    // The item is dropped with the failure, and *count is left as it was; callers must test status
    // before using either.
    if (!fits) return {nullptr, shape.bad_length};
    *count = n;
    return found;
}

// Common path of the single-array parsers: look the array up, check it by shape, then convert
// count elements into out.
template <class T, class Convert>
Status parse_joints(int sock, const char* line, T* out, const JointArray& shape, Convert convert) {
    return nq::with_reply(line, [&](const cJSON* root) {
        int count = 0;
        const nq::Lookup found = joint_array(root, nq::joint_count_of(sock), shape, &count);
        if (found.status) return found.status;
        // With a null out the reply is still fully checked and its status returned.
        if (out) nq::store_elements(found.item, count, out, convert);
        return kParseOk;
    });
}

uint8_t low8(const cJSON* item) { return static_cast<uint8_t>(nq::int_value(item)); }
uint16_t low16(const cJSON* item) { return static_cast<uint16_t>(nq::int_value(item)); }
// Narrows to 8 bits before the conversion to float, so 256 becomes 0.0.
float low8_as_float(const cJSON* item) { return static_cast<float>(low8(item)); }

}  // namespace

// The four speed and acceleration parsers convert with speed_value, not as_milli.
int Parser_Get_Joint_Speed(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kSpeed, nq::speed_value);
}
// Same key and checks as Parser_Get_Joint_Speed; the reply does not show which of the two was
// requested. The acceleration and position pairs below work the same way.
int Parser_Get_Joint_Drive_Max_Speed(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kSpeed, nq::speed_value);
}
int Parser_Get_Joint_Acc(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kAcc, nq::speed_value);
}
int Parser_Get_Joint_Drive_Max_Acc(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kAcc, nq::speed_value);
}
int Parser_Get_Min_Pos(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kMinPos, nq::as_milli);
}
int Parser_Get_Joint_Drive_Min_Pos(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kMinPos, nq::as_milli);
}
int Parser_Get_Max_Pos(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kMaxPos, nq::as_milli);
}
int Parser_Get_Joint_Drive_Max_Pos(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kMaxPos, nq::as_milli);
}
// Each state is cut to its low 8 bits.
int Parser_Get_Joint_EN_State(int sock, char* line, uint8_t* out) {
    return parse_joints(sock, line, out, kEnState, low8);
}
// Here out comes before line, unlike in the neighbouring parsers.
int Parser_Get_Joint_Software_Version(int sock, int* out, char* line) {
    return parse_joints(sock, line, out, kVersion, nq::as_int);
}
// The number of elements stored is not returned. As short arrays are accepted here and for current
// and voltage, preset out if missing joints must be recognisable.
int Parser_Joint_Temperature(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kTemperature, nq::as_milli);
}
int Parser_Joint_Current(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kCurrent, nq::as_milli);
}
int Parser_Joint_Voltage(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kVoltage, nq::as_milli);
}
int Parser_Get_Arm_Init_Pose(int sock, char* line, float* out) {
    return parse_joints(sock, line, out, kInitPose, nq::as_milli);
}

int Parser_Get_Joint_Err_Flag(int sock, char* line, uint16_t* err_flag, uint16_t* brake_state) {
    return nq::with_reply(line, [&](const cJSON* root) {
        const int joints = nq::joint_count_of(sock);
        int count = 0;
        // An "err_flag" that is not an array gives 10, whereas a "brake_state" that is not one
        // gives 11.
        const JointArray flags{"err_flag", kParseBadLength, kParseBadLength, Length::EqualsJoints};
        nq::Lookup found = joint_array(root, joints, flags, &count);
        if (found.status) return found.status;
        // The flags are stored before "brake_state" is looked up, so they remain filled if the
        // second array fails.
        if (err_flag) nq::store_elements(found.item, count, err_flag, low16);
        const JointArray brakes{"brake_state", kParseWrongType, kParseBadLength, Length::EqualsJoints};
        // found and count are reused; joint_array sets both again before the second store.
        found = joint_array(root, joints, brakes, &count);
        if (found.status) return found.status;
        if (brake_state) nq::store_elements(found.item, count, brake_state, low16);
        return kParseOk;
    });
}

int Parser_Get_Calibrate_State(int sock, char* line, float* joint_state, uint16_t* err, int* extra) {
    return nq::with_reply(line, [&](const cJSON* root) {
        const int joints = nq::joint_count_of(sock);
        int count = 0;
        // In this reply an array member of the wrong kind gives 9, for "joint_state" and "err"
        // alike.
        const JointArray states{"joint_state", kParseMissing, kParseBadLength, Length::EqualsJoints};
        nq::Lookup found = joint_array(root, joints, states, &count);
        if (found.status) return found.status;
        // The states are small integers handed out as floats, by way of low8_as_float.
        if (joint_state) nq::store_elements(found.item, count, joint_state, low8_as_float);
        const JointArray errors{"err", kParseMissing, kParseBadLength, Length::EqualsJoints};
        found = joint_array(root, joints, errors, &count);
        if (found.status) return found.status;
        if (err) nq::store_elements(found.item, count, err, low16);
        // Read last, so both arrays are already stored if "calibrate_state" fails. Unlike the two
        // array outputs, extra is passed on without a null test here.
        return nq::read_into(root, "calibrate_state", extra, nq::as_int);
    });
}
