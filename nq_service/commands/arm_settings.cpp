// Arm-level settings and their queries.
#include "commands/family.h"
#include "commands/motion_rows.h"
#include "link/shared_int.h"
#include "nq_motion.h"

using namespace nq::cmd;

// Builds the requests that set or read arm-level settings and passes them to the shared command
// helpers. Setters come in three forms: the _Block one goes through ack, the _NonBlock one through
// send_only, and the plain name hands both to either along with the block flag. Getters have a
// _Block form that runs the query and a plain form that wraps it in ask. The one state kept here
// is lwt, which follows the fourth DH value whenever DH data is set or read.
float lwt = 0.0f;

namespace {

// Gathers the five values in argument order into one array under a single key, with a factor of 10
// where the joint offsets and dynamic parameters use 1000.
Request dh_data(float d1, float d2, float d3, float d4, float d5) {
    const float d[5] = {d1, d2, d3, d4, d5};
    Request r("set_DH_data");
    r.scaled_array("data", d, 5, 10.0f);
    return r;
}

// Gives back a builder rather than a finished request, because the connection has to be known to
// write the joints. It holds the caller's pointer, not the values, so the array must stay valid
// until the builder has run.
auto zero_offset(const float* offsets) {
    return [offsets](const Conn& c) {
        Request r("set_joint_zero_offset");
        r.joints("offset", offsets, 1000.0f, c);
        return r;
    };
}

// Twelve parameters, fourteen on seven-joint arms, each x 1000 with its fraction.
// Fourteen such values print longer than the common request buffer, so this
// request gets the largest one.
constexpr std::size_t kDynamicParmBytes = kMaxRequestBytes;
// The count depends on the connection, so this too is a builder that keeps the caller's pointer.
// The array must hold 14 values on a seven-joint arm and 12 otherwise; the length can't be checked
// here. A value of 0.5 goes out as 500.
auto dynamic_parm(const float* parms) {
    return [parms](const Conn& c) {
        float wire[14];
        const int n = c.seventh ? 14 : 12;
        for (int i = 0; i < n; ++i) wire[i] = parms[i] * 1000.0f;
        Request r("set_arm_dynamic_parm");
        r.floats("parm", wire, n);
        return r;
    };
}

// A request with one integer under one key; the collision stage uses it as well as the servo
// switch.
Request servo(const char* word, const char* key, int state) {
    Request r(word);
    r.integer(key, state);
    return r;
}

// A limit read back: the reply's integer / 1000 (the parser divides).
Status limit_query(int sock, Reply_Slot_Of<float> (&slot)[NQ_MAX_CONNECTIONS], const char* word, float* out) {
    // Turned down before anything is sent, as there would be nowhere to put the answer. The slot
    // parameter is a reference to an array of NQ_MAX_CONNECTIONS entries, so a slot array of
    // another size doesn't compile.
    if (!out) return NQ_ERR_ARGUMENT;
    return whole_query(sock, slot, word, out);
}

// The writes to lwt in these commands all come through here, so they all use store_shared; a plain
// assignment would bypass it.
void keep_lwt(float d4) { nq::store_shared(lwt, d4); }

}  // namespace

// Tool-centre limits: {"command": word, key: int(value x 1000)}.
NQ_LIMIT_COMMAND(Set_Arm_Line_Speed, Set_Arm_Line_Speed_Block, Set_Arm_Line_Speed_NonBlock, "set_arm_max_line_speed",
                 "arm_line_speed", Set_Arm_Max_Line_Speed_Cmd)
NQ_LIMIT_COMMAND(Set_Arm_Line_Acc, Set_Arm_Line_Acc_Block, Set_Arm_Line_Acc_NonBlock, "set_arm_max_line_acc",
                 "arm_line_acc", Set_Arm_Max_Line_Acc_Cmd)
NQ_LIMIT_COMMAND(Set_Arm_Angular_Speed, Set_Arm_Angular_Speed_Block, Set_Arm_Angular_Speed_NonBlock,
                 "set_arm_max_angular_speed", "arm_angular_speed", Set_Arm_Max_Angular_Speed_Cmd)
NQ_LIMIT_COMMAND(Set_Arm_Angular_Acc, Set_Arm_Angular_Acc_Block, Set_Arm_Angular_Acc_NonBlock,
                 "set_arm_max_angular_acc", "arm_angular_acc", Set_Arm_Max_Angular_Acc_Cmd)

