// The lift and the extension joint: settings, state queries and the two axes'
// moves with their waits for the device's finish notice.
#include "commands/family.h"
#include "commands/lift_wait.h"
#include "commands/motion_wait.h"
#include "commands/pending.h"
#include "nq_lift.h"
#include "nq_parsers.h"

using namespace nq::cmd;

namespace {

// Extra time the axes' pending and finish waits allow for travel.
constexpr int kTravelMs = 120000;

// The dispatcher of the extension joint's position move settles first.
constexpr Guards kSettle{true, false, kSettleMs, false};

// Serves both "set_lift" and "set_lift_height", so a change to the member names or their order
// here reaches both commands. The std::move lets the returned Request take over the contents of
// the temporary that the chained calls filled, which ends with this statement.
Request lift(const char* word, int height, int speed) {
    return std::move(Request(word).integer("height", height).integer("speed", speed));
}
Request lift_speed(int speed) { return std::move(Request("set_lift_speed").integer("speed", speed)); }
Request expand_speed(int speed) { return std::move(Request("expand_set_speed").integer("speed", speed)); }
// The position goes ahead of the speed, in the same order as the parameters. Both are plain ints,
// so a swapped pair would compile and be sent unnoticed.
Request expand_pos(int pos, int speed) {
    return std::move(Request("expand_set_pos").integer("pos", pos).integer("speed", speed));
}

}  // namespace

// Registers under kKeySetLift and has the answer read by Parser_Set_Hand. The limit is the normal
// time-out plus 120000 ms, because the wait spans the lift's travel and not just the exchange.
int Set_Lift_Block(int sock, int height, int speed) {
    return pending(sock, lift("set_lift", height, speed), kKeySetLift, Parser_Set_Hand, out_time_plus(kTravelMs));
}
// The same command word as the send-and-wait form: the controller and the
// reply routing know "set_lift" only.
int Set_Lift_NonBlock(int sock, int height, int speed) { return send_only(sock, lift("set_lift", height, speed)); }
// Both branches build the same request, so block changes only the waiting. The pending-request
// guards are passed explicitly here; the height move below leaves them at their default because it
// does not go through pending().
int Set_Lift(int sock, int height, int speed, bool block) {
    return either(
        sock, block, [&] { return Set_Lift_Block(sock, height, speed); },
        [&] { return Set_Lift_NonBlock(sock, height, speed); }, kPendingGuards);
}

// A speed setting involves no travel, so the plain time-out is enough and kTravelMs is not added.
int Set_Lift_Speed_Block(int sock, int speed) {
    return pending(sock, lift_speed(speed), kKeySetLiftSpeed, Parser_Set_Hand, out_time());
}
int Set_Lift_Speed_NonBlock(int sock, int speed) { return send_only(sock, lift_speed(speed)); }
// Takes no block flag and goes through the send-only form, so its result does not carry the
// controller's answer. A caller that needs that answer uses Set_Lift_Speed_Block.
int Set_Lift_Speed(int sock, int speed) {
    return ask(sock, [&] { return Set_Lift_Speed_NonBlock(sock, speed); });
}

// No limit is passed because lift_move sets its own for the acceptance and for the travel. While
// it waits it polls Get_Lift_State_Block on the same socket, so that query is part of this move.
int Set_Lift_Height_BLock(int sock, int height, int speed) {
    return lift_move(sock, lift("set_lift_height", height, speed));
}
// Waits for the acceptance only, not for the lift to arrive.
int Set_Lift_Height_NonBLock(int sock, int height, int speed) {
    return ack(sock, Set_Lift_Height_Cmd, lift("set_lift_height", height, speed), out_time_max());
}
int Set_Lift_Height(int sock, int height, int speed, bool block) {
    return either(
        sock, block, [&] { return Set_Lift_Height_BLock(sock, height, speed); },
        [&] { return Set_Lift_Height_NonBLock(sock, height, speed); });
}

// Every output is required: one null pointer ends the call before a request is built. lift_move's
// watch calls this form during a move and takes any mode other than 0 as the lift still moving, so
// the meaning of mode matters beyond this query.
int Get_Lift_State_Block(int sock, int* height, int* current, int* err_flag, int* mode) {
    if (Status st = need(height, current, err_flag, mode)) return st;
    return query(sock, Get_Lift_State_Cmd, Request("get_lift_state"), [&](const Slot_Lift_State& s, const Conn&) {
        *height = s.height;
        *current = s.current;
        *err_flag = s.err_flag;
        *mode = s.mode;
    });
}
int Get_Lift_State(int sock, int* height, int* current, int* err_flag, int* mode) {
    return ask(
        sock, [&] { return Get_Lift_State_Block(sock, height, current, err_flag, mode); }, height, current, err_flag,
        mode);
}

