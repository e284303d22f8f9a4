// Joint configuration: planner limits (kept in step with the connection's
// kinematics), drive limits, zero position, enable state, errors, calibration and
// the soft-limit recovery.
#include <algorithm>

#include "commands/family.h"
#include "commands/motion_wait.h"
#include "commands/pending.h"
#include "link/arm_facts.h"
#include "nq_commands.h"
#include "nq_kinematics.h"
#include "nq_parsers.h"
#include "nq_parsers_struct.h"
#include "nq_routing.h"

using namespace nq::cmd;

namespace {

// Speed and acceleration limits travel as int(v / 6 * 1000).
float per_six(float v) { return v / 6.0f * 1000.0f; }
// Position limits are sent in thousandths of a degree: 90 becomes 90000.
float milli(float v) { return v * 1000.0f; }

// One joint limit setting: request word, wire key, acknowledgement slot and
// wire scale; the request is [joint, scaled value] under key.
struct Limit {
    const char* word;
    // A planner limit and its drive counterpart share the same key, as with "joint_max_speed";
    // only the request word tells the controller which of the two is meant.
    const char* key;
    // A reference to the whole slot array, one entry per connection. It makes a Limit impossible
    // to reassign and ties it to an array that must outlive it.
    Reply_Slot (&slots)[NQ_MAX_CONNECTIONS];
    // Converts the caller's value to its wire form: per_six for speeds and accelerations, milli
    // for positions.
    float (*wire)(float);
};

// Example: joint 2 with 180 degrees per second gives 180 / 6 * 1000, so the pair under
// "joint_max_speed" is [2, 30000].
const Limit kSpeed{"set_joint_max_speed", "joint_max_speed", Set_Joint_Max_Speed_Cmd, per_six};
const Limit kAcc{"set_joint_max_acc", "joint_max_acc", Set_Joint_Max_Acc_Cmd, per_six};
const Limit kMinPos{"set_joint_min_pos", "joint_min_pos", Set_Joint_Min_Pos_Cmd, milli};
const Limit kMaxPos{"set_joint_max_pos", "joint_max_pos", Set_Joint_Max_Pos_Cmd, milli};
// The drive entries have their own request words and reply slots, so an answer to a drive setting
// cannot be taken for one to a planner setting.
const Limit kDriveSpeed{"set_joint_drive_max_speed", "joint_max_speed", Set_Joint_Drive_Max_Speed_Cmd, per_six};
const Limit kDriveAcc{"set_joint_drive_max_acc", "joint_max_acc", Set_Joint_Drive_Max_Acc_Cmd, per_six};
const Limit kDriveMinPos{"set_joint_drive_min_pos", "joint_min_pos", Set_Joint_Drive_Min_Pos_Cmd, milli};
const Limit kDriveMaxPos{"set_joint_drive_max_pos", "joint_max_pos", Set_Joint_Drive_Max_Pos_Cmd, milli};

Request limit_request(const Limit& l, unsigned char joint, float value) {
    // std::move turns the result of the chained call into an rvalue, so the returned Request is
    // moved and not copied. The temporary lives until the return expression is complete.
    return std::move(Request(l.word).indexed(l.key, joint, l.wire(value)));
}
// Sets one limit and waits for its acknowledgement. It does not touch the kinematics; change_limit
// adds that step.
Status set_limit(const Limit& l, int sock, unsigned char joint, float value) {
    return ack(sock, l.slots, limit_request(l, joint, value));
}
Status send_limit(const Limit& l, int sock, unsigned char joint, float value) {
    return send_only(sock, limit_request(l, joint, value));
}

// Guards are filled by position, so the order of these values matters. The first is the upload
// check, which both constants keep on; the third is a time in milliseconds.
const Guards kSockThreads{true, true, 0, false};
const Guards kSettle{true, false, kSettleMs, false};

// The kinematics library reads as many values as its model has joints: hand it
// seven, the connection's joints followed by zeros.
void to_kinematics(nq::arm::Limit which, const float* values, int sock, float scale) {
    Conn c;
    // c is usable only after resolve succeeds. On failure the update is dropped without an error,
    // and the caller still gets the values it asked for.
    if (resolve(sock, &c) != NQ_OK) return;
    // Starts at zero so that unused places are defined: with six joints v[6] stays 0. The array
    // also limits c.joints to 7.
    float v[7] = {};
    // The scale is applied to the copy, so the caller's array keeps its own unit.
    for (int j = 0; j < c.joints; ++j) v[j] = values[j] * scale;
    // Limits are stored per connection, under the connection's index and not its socket number.
    nq::arm::set_limit(c.idx, which, v);
}

// A planner-limit query whose answer also goes into the connection's kinematics.
template <class Q>
Status synced(int sock, float* out, Q&& query_fn, nq::arm::Limit which, float scale) {
    const Status st = ask(sock, std::forward<Q>(query_fn), out);
    // Runs only after a successful query, because otherwise out may not hold current limits and
    // would overwrite good ones in the kinematics.
    if (st == NQ_OK) to_kinematics(which, out, sock, scale);
    return st;
}

// A planner-limit change reads all limits back on success, so the kinematics
// library holds what the controller now applies.
Status change_limit(const Limit& l, int sock, unsigned char joint, float value, bool block, const Guards& g,
                    int (*read)(int, float*)) {
    // Step one sends the change, with or without waiting for the acknowledgement. The read further
    // down waits for an answer in both cases, so block = false still costs one round trip.
    const Status st = either(
        sock, block, [&] { return set_limit(l, sock, joint, value); },
        [&] { return send_limit(l, sock, joint, value); }, g);
    // If the change failed there is nothing new to read, and the kinematics keep their present
    // limits.
    if (st != NQ_OK) return st;
    // The values themselves are thrown away; the buffer exists because read needs seven places to
    // write to. What counts is that read also updates the kinematics.
    float all[7] = {};
    // A failed read becomes the result of the whole call, so an error here does not prove that the
    // limit is unchanged.
    return Status::reported(read(sock, all));
}

}  // namespace

