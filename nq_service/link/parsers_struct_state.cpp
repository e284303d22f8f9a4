// Arm state, full joint state, current trajectory, motion acceptance, the
// trajectory-finished notice and the streaming and force-position notices.
#include <cstring>

#include "link/parsers_struct_reader.h"
#include "nq_parsers_struct.h"

using nq::AckForm;
using nq::Kind;
using nq::kParseBadLength;
using nq::kParseMissing;
using nq::kParseOk;
using nq::kParseWrongType;
using nq::Status;
using nq::with_reply;
using nq::parse::Reader;
using nq::parse::Word;

namespace {

// Exactly `joints` elements (else 11), each converted into out.
template <class T, class Convert>
bool joint_array(Reader& r, const char* key, int joints, T* out, Convert convert) {
    // The reader holds the reason for a failure, so callers answer a false result with r.status().
    const cJSON* array = r.get(key);
    if (array == nullptr) return false;
    // The length is checked before anything is written, so a mismatch leaves out as it was.
    if (!cJSON_IsArray(array) || cJSON_GetArraySize(array) != joints) {
        r.fail(kParseWrongType);
        return false;
    }
    nq::store_elements(array, joints, out, convert);
    return true;
}

// Converts through int_value and then narrows to T, so bits above T's width are dropped: 65537
// read as uint16_t becomes 1.
template <class T>
T low_bits(const cJSON* item) {
    return static_cast<T>(nq::int_value(item));
}

// "err": codes into err, at most its capacity; the count is that of the codes
// stored, so a reader looping to it never leaves the array. Empty gives 11;
// more codes than err holds fill it and give 10.
Status error_codes(Reader& r, uint16_t* err, uint8_t* count) {
    const cJSON* array = r.array("err");
    if (array == nullptr) return r.status();
    const int stored = nq::stored_count(array, NQ_ERROR_CODE_CAPACITY);
    *count = static_cast<uint8_t>(stored);
    // The count is written before this test, so an empty array still reports 0 codes along with
    // the 11.
    if (stored == 0) return kParseWrongType;
    // The callback has no failure of its own, so a non-zero status here comes from read_entries.
    return nq::read_entries(array, NQ_ERROR_CODE_CAPACITY, [&](const cJSON* e, int i) {
        err[i] = low_bits<uint16_t>(e);
        return kParseOk;
    });
}

// Unscaled doubles of elements 0..count-1; a shorter array gives 10, nothing stored.
Status raw_values(const cJSON* array, int count, float* out) {
    // Only a short array is refused. With count 6, an array of eight passes and its last two
    // values are ignored.
    if (cJSON_GetArraySize(array) < count) return kParseBadLength;
    nq::store_elements(array, count, out, [](const cJSON* e) { return nq::double_value(e); });
    return kParseOk;
}

// Joints of a notice: six, or seven on seven-joint connections.
int notice_joints(int sock) { return nq::joint_count_of(sock) == 7 ? 7 : 6; }

}  // namespace

// Outputs are filled in the order pose, joint, err, each as soon as it has been checked. A failure
// in a later member therefore leaves the earlier outputs already overwritten, so look at the
// status before using them.
int Parser_Arm_State(int sock, char* line, float* joint, Pose* pose, uint16_t* err, uint8_t* err_count) {
    const int joints = nq::joint_count_of(sock);
    // With a joint count of 0 there is no length to check the joint array against, so the call
    // ends before the reply is examined.
    if (joints == 0) return kParseBadLength;
    return with_reply(line, [&](const cJSON* root) {
        Reader r = Reader(root).nested("arm_state");
        const cJSON* array = r.array("pose");
        if (array == nullptr) return r.status();
        // store_pose takes no length, so the six elements have to be confirmed here first.
        if (cJSON_GetArraySize(array) != 6) return kParseBadLength;
        nq::parse::store_pose(array, pose);
        if (!joint_array(r, "joint", joints, joint, nq::as_milli)) return r.status();
        return error_codes(r, err, err_count);
    });
}

