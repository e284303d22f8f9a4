// The real-time datagram: one JSON object of the arm's state, read member by
// member into RobotStatus. Every value is stored as soon as it is read; the
// first failure ends the parse. Arrays are capped at their field's capacity;
// an error list longer than the record is no failure that ends the parse, but
// the result is 10 so the reader learns that codes are missing.
#include <cjson/cJSON.h>

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "link/parser_rules.h"
#include "link/realtime.h"
#include "nq_realtime.h"

using nq::Field;
using nq::Kind;
using nq::kParseBadLength;
using nq::kParseMissing;
using nq::kParseOk;
using nq::kParseWrongType;
using nq::read_array;
using nq::read_fields;
using nq::read_into;
using nq::Status;

namespace {

constexpr int kHandValues = 6;
constexpr int kForceValues = 6;
constexpr int kErrorCodes = 24;

// The position of a word is the status code stored for it: "idle" is 0, "stop" is 9,
// "tech_demonstration" is 14. A word inserted in the middle would shift the code of each one after
// it.
constexpr const char* kArmStatusWords[] = {
    "idle",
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
    "tech_demonstration",
};

float as_micro(const cJSON* item) { return nq::int_div(item, 1000000.0f); }

Status read_hand(const cJSON* root, RobotStatus* st) {
    const cJSON* hand = nq::member(root, "hand");
    // No hand member is no failure: the fields stay untouched, and as apply_datagram parses into
    // the shared record, they still hold what an earlier datagram gave.
    if (!hand) return kParseOk;
    // Any of the five missing or of the wrong kind: 9.
    for (const Field<int>& a : {Field<int>{"hand_pos", st->hand_pos}, Field<int>{"hand_angle", st->hand_angle},
                                Field<int>{"hand_force", st->hand_force}, Field<int>{"hand_state", st->hand_state}})
        if (Status status = read_array(hand, a.key, a.out, kHandValues, nq::as_int, kParseMissing)) return status;
    return read_into(hand, "hand_err", &st->hand_err, nq::as_int, Kind::Number, kParseMissing);
}

Status read_aloha(const cJSON* root, RobotStatus* st) {
    const cJSON* aloha = nq::member(root, "aloha_state");
    if (!aloha) return kParseOk;
    return read_fields<int>(aloha, {{"io1_state", &st->aloha_io1_state}, {"io2_state", &st->aloha_io2_state}},
                            nq::as_int, kParseWrongType, kParseWrongType);
}

Status read_arm_status(const cJSON* root, RobotStatus* st) {
    const cJSON* word = nq::member(root, "arm_current_status");
    if (!word) return kParseOk;
    if (!cJSON_IsString(word) || !word->valuestring) return kParseWrongType;
    st->arm_current_status = get_arm_status_from_string(word->valuestring);
    return kParseOk;
}

Status read_lift(const cJSON* root, RobotStatus* st) {
    const cJSON* lift = nq::member(root, "lift_state");
    if (!lift) return kParseOk;
    // Only pos is scaled, so it is read apart from the whole-number members. It is stored before
    // they are checked: a failure there leaves the new pos beside older values.
    if (Status status = read_into(lift, "pos", &st->lift_pos, nq::as_milli)) return status;
    return read_fields<int>(lift,
                            {{"height", &st->lift_height},
                             {"current", &st->lift_current},
                             {"err_flag", &st->lift_err_flag},
                             {"en_flag", &st->lift_en_flag}},
                            nq::as_int);
}

Status read_expand(const cJSON* root, RobotStatus* st) {
    const cJSON* expand = nq::member(root, "expand_state");
    if (!expand) return kParseOk;
    // Three calls, because one read_fields call takes one type and one converter, and pos needs
    // as_milli. Their order decides which fields are already new when a later one fails.
    if (Status status =
            read_fields<int>(expand, {{"joint_id", &st->expand_joint_id}, {"mode", &st->expand_mode}}, nq::as_int))
        return status;
    if (Status status = read_into(expand, "pos", &st->expand_pos, nq::as_milli)) return status;
    return read_fields<int>(
        expand,
        {{"current", &st->expand_current}, {"err_flag", &st->expand_err_flag}, {"en_flag", &st->expand_en_flag}},
        nq::as_int);
}

// A per-joint array of 6 or 7 elements.
template <class T, class Convert>
Status read_joints(const cJSON* parent, const char* key, T* out, Convert convert) {
    const nq::Lookup found = nq::require(parent, key, Kind::Array, kParseWrongType);
    if (found.status) return found.status;
    const int n = nq::array_size(found.item);
    // The count is checked before the first store, so a wrong one leaves the whole field as it
    // was. With 6 elements the seventh place is not refreshed.
    if (n != 6 && n != 7) return kParseBadLength;
    nq::store_elements(found.item, n, out, convert);
    return kParseOk;
}

Status read_joint_status(const cJSON* root, RobotStatus* st) {
    const nq::Lookup joints = nq::require(root, "joint_status", Kind::Object, kParseWrongType);
    if (joints.status) return joints.status;
    const cJSON* js = joints.item;
    // Speed is the one optional array here: read_joints would fail on a missing key, so its
    // presence is tested first. The six after it must be there, and the first bad one ends the
    // parse.
    if (nq::member(js, "joint_speed"))
        if (Status status = read_joints(js, "joint_speed", st->joint_speed, nq::speed_value)) return status;
    if (Status status = read_joints(js, "joint_current", st->joint_current, nq::as_milli)) return status;
    if (Status status = read_joints(js, "joint_en_flag", st->joint_en_flag, nq::as_int)) return status;
    if (Status status = read_joints(js, "joint_err_code", st->joint_err_code, nq::as_int)) return status;
    if (Status status = read_joints(js, "joint_position", st->joint_position, nq::as_milli)) return status;
    if (Status status = read_joints(js, "joint_temperature", st->joint_temperature, nq::as_milli)) return status;
    return read_joints(js, "joint_voltage", st->joint_voltage, nq::as_milli);
}

// An array of exactly `n` elements into `values`.
template <class Convert>
Status read_fixed(const cJSON* parent, const char* key, float* values, int n, Convert convert) {
    const nq::Lookup found = nq::require(parent, key, Kind::Array, kParseWrongType);
    if (found.status) return found.status;
    // n is also the room in read_waypoint's local arrays q[4] and e[3], so a longer list must be
    // refused before the store; a shorter one would leave some of their elements unset.
    if (nq::array_size(found.item) != n) return kParseBadLength;
    nq::store_elements(found.item, n, values, convert);
    return kParseOk;
}

Status read_waypoint(const cJSON* root, RobotStatus* st) {
    const nq::Lookup wp = nq::require(root, "waypoint", Kind::Object, kParseWrongType);
    if (wp.status) return wp.status;
    Pose& pose = st->waypoint;
    // The quaternion goes through a local array, so pose takes it only when all four values are
    // there; the Euler angles likewise. Each part is stored on its own: a bad euler list leaves
    // the new quaternion with the earlier angles and position.
    float q[4];
    if (Status status = read_fixed(wp.item, "quat", q, 4, as_micro)) return status;
    pose.quaternion = Quat{q[0], q[1], q[2], q[3]};
    float e[3];
    if (Status status = read_fixed(wp.item, "euler", e, 3, nq::as_milli)) return status;
    pose.euler = Euler{e[0], e[1], e[2]};
    return read_fixed(wp.item, "position", pose.position, 3, as_micro);
}

// More codes than err holds fill it and give 10; the members after "err" are
// read all the same.
Status read_errors(const cJSON* root, RobotStatus* st) {
    const nq::Lookup found = nq::require(root, "err", Kind::Array, kParseWrongType);
    if (found.status) return found.status;
    // With 30 codes, 24 are stored, err_len becomes 24 and the result is kParseBadLength; with 3,
    // err_len is 3 and the result is kParseOk.
    const int stored = nq::stored_count(found.item, kErrorCodes);
    st->err_len = static_cast<uint8_t>(stored);
    // err_len is already 0 by now. An empty list counts as a failure and stops the parse before
    // the force sensors.
    if (stored == 0) return kParseWrongType;
    return nq::read_entries(found.item, kErrorCodes, [st](const cJSON* e, int i) {
        st->err[i] = static_cast<uint16_t>(nq::int_value(e));
        return kParseOk;
    });
}

Status read_six_force(const cJSON* root, RobotStatus* st) {
    const cJSON* sensor = nq::member(root, "six_force_sensor");
    if (!sensor) return kParseOk;
    if (Status status = read_array(sensor, "force", st->force, kForceValues, nq::as_milli)) return status;
    if (Status status = read_array(sensor, "zero_force", st->zero_force, kForceValues, nq::as_milli)) return status;
    return read_into(sensor, "coordinate", &st->coordinate, nq::as_int);
}

// Fills the same force, zero_force and coordinate as read_six_force. It runs after it, so in a
// datagram with both sensors the values read here replace the earlier ones.
Status read_one_force(const cJSON* root, RobotStatus* st) {
    const cJSON* sensor = nq::member(root, "one_force_sensor");
    if (!sensor) return kParseOk;
    // An array member of another kind is skipped; only a missing one fails.
    for (const Field<float>& a : {Field<float>{"force", st->force}, Field<float>{"zero_force", st->zero_force}}) {
        const cJSON* values = nq::member(sensor, a.key);
        if (!values) return kParseMissing;
        if (cJSON_IsArray(values))
            nq::store_elements(values, nq::stored_count(values, kForceValues), a.out, nq::as_milli);
    }
    return read_into(sensor, "coordinate", &st->coordinate, nq::as_int);
}

}  // namespace