// Planner limits: degrees per second (squared) and degrees. The kinematics
// library takes speeds and accelerations in revolutions per minute (per second).
int Get_Joint_Speed_Block(int sock, float* v) {
    // Only asks the controller. Code that calls this form directly gets the limits but leaves the
    // kinematics as they were.
    return joint_query(sock, Joint_Max_Speed_Cmd, "get_joint_max_speed", v);
}
int Get_Joint_Speed(int sock, float* v) {
    // One revolution is 360 degrees and a minute has 60 seconds, so degrees per second times 60 /
    // 360, or 1/6, gives revolutions per minute: the caller sees 180, the kinematics library gets
    // 30.
    return synced(
        sock, v, [&] { return Get_Joint_Speed_Block(sock, v); }, nq::arm::Limit::max_speed, 1.0f / 6.0f);
}
int Get_Joint_Acc_Block(int sock, float* v) { return joint_query(sock, Get_Joint_Max_Acc_Cmd, "get_joint_max_acc", v); }
int Get_Joint_Acc(int sock, float* v) {
    return synced(
        sock, v, [&] { return Get_Joint_Acc_Block(sock, v); }, nq::arm::Limit::max_acc, 1.0f / 6.0f);
}
int Get_Joint_Min_Pos_Block(int sock, float* v) {
    return joint_query(sock, Get_Joint_Min_Pos_Cmd, "get_joint_min_pos", v);
}
int Get_Joint_Min_Pos(int sock, float* v) {
    // Positions are in degrees on both sides, hence the factor 1.
    return synced(
        sock, v, [&] { return Get_Joint_Min_Pos_Block(sock, v); }, nq::arm::Limit::min_pos, 1.0f);
}
int Get_Joint_Max_Pos_Block(int sock, float* v) {
    return joint_query(sock, Get_Joint_Max_Pos_Cmd, "get_joint_max_pos", v);
}
int Get_Joint_Max_Pos(int sock, float* v) {
    return synced(
        sock, v, [&] { return Get_Joint_Max_Pos_Block(sock, v); }, nq::arm::Limit::max_pos, 1.0f);
}