int Parser_Arm_All_State(int sock, char* line, JOINT_STATE* out) {
    const int joints = nq::joint_count_of(sock);
    if (joints == 0) return kParseBadLength;
    return with_reply(line, [&](const cJSON* root) {
        Reader r = Reader(root).nested("all_state", kParseMissing);
        // The || chain stops at the first array that fails; the arrays before it are already
        // stored in out. Temperature, current and voltage are scaled from thousandths, while
        // en_flag keeps the low 8 bits and err_flag the low 16.
        if (!joint_array(r, "temperature", joints, out->temperature, nq::as_milli) ||
            !joint_array(r, "current", joints, out->current, nq::as_milli) ||
            !joint_array(r, "voltage", joints, out->voltage, nq::as_milli) ||
            !joint_array(r, "en_flag", joints, out->en_flag, low_bits<uint8_t>) ||
            !joint_array(r, "err_flag", joints, out->err_flag, low_bits<uint16_t>))
            return r.status();
        return error_codes(r, out->err, &out->err_len);
    });
}

// Joint motions fill values with one entry per joint, pose motions with six entries, so values
// needs room for the larger of the two. The codes of the two word tables interleave (0, 1, 4, 6
// and 2, 3, 5) and do not overlap, so type alone tells which layout was stored.
int Parser_Get_Current_Trajectory(int sock, char* line, int* type, float* values) {
    static constexpr Word joint_kinds[] = {{"none", 0}, {"movej", 1}, {"re_trajectory", 4}, {"blend", 6}};
    static constexpr Word pose_kinds[] = {{"movel", 2}, {"movec", 3}, {"moves", 5}};
    const int joints = nq::joint_count_of(sock);
    if (joints == 0) return kParseBadLength;
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        const cJSON* data = r.array("data");
        const cJSON* kind = r.get("type", Kind::String);
        // One check covers both lookups, and it must come before kind->valuestring is read.
        if (!r.ok()) return r.status();
        if (const Word* w = nq::parse::find_word(joint_kinds, kind->valuestring)) {
            // Longer arrays are accepted and the surplus ignored. Type is written after this
            // check, so a short array leaves both type and values untouched.
            if (cJSON_GetArraySize(data) < joints) return kParseBadLength;
            *type = w->value;
            nq::store_elements(data, joints, values, nq::as_milli);
            return kParseOk;
        }
        const Word* w = nq::parse::find_word(pose_kinds, kind->valuestring);
        // A word found in neither table gives 11, with nothing stored.
        if (w == nullptr) return kParseWrongType;
        if (cJSON_GetArraySize(data) < 6) return kParseBadLength;
        *type = w->value;
        // The pose goes through a local Pose so that store_pose does the same conversion as for
        // the arm state; it is then flattened into the caller's float array.
        Pose pose{};
        nq::parse::store_pose(data, &pose);
        // For "movel" and the other pose kinds, values[0] to values[2] hold the position and
        // values[3] to values[5] the Euler angles rx, ry, rz.
        const float six[6] = {pose.position[0], pose.position[1], pose.position[2],
                              pose.euler.rx,    pose.euler.ry,    pose.euler.rz};
        // Six floats are copied whatever the joint count, so on a seven-joint connection values[6]
        // keeps its old content.
        std::memcpy(values, six, sizeof six);
        return kParseOk;
    });
}

// The numbering is not consecutive: "movej_p" is 0 and there is no 4.
int Parser_Receive_State(char* line, int* move_kind) {
    static constexpr Word moves[] = {{"movej", 1}, {"movel", 2}, {"movec", 3}, {"movej_p", 0}, {"moves", 5}};
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        const cJSON* command = r.get("command", Kind::String);
        if (command == nullptr) return r.status();
        const Word* w = nq::parse::find_word(moves, command->valuestring);
        if (w == nullptr) return kParseWrongType;
        *move_kind = w->value;
        // move_kind is already written at this point, so a caller still learns which command was
        // meant when "receive_state" reports a failure.
        return nq::ack_status(nq::member(root, "receive_state"), AckForm::B);
    });
}