int get_arm_status_from_string(const char* word) {
    if (!word) return ARM_IDLE;
    // An exact, case-sensitive match. Null and unknown words both give ARM_IDLE, so the result
    // alone does not tell an idle arm from a word the table lacks.
    for (int i = 0; i < static_cast<int>(std::size(kArmStatusWords)); ++i)
        if (std::strcmp(word, kArmStatusWords[i]) == 0) return i;
    return ARM_IDLE;
}

// The flag behind whole is cleared before the first return and set only after the last step, so a
// parse that ends early leaves it false.
int nq::parse_realtime_state(const char* data, RobotStatus* st, bool* whole) {
    *whole = false;
    if (!st) return kParseMissing;
    return nq::with_reply(data, [st, whole](const cJSON* root) {
        using Step = Status (*)(const cJSON*, RobotStatus*);
        for (Step step :
             {read_hand, read_aloha, read_arm_status, read_lift, read_expand, read_joint_status, read_waypoint})
            if (Status status = step(root, st)) return status;
        const Status errors = read_errors(root, st);
        // Too many error codes is the one non-zero result that lets the parse go on; it is kept
        // and returned at the end. So 30 codes give 10 with whole true, while a joint array of 5
        // elements gives 10 with whole false.
        if (errors != kParseOk && errors != kParseBadLength) return errors;
        for (Step step : {read_six_force, read_one_force})
            if (Status status = step(root, st)) return status;
        *whole = true;
        return errors;
    });
}

int Parser_Realtime_Arm_Joint_State(const char* data, RobotStatus* st) {
    bool whole = false;
    return nq::parse_realtime_state(data, st, &whole);
}