// The _Block and _NonBlock setters skip the read-back. Only Set_Joint_Speed brings the kinematics
// in line with the new limit, and the same split holds for acceleration and the two positions.
int Set_Joint_Speed_Block(int sock, unsigned char joint, float speed) { return set_limit(kSpeed, sock, joint, speed); }
int Set_Joint_Speed_NonBlock(int sock, unsigned char joint, float speed) {
    return send_limit(kSpeed, sock, joint, speed);
}
int Set_Joint_Speed(int sock, unsigned char joint, float speed, bool block) {
    // The reader must be Get_Joint_Speed and not its _Block form, since only the former goes
    // through synced. It must also match the limit being set, or the wrong set of limits is
    // refreshed.
    return change_limit(kSpeed, sock, joint, speed, block, kSockThreads, Get_Joint_Speed);
}

int Set_Joint_Acc_Block(int sock, unsigned char joint, float acc) { return set_limit(kAcc, sock, joint, acc); }
int Set_Joint_Acc_NonBlock(int sock, unsigned char joint, float acc) { return send_limit(kAcc, sock, joint, acc); }
int Set_Joint_Acc(int sock, unsigned char joint, float acc, bool block) {
    return change_limit(kAcc, sock, joint, acc, block, kSockThreads, Get_Joint_Acc);
}

int Set_Joint_Min_Pos_Block(int sock, unsigned char joint, float pos) { return set_limit(kMinPos, sock, joint, pos); }
int Set_Joint_Min_Pos_NonBlock(int sock, unsigned char joint, float pos) {
    return send_limit(kMinPos, sock, joint, pos);
}
int Set_Joint_Min_Pos(int sock, unsigned char joint, float pos, bool block) {
    // The empty braces stand for a default Guards object; speed and acceleration pass kSockThreads
    // instead.
    return change_limit(kMinPos, sock, joint, pos, block, {}, Get_Joint_Min_Pos);
}

int Set_Joint_Max_Pos_Block(int sock, unsigned char joint, float pos) { return set_limit(kMaxPos, sock, joint, pos); }
int Set_Joint_Max_Pos_NonBlock(int sock, unsigned char joint, float pos) {
    return send_limit(kMaxPos, sock, joint, pos);
}
int Set_Joint_Max_Pos(int sock, unsigned char joint, float pos, bool block) {
    return change_limit(kMaxPos, sock, joint, pos, block, {}, Get_Joint_Max_Pos);
}

int Set_Joint_Zero_Pos_Block(int sock, unsigned char joint) {
    return ack(sock, Set_Joint_Zero_Cmd, std::move(Request("set_joint_zero_pos").integer("joint_zero_pos", joint)));
}
int Set_Joint_Zero_Pos_NonBlock(int sock, unsigned char joint) {
    return send_only(sock, std::move(Request("set_joint_zero_pos").integer("joint_zero_pos", joint)));
}
int Set_Joint_Zero_Pos(int sock, unsigned char joint, bool block) {
    // Combines the second flag of kSockThreads with the time from kSettle, so neither of the two
    // constants fits here.
    return either(
        sock, block, [&] { return Set_Joint_Zero_Pos_Block(sock, joint); },
        [&] { return Set_Joint_Zero_Pos_NonBlock(sock, joint); }, Guards{true, true, kSettleMs, false});
}