NQ_PLAIN_ACK_COMMAND(Set_Arm_Tip_Init, Set_Arm_Tip_Init_Block, Set_Arm_Tip_Init_NonBlock, "set_arm_init",
                     Set_Arm_Tip_Init_Cmd)

int Set_Collision_Stage_Block(int sock, int stage) {
    // The stage goes out as given, without a range check at this level.
    return ack(sock, Set_Collision_Stage_Cmd, servo("set_collision_stage", "collision_stage", stage));
}
int Set_Collision_Stage_NonBlock(int sock, int stage) {
    return send_only(sock, servo("set_collision_stage", "collision_stage", stage));
}
int Set_Collision_Stage(int sock, int stage, bool block) {
    // Both forms are passed as lambdas, so nothing is sent until one of them is called.
    return either(
        sock, block, [&] { return Set_Collision_Stage_Block(sock, stage); },
        [&] { return Set_Collision_Stage_NonBlock(sock, stage); });
}

int Set_DH_Data_Block(int sock, float d1, float d2, float d3, float d4, float d5) {
    const Status st = ack(sock, Set_DH_Data_Cmd, dh_data(d1, d2, d3, d4, d5));
    // Stored only once the command has succeeded, so a refused or unanswered one leaves the
    // earlier value in place.
    if (st == NQ_OK) keep_lwt(d4);
    return st;
}
// Kept before sending: the send-only form cannot know the controller's verdict.
int Set_DH_Data_NonBlock(int sock, float d1, float d2, float d3, float d4, float d5) {
    // A later Get_DH_Data that succeeds replaces this with the value the controller reports.
    keep_lwt(d4);
    return send_only(sock, dh_data(d1, d2, d3, d4, d5));
}
int Set_DH_Data(int sock, float d1, float d2, float d3, float d4, float d5, bool block) {
    return either(
        sock, block, [&] { return Set_DH_Data_Block(sock, d1, d2, d3, d4, d5); },
        [&] { return Set_DH_Data_NonBlock(sock, d1, d2, d3, d4, d5); });
}

int Set_Joint_Zero_Offset_Block(int sock, const float* offsets) {
    // Checked here as well as in the plain form, because callers can use this form directly and
    // the builder reads the array without a check of its own.
    if (!offsets) return NQ_ERR_ARGUMENT;
    return ack(sock, Set_Joint_Zero_OffSet_Cmd, zero_offset(offsets));
}
int Set_Joint_Zero_Offset_NonBlock(int sock, const float* offsets) {
    if (!offsets) return NQ_ERR_ARGUMENT;
    return send_only(sock, zero_offset(offsets));
}
int Set_Joint_Zero_Offset(int sock, const float* offsets, bool block) {
    return either(
        sock, block, [&] { return Set_Joint_Zero_Offset_Block(sock, offsets); },
        [&] { return Set_Joint_Zero_Offset_NonBlock(sock, offsets); }, Guards{}, need(offsets));
}

int Set_Arm_Dynamic_Parm_Block(int sock, const float* parms) {
    if (!parms) return NQ_ERR_ARGUMENT;
    // The buffer size is the last argument, so out_time() before it has to be written out, unlike
    // in the other setters.
    return ack(sock, Set_ARM_Dynamic_Parm_Cmd, dynamic_parm(parms), out_time(), kDynamicParmBytes);
}
int Set_Arm_Dynamic_Parm_NonBlock(int sock, const float* parms) {
    if (!parms) return NQ_ERR_ARGUMENT;
    // Needs the same enlarged size as the blocking form, since the request is just as long.
    return send_only(sock, dynamic_parm(parms), kDynamicParmBytes);
}
int Set_Arm_Dynamic_Parm(int sock, const float* parms, bool block) {
    return either(
        sock, block, [&] { return Set_Arm_Dynamic_Parm_Block(sock, parms); },
        [&] { return Set_Arm_Dynamic_Parm_NonBlock(sock, parms); }, Guards{}, need(parms));
}