namespace {

// "trajectory_state" (false 1, not true 11), then "device" when it is a number.
Status finished(const cJSON* root, int* device) {
    if (Status status = nq::ack_status(nq::member(root, "trajectory_state"), AckForm::B)) return status;
    const cJSON* found = nq::member(root, "device");
    if (found == nullptr) return kParseMissing;
    // A "device" of another kind counts as present: the result is success and *device keeps what
    // the caller put there, so preset it.
    if (cJSON_IsNumber(found)) *device = nq::int_value(found);
    return kParseOk;
}

}  // namespace

int Parser_Plan_Feedback(char* line, int* device, int* trajectory_connect) {
    return with_reply(line, [&](const cJSON* root) {
        // device is filled by finished(); on failure trajectory_connect is not touched.
        if (Status status = finished(root, device)) return status;
        // This key is optional. Absent or not a number, it is reported as -1, since cJSON_IsNumber
        // is false for null.
        const cJSON* connect = nq::member(root, "trajectory_connect");
        *trajectory_connect = cJSON_IsNumber(connect) ? nq::int_value(connect) : -1;
        return kParseOk;
    });
}

int Parser_Drag_Trajectory_Origin(char* line, int* device) {
    return with_reply(line, [&](const cJSON* root) { return finished(root, device); });
}

// The _E variants look at "trajectory_state" alone and have no device output, so a notice without
// "device" is not rejected for that.
int Parser_Plan_Feedback_E(char* line) { return nq::parse_ack(line, "trajectory_state", AckForm::B); }
int Parser_Drag_Trajectory_Origin_E(char* line) { return nq::parse_ack(line, "trajectory_state", AckForm::B); }

// The status is the controller's "arm_err"; a short array gives 10 instead, since
// its values were not stored.
int Parser_Movej_CANFD(int sock, char* line, Pose* pose, float* joint, int16_t* arm_err) {
    return with_reply(line, [&](const cJSON* root) {
        const cJSON* err = nq::member(root, "arm_err");
        if (err == nullptr) return kParseMissing;
        const cJSON* poses = nq::member(root, "pose");
        // Pose and joint are both optional: a member that is absent or not an array is skipped and
        // its output stays unchanged.
        if (cJSON_IsArray(poses)) {
            float six[6];
            // Reading into a local array first means a short "pose" leaves the caller's pose
            // untouched.
            if (raw_values(poses, 6, six) != kParseOk) return kParseBadLength;
            std::memcpy(pose->position, six, 3 * sizeof(float));
            pose->euler = {six[3], six[4], six[5]};
        }
        const cJSON* joints = nq::member(root, "joint");
        // By now the pose may already be stored. A short "joint" returns before arm_err is
        // written.
        if (cJSON_IsArray(joints) && raw_values(joints, notice_joints(sock), joint) != kParseOk) return kParseBadLength;
        *arm_err = low_bits<int16_t>(err);
        // The status is built from the full integer, while *arm_err holds its low 16 bits.
        return Status::reported(nq::int_value(err));
    });
}

int Parser_Force_Position_Move(int sock, char* line, float* joint, float* force, int* force_value, int16_t* arm_err) {
    return with_reply(line, [&](const cJSON* root) {
        // "state" is tested for presence; its value is not used.
        if (nq::member(root, "state") == nullptr) return kParseMissing;
        const int count = notice_joints(sock);
        const cJSON* joints = nq::member(root, "joint");
        // Here "joint" is required, unlike in Parser_Movej_CANFD, where it may be left out.
        if (!cJSON_IsArray(joints)) return kParseWrongType;
        if (raw_values(joints, count, joint) != kParseOk) return kParseBadLength;
        const cJSON* forces = nq::member(root, "all_direction_force");
        // The forces are optional but follow the joint count: seven values are needed on a
        // seven-joint connection, six otherwise.
        if (cJSON_IsArray(forces) && raw_values(forces, count, force) != kParseOk) return kParseBadLength;
        // A controller error is passed on through arm_err and does not change the status, so
        // callers must check both.
        if (const cJSON* err = nq::member(root, "arm_err")) *arm_err = low_bits<int16_t>(err);
        // Integer division drops the last digit, truncating toward zero: 125 gives 12 and -125
        // gives -12.
        if (const cJSON* value = nq::member(root, "force")) *force_value = nq::int_value(value) / 10;
        return kParseOk;
    });
}