int Set_Joint_EN_State_Block(int sock, unsigned char joint, bool state) {
    // The joint comes first, then the state as 1 or 0: enabling joint 4 sends [4, 1]. The
    // non-blocking form builds the same pair and must stay identical.
    const int pair[2] = {joint, state ? 1 : 0};
    return ack(sock, Set_Joint_En_State_Cmd, std::move(Request("set_joint_en_state").ints("joint_en_state", pair, 2)));
}
int Set_Joint_EN_State_NonBlock(int sock, unsigned char joint, bool state) {
    const int pair[2] = {joint, state ? 1 : 0};
    return send_only(sock, std::move(Request("set_joint_en_state").ints("joint_en_state", pair, 2)));
}
int Set_Joint_EN_State(int sock, unsigned char joint, bool state, bool block) {
    return either(
        sock, block, [&] { return Set_Joint_EN_State_Block(sock, joint, state); },
        [&] { return Set_Joint_EN_State_NonBlock(sock, joint, state); });
}

int Set_Joint_Err_Clear_Block(int sock, unsigned char joint) {
    // The member carries the number of the joint to clear, not an error code, so one call handles
    // one joint.
    return ack(sock, Set_Joint_Clear_Err_Cmd,
               std::move(Request("set_joint_clear_err").integer("joint_clear_err", joint)));
}
int Set_Joint_Err_Clear_NonBlock(int sock, unsigned char joint) {
    return send_only(sock, std::move(Request("set_joint_clear_err").integer("joint_clear_err", joint)));
}
// Both variants run under kSettle, whose time is kSettleMs; the plain drive and enable setters do
// without it.
int Set_Joint_Err_Clear(int sock, unsigned char joint, bool block) {
    return either(
        sock, block, [&] { return Set_Joint_Err_Clear_Block(sock, joint); },
        [&] { return Set_Joint_Err_Clear_NonBlock(sock, joint); }, kSettle);
}

// Drive limits: the same wire forms, never mirrored into the kinematics library.
int Set_Joint_Drive_Speed_Block(int sock, unsigned char joint, float speed) {
    // Takes the same unit as the planner speed, degrees per second, since kDriveSpeed also
    // converts with per_six.
    return set_limit(kDriveSpeed, sock, joint, speed);
}
int Set_Joint_Drive_Speed(int sock, unsigned char joint, float speed) {
    // There is no block choice for drive limits: the call waits for the acknowledgement and reads
    // nothing back.
    return ask(sock, [&] { return Set_Joint_Drive_Speed_Block(sock, joint, speed); });
}
int Set_Joint_Drive_Acc_Block(int sock, unsigned char joint, float acc) {
    return set_limit(kDriveAcc, sock, joint, acc);
}
int Set_Joint_Drive_Acc(int sock, unsigned char joint, float acc) {
    return ask(sock, [&] { return Set_Joint_Drive_Acc_Block(sock, joint, acc); });
}
int Set_Joint_Drive_Min_Pos_Block(int sock, unsigned char joint, float pos) {
    return set_limit(kDriveMinPos, sock, joint, pos);
}
int Set_Joint_Drive_Min_Pos(int sock, unsigned char joint, float pos) {
    return ask(sock, [&] { return Set_Joint_Drive_Min_Pos_Block(sock, joint, pos); });
}
int Set_Joint_Drive_Max_Pos_Block(int sock, unsigned char joint, float pos) {
    return set_limit(kDriveMaxPos, sock, joint, pos);
}
int Set_Joint_Drive_Max_Pos(int sock, unsigned char joint, float pos) {
    return ask(sock, [&] { return Set_Joint_Drive_Max_Pos_Block(sock, joint, pos); });
}