int Set_Arm_Servo_State_Block(int sock, bool state) {
    // The flag is sent as the integer 1 or 0, not as a JSON true or false.
    return ack(sock, Set_Arm_Servo_State_Cmd, servo("set_arm_servo", "arm_servo", state ? 1 : 0));
}
int Set_Arm_Servo_State_NonBlock(int sock, bool state) {
    return send_only(sock, servo("set_arm_servo", "arm_servo", state ? 1 : 0));
}
int Set_Arm_Servo_State(int sock, bool state, bool block) {
    return either(
        sock, block, [&] { return Set_Arm_Servo_State_Block(sock, state); },
        [&] { return Set_Arm_Servo_State_NonBlock(sock, state); });
}

int Get_Arm_Line_Speed_Block(int sock, float* speed) {
    // The slot and the command word must name the same limit: all four limit queries share one
    // helper and one type, so the compiler wouldn't notice a mix-up.
    return limit_query(sock, Get_Arm_Max_Line_Speed_Cmd, "get_arm_max_line_speed", speed);
}
int Get_Arm_Line_Speed(int sock, float* speed) {
    return ask(
        sock, [&] { return Get_Arm_Line_Speed_Block(sock, speed); }, speed);
}
int Get_Arm_Line_Acc_Block(int sock, float* acc) {
    return limit_query(sock, Get_Arm_Max_Line_Acc_Cmd, "get_arm_max_line_acc", acc);
}
int Get_Arm_Line_Acc(int sock, float* acc) {
    return ask(
        sock, [&] { return Get_Arm_Line_Acc_Block(sock, acc); }, acc);
}
int Get_Arm_Angular_Speed_Block(int sock, float* speed) {
    return limit_query(sock, Get_Arm_Max_Angular_Speed_Cmd, "get_arm_max_angular_speed", speed);
}
int Get_Arm_Angular_Speed(int sock, float* speed) {
    return ask(
        sock, [&] { return Get_Arm_Angular_Speed_Block(sock, speed); }, speed);
}
int Get_Arm_Angular_Acc_Block(int sock, float* acc) {
    return limit_query(sock, Get_Arm_Max_Angular_Acc_Cmd, "get_arm_max_angular_acc", acc);
}
int Get_Arm_Angular_Acc(int sock, float* acc) {
    return ask(
        sock, [&] { return Get_Arm_Angular_Acc_Block(sock, acc); }, acc);
}

int Get_Collision_Stage_Block(int sock, int* stage) {
    // This goes straight to whole_query, as limit_query takes floats, so the null check is
    // repeated here.
    if (!stage) return NQ_ERR_ARGUMENT;
    return whole_query(sock, Get_Collision_Stage_Cmd, "get_collision_stage", stage);
}
int Get_Collision_Stage(int sock, int* stage) {
    return ask(
        sock, [&] { return Get_Collision_Stage_Block(sock, stage); }, stage);
}

int Get_Tool_Software_Version_Block(int sock, int* version) {
    if (!version) return NQ_ERR_ARGUMENT;
    return whole_query(sock, Get_Tool_SoftWare_Version_Cmd, "get_tool_software_version", version);
}
int Get_Tool_Software_Version(int sock, int* version) {
    return ask(
        sock, [&] { return Get_Tool_Software_Version_Block(sock, version); }, version);
}

int Get_DH_Data_Block(int sock, float* d1, float* d2, float* d3, float* d4, float* d5) {
    // One missing pointer turns down the whole call before the request goes out, because the
    // callback below writes all five without looking.
    if (need(d1, d2, d3, d4, d5)) return NQ_ERR_ARGUMENT;
    const Status st = query(sock, Get_DH_Data_Cmd, Request("get_DH_data"), [&](const Slot_DH_Data& dh, const Conn&) {
        *d1 = dh.d[0];
        *d2 = dh.d[1];
        *d3 = dh.d[2];
        *d4 = dh.d[3];
        *d5 = dh.d[4];
    });
    // Brings lwt in line with what the controller holds, including a change made by another
    // client. *d4 is read only after success, since a failed query may have left it unset.
    if (st == NQ_OK) keep_lwt(*d4);
    return st;
}
int Get_DH_Data(int sock, float* d1, float* d2, float* d3, float* d4, float* d5) {
    return ask(
        sock, [&] { return Get_DH_Data_Block(sock, d1, d2, d3, d4, d5); }, d1, d2, d3, d4, d5);
}