// Waits with out_time_max(), as the version and state queries of this joint do, while
// Expand_Config_Block keeps the default limit of ack().
int Expand_Set_Version_BLock(int sock, int expand_version) {
    return ack(sock, Expand_Set_Version_Cmd,
               std::move(Request("expand_set_version").integer("expand_version", expand_version)), out_time_max());
}
int Expand_Set_Version(int sock, int expand_version) {
    return ask(sock, [&] { return Expand_Set_Version_BLock(sock, expand_version); });
}

int Expand_Get_Version_BLock(int sock, int* expand_version) {
    if (!expand_version) return NQ_ERR_ARGUMENT;
    return query(sock, Expand_Get_Version_Cmd, Request("expand_get_version"), whole_into(expand_version), Take::consume,
                 out_time_max());
}
int Expand_Get_Version(int sock, int* expand_version) {
    return ask(
        sock, [&] { return Expand_Get_Version_BLock(sock, expand_version); }, expand_version);
}

// The output order differs from the lift's query: here err_flag comes before current, there
// current comes before err_flag. All are int pointers, so the compiler does not catch a call
// written in the other order.
int Expand_Get_State_BLock(int sock, int* pos, int* err_flag, int* current, int* mode) {
    if (Status st = need(pos, err_flag, current, mode)) return st;
    return query(
        sock, Expand_Get_State_Cmd, Request("expand_get_state"),
        [&](const Slot_Expand_State& s, const Conn&) {
            *pos = s.pos;
            *err_flag = s.err_flag;
            *current = s.current;
            *mode = s.mode;
        },
        Take::consume, out_time_max());
}
int Expand_Get_State(int sock, int* pos, int* err_flag, int* current, int* mode) {
    return ask(
        sock, [&] { return Expand_Get_State_BLock(sock, pos, err_flag, current, mode); }, pos, err_flag, current, mode);
}

int Expand_Config_Block(int sock, int rpm_max, int rpm_acc, int conversin_coe) {
    return ack(sock, Expand_Config_Cmd,
               std::move(Request("expand_config")
                             .integer("rpm_max", rpm_max)
                             .integer("rpm_acc", rpm_acc)
                             .integer("conversin_coe", conversin_coe)));
}
int Expand_Config(int sock, int rpm_max, int rpm_acc, int conversin_coe) {
    return ask(sock, [&] { return Expand_Config_Block(sock, rpm_max, rpm_acc, conversin_coe); });
}

// The reply is taken as one whole ExpandConfig instead of member by member, so the slot and the
// caller's structure have to stay the same type.
int Expand_Get_Config_Block(int sock, ExpandConfig* config) {
    if (!config) return NQ_ERR_ARGUMENT;
    return whole_query(sock, Expand_Get_Config_Cmd, "expand_get_config", config);
}
int Expand_Get_Config(int sock, ExpandConfig* config) {
    return ask(
        sock, [&] { return Expand_Get_Config_Block(sock, config); }, config);
}

// A speed command is also waited for until the extension joint's finish notice, hence the 120000
// ms on top of the time-out. Running out of it gives 7, and a notice from another device gives 12.
int Expand_Set_Speed_Block(int sock, int speed) {
    return expand_move(sock, expand_speed(speed), out_time_plus(kTravelMs));
}
int Expand_Set_Speed_NonBlock(int sock, int speed) { return send_only(sock, expand_speed(speed)); }
int Expand_Set_Speed(int sock, int speed, bool block) {
    return either(
        sock, block, [&] { return Expand_Set_Speed_Block(sock, speed); },
        [&] { return Expand_Set_Speed_NonBlock(sock, speed); });
}

// Uses the same wait and limit as the speed form; only the request differs. Called directly, it
// skips the settling that Expand_Set_Pos asks for.
int Expand_Set_Pos_Block(int sock, int pos, int speed) {
    return expand_move(sock, expand_pos(pos, speed), out_time_plus(kTravelMs));
}
int Expand_Set_Pos_NonBlock(int sock, int pos, int speed) { return send_only(sock, expand_pos(pos, speed)); }
// kSettle belongs to the dispatcher, so it applies whether block is true or false.
// Expand_Set_Speed has no such argument and keeps the default guards.
int Expand_Set_Pos(int sock, int pos, int speed, bool block) {
    return either(
        sock, block, [&] { return Expand_Set_Pos_Block(sock, pos, speed); },
        [&] { return Expand_Set_Pos_NonBlock(sock, pos, speed); }, kSettle);
}