int Get_Joint_Drive_Speed_Block(int sock, float* v) {
    return joint_query(sock, Get_Joint_Drive_Max_Speed_Cmd, "get_joint_drive_max_speed", v);
}
int Get_Joint_Drive_Speed(int sock, float* v) {
    // Plain ask and not synced, so reading a drive limit never overwrites the planner limits held
    // by the kinematics.
    return ask(
        sock, [&] { return Get_Joint_Drive_Speed_Block(sock, v); }, v);
}
int Get_Joint_Drive_Acc_Block(int sock, float* v) {
    return joint_query(sock, Get_Joint_Drive_Max_Acc_Cmd, "get_joint_drive_max_acc", v);
}
int Get_Joint_Drive_Acc(int sock, float* v) {
    return ask(
        sock, [&] { return Get_Joint_Drive_Acc_Block(sock, v); }, v);
}
int Get_Joint_Drive_Min_Pos_Block(int sock, float* v) {
    return joint_query(sock, Get_Joint_Drive_Min_Pos_Cmd, "get_joint_drive_min_pos", v);
}
int Get_Joint_Drive_Min_Pos(int sock, float* v) {
    return ask(
        sock, [&] { return Get_Joint_Drive_Min_Pos_Block(sock, v); }, v);
}
int Get_Joint_Drive_Max_Pos_Block(int sock, float* v) {
    return joint_query(sock, Get_Joint_Drive_Max_Pos_Cmd, "get_joint_drive_max_pos", v);
}
int Get_Joint_Drive_Max_Pos(int sock, float* v) {
    return ask(
        sock, [&] { return Get_Joint_Drive_Max_Pos_Block(sock, v); }, v);
}

int Get_Joint_EN_State_Block(int sock, unsigned char* flags) {
    return joint_query(sock, Get_Joint_En_State_Cmd, "get_joint_en_state", flags);
}
int Get_Joint_EN_State(int sock, unsigned char* flags) {
    return ask(
        sock, [&] { return Get_Joint_EN_State_Block(sock, flags); }, flags);
}

int Get_Joint_Err_Flag_Block(int sock, unsigned short* errors, unsigned short* brakes) {
    return query_into(
        sock, Get_Joint_Err_Flag_Cmd, Request("get_joint_err_flag"),
        [&](const Slot_Joint_Err_Flag& f, const Conn& c) {
            // The number of entries comes from the connection, so both arrays need room for as
            // many values as the arm has joints. Entries beyond that are left untouched.
            std::copy_n(f.err_flag, c.joints, errors);
            std::copy_n(f.brake_state, c.joints, brakes);
        },
        Take::consume, errors, brakes);
}
int Get_Joint_Err_Flag(int sock, unsigned short* errors, unsigned short* brakes) {
    return ask(
        sock, [&] { return Get_Joint_Err_Flag_Block(sock, errors, brakes); }, errors, brakes);
}

int Get_Joint_Software_Version_Block(int sock, int* versions) {
    return joint_query(sock, Get_Joint_Software_Version_Cmd, "get_joint_software_version", versions);
}
int Get_Joint_Software_Version(int sock, int* versions) {
    return ask(
        sock, [&] { return Get_Joint_Software_Version_Block(sock, versions); }, versions);
}

// Calibration answers through the pending-request list.
int Start_Calibrate_Block(int sock) {
    // The key ties the answer to this request, and out_time() limits the wait for it, not the
    // length of the calibration.
    return pending(sock, Request("start_calibrate"), kKeyStartCalibrate, Parser_Start_Calibrate, out_time());
}
int Start_Calibrate_NonBlock(int sock) { return send_only(sock, Request("start_calibrate")); }
int Start_Calibrate(int sock, bool block) {
    return either(
        sock, block, [&] { return Start_Calibrate_Block(sock); }, [&] { return Start_Calibrate_NonBlock(sock); },
        kPendingGuards);
}
int Stop_Calibrate_Block(int sock) {
    // Start and stop share one parser; the different key keeps their answers apart.
    return pending(sock, Request("stop_calibrate"), kKeyStopCalibrate, Parser_Start_Calibrate, out_time());
}
int Stop_Calibrate_NonBlock(int sock) { return send_only(sock, Request("stop_calibrate")); }
int Stop_Calibrate(int sock, bool block) {
    return either(
        sock, block, [&] { return Stop_Calibrate_Block(sock); }, [&] { return Stop_Calibrate_NonBlock(sock); },
        kPendingGuards);
}
int Get_Calibrate_State_Block(int sock, float* states, short* errors, int* code) {
    // All three outputs are checked first, since the parser is handed them only after the answer
    // has arrived.
    if (Status st = need(states, errors, code)) return st;
    char line[NQ_PENDING_TEXT_BYTES];
    // No parser is given because three results have to be filled in. The answer text is copied to
    // line instead and parsed here, in the caller's thread.
    const Status st = pending(sock, Request("get_calibrate_state"), kKeyCalibrateState, nullptr, out_time(), line);
    // line is read only if the wait succeeded, as it is not initialised before. The cast relies on
    // short and uint16_t having the same size; the bits stay as they are, so 65535 shows up as -1
    // in errors.
    return st != NQ_OK ? st : Parser_Get_Calibrate_State(sock, line, states, reinterpret_cast<uint16_t*>(errors), code);
}
int Get_Calibrate_State(int sock, float* states, short* errors, int* code) {
    // Goes through dispatch because this call needs kPendingGuards, and the pointer check is
    // passed in as a ready result.
    return dispatch(kPendingGuards, sock, need(states, errors, code),
                    [&] { return Get_Calibrate_State_Block(sock, states, errors, code); });
}

// Soft-limit recovery: the acknowledgement, then (send-and-wait) the finish
// notice. The notice wait is bounded so a lost connection cannot hold the
// caller forever.
namespace {
// 120000 ms are two minutes, the allowance for the recovery movement.
constexpr int kRecoveryLimitMs = 120000;

// Both modes wait for the acknowledgement, including the one called non-blocking; wait_notice only
// decides whether the finish of the movement is awaited too.
Status soft_limit_fix(int sock, bool wait_notice) {
    Conn c;
    Request req("auto_fix_joint_over_soft_limit");
    if (wait_notice) {
        // Move_Cmd is listed here as well, so that it is cleared before the request is queued. A
        // finish notice left from an earlier movement would otherwise end the wait below at once.
        // Clearing later could wipe out a quick answer.
        if (Status st =
                clear_and_queue(sock, &c, std::move(req), kRequestBytes, Auto_Fix_Joint_Over_Soft_Limit_Cmd, Move_Cmd))
            return st;
    } else if (Status st =
                   clear_and_queue(sock, &c, std::move(req), kRequestBytes, Auto_Fix_Joint_Over_Soft_Limit_Cmd)) {
        return st;
    }
    // c was filled in by clear_and_queue, so this step must come after it. An expired wait returns
    // here, before the slot is read.
    if (Status st = await(Auto_Fix_Joint_Over_Soft_Limit_Cmd, c, out_time())) return st;
    const Status st = nq::slot::take_consume(Auto_Fix_Joint_Over_Soft_Limit_Cmd, c);
    // If the controller refused the recovery no movement starts, so waiting for a finish notice
    // would only run into the time limit.
    if (st != NQ_OK || !wait_notice) return st;
    return any_finish(c, out_time_plus(kRecoveryLimitMs));
}
}  // namespace

// Returns after the recovery movement has finished, or with an error if the notice does not come
// in time.
int Auto_Fix_Joint_Over_Soft_Limit_Block(int sock) { return soft_limit_fix(sock, true); }
// Success means the controller has accepted the recovery; the arm may still be moving.
int Auto_Fix_Joint_Over_Soft_Limit_NonBlock(int sock) { return soft_limit_fix(sock, false); }
int Auto_Fix_Joint_Over_Soft_Limit(int sock, bool block) {
    return either(
        sock, block, [&] { return Auto_Fix_Joint_Over_Soft_Limit_Block(sock); },
        [&] { return Auto_Fix_Joint_Over_Soft_Limit_NonBlock(sock); });
}
