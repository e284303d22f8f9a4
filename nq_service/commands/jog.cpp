// Jogging, stepping and the teach frame.
#include "commands/family.h"
#include "commands/motion_rows.h"
#include "commands/motion_wait.h"
#include "nq_motion.h"

using namespace nq::cmd;

namespace {

// Zero means the negative direction and each other value the positive one, so 1 and 255 both give
// "pos".
const char* direction(uint8_t d) { return d != 0 ? "pos" : "neg"; }

// Axis words by type (0..2); null leaves the member out.
const char* axis(int type, const char* const (&words)[3]) { return type >= 0 && type <= 2 ? words[type] : nullptr; }
// The tables are indexed directly by the teach mode, so their order must match the enumerator
// values: 0 gives "x", 1 gives "y" and 2 gives "z".
constexpr const char* kPosTeach[3] = {"x", "y", "z"};
constexpr const char* kOrtTeach[3] = {"rx", "ry", "rz"};
// Steps use words of their own, so the teach tables cannot be reused for axis_step.
constexpr const char* kPosStep[3] = {"x_step", "y_step", "z_step"};
constexpr const char* kOrtStep[3] = {"rx_step", "ry_step", "rz_step"};

Request joint_teach(uint8_t joint, uint8_t dir, uint8_t v) {
    Request r("set_joint_teach");
    // Joint number and v go out as given; only the direction is turned into a word.
    r.integer("teach_joint", joint).text("direction", direction(dir)).integer("v", v);
    return r;
}

Request axis_teach(const char* word, const char* axis_word, uint8_t dir, uint8_t v) {
    Request r(word);
    // A type outside 0..2 arrives here as null. The request is still sent, with direction and v
    // but without "teach_type".
    if (axis_word) r.text("teach_type", axis_word);
    r.text("direction", direction(dir)).integer("v", v);
    return r;
}

// A joint step carries its size with a fraction: [joint, step x 1000].
Request joint_step(uint8_t joint, float step, uint8_t v) {
    // Joint and step share one float array, so the joint number is converted too; a byte fits a
    // float exactly. Joint 3 with a step of 1.5 becomes [3, 1500].
    const float pair[2] = {static_cast<float>(joint), step * 1000.0f};
    Request r("set_joint_step");
    r.floats("joint_step", pair, 2).integer("v", v);
    return r;
}

// The caller supplies the factor because the two step commands use different wire scales: 1000000
// for position and 1000 for orientation. As with teaching, a null axis word leaves out its member
// only.
Request axis_step(const char* word, const char* axis_word, float step, float factor, uint8_t v) {
    Request r(word);
    if (axis_word) r.text("step_type", axis_word);
    r.scaled("step", step * factor).integer("v", v);
    return r;
}

Request teach_frame(int frame_type) {
    Request r("set_teach_frame");
    r.integer("frame_type", frame_type);
    return r;
}

}  // namespace

// Waits for the acknowledgement of the teach command, not for the end of the movement;
// Teach_Stop_Cmd is the command that ends it.
int Joint_Teach_Cmd_Block(int sock, uint8_t joint, uint8_t dir, uint8_t v) {
    return ack(sock, Joint_Teach_Cmd_Cmd, joint_teach(joint, dir, v));
}
int Joint_Teach_Cmd_NonBlock(int sock, uint8_t joint, uint8_t dir, uint8_t v) {
    return send_only(sock, joint_teach(joint, dir, v));
}
int Joint_Teach_Cmd(int sock, uint8_t joint, uint8_t dir, uint8_t v, bool block) {
    return either(
        sock, block, [&] { return Joint_Teach_Cmd_Block(sock, joint, dir, v); },
        [&] { return Joint_Teach_Cmd_NonBlock(sock, joint, dir, v); });
}

int Pos_Teach_Cmd_Block(int sock, POS_TEACH_MODES type, uint8_t dir, uint8_t v) {
    // Position and orientation teaching use the same builder and differ in request word, axis
    // table and reply slots. These three must be changed together.
    return ack(sock, Pos_Teach_Cmd_Cmd, axis_teach("set_pos_teach", axis(type, kPosTeach), dir, v));
}
int Pos_Teach_Cmd_NonBlock(int sock, POS_TEACH_MODES type, uint8_t dir, uint8_t v) {
    return send_only(sock, axis_teach("set_pos_teach", axis(type, kPosTeach), dir, v));
}
int Pos_Teach_Cmd(int sock, POS_TEACH_MODES type, uint8_t dir, uint8_t v, bool block) {
    return either(
        sock, block, [&] { return Pos_Teach_Cmd_Block(sock, type, dir, v); },
        [&] { return Pos_Teach_Cmd_NonBlock(sock, type, dir, v); });
}

int Ort_Teach_Cmd_Block(int sock, ORT_TEACH_MODES type, uint8_t dir, uint8_t v) {
    return ack(sock, Ort_Teach_Cmd_Cmd, axis_teach("set_ort_teach", axis(type, kOrtTeach), dir, v));
}
int Ort_Teach_Cmd_NonBlock(int sock, ORT_TEACH_MODES type, uint8_t dir, uint8_t v) {
    return send_only(sock, axis_teach("set_ort_teach", axis(type, kOrtTeach), dir, v));
}
int Ort_Teach_Cmd(int sock, ORT_TEACH_MODES type, uint8_t dir, uint8_t v, bool block) {
    return either(
        sock, block, [&] { return Ort_Teach_Cmd_Block(sock, type, dir, v); },
        [&] { return Ort_Teach_Cmd_NonBlock(sock, type, dir, v); });
}

// Stopping has no parameters and so needs no request builder: the macro gets the three function
// names, the request word and the reply slots.
NQ_PLAIN_ACK_COMMAND(Teach_Stop_Cmd, Teach_Stop_Cmd_Blcok, Teach_Stop_Cmd_NonBlcok, "set_stop_teach",
                     Teach_Stop_Cmd_Cmd)

// Steps end with the arm's finish notice, or when the arm stands still.
int Joint_Step_Cmd_Block(int sock, uint8_t joint, float step, uint8_t v) {
    // Waits through step_wait and not ack, so this call can last as long as the movement itself.
    return step_wait(sock, joint_step(joint, step, v));
}
int Joint_Step_Cmd_NonBlock(int sock, uint8_t joint, float step, uint8_t v) {
    // Returns once the request is handed over, so the joint may still be moving when the caller
    // goes on.
    return send_only(sock, joint_step(joint, step, v));
}
int Joint_Step_Cmd(int sock, uint8_t joint, float step, uint8_t v, bool block) {
    return either(
        sock, block, [&] { return Joint_Step_Cmd_Block(sock, joint, step, v); },
        [&] { return Joint_Step_Cmd_NonBlock(sock, joint, step, v); });
}

int Pos_Step_Cmd_Block(int sock, POS_TEACH_MODES type, float step, uint8_t v) {
    // Position steps use the larger factor: a step of 0.01 goes out as 10000. The non-blocking
    // form must keep the same factor, or the two would move by different distances.
    return step_wait(sock, axis_step("set_pos_step", axis(type, kPosStep), step, 1000000.0f, v));
}
int Pos_Step_Cmd_NonBlock(int sock, POS_TEACH_MODES type, float step, uint8_t v) {
    return send_only(sock, axis_step("set_pos_step", axis(type, kPosStep), step, 1000000.0f, v));
}
int Pos_Step_Cmd(int sock, POS_TEACH_MODES type, float step, uint8_t v, bool block) {
    return either(
        sock, block, [&] { return Pos_Step_Cmd_Block(sock, type, step, v); },
        [&] { return Pos_Step_Cmd_NonBlock(sock, type, step, v); });
}

int Ort_Step_Cmd_Block(int sock, ORT_TEACH_MODES type, float step, uint8_t v) {
    // Orientation steps use the factor 1000: a step of 0.1 goes out as 100.
    return step_wait(sock, axis_step("set_ort_step", axis(type, kOrtStep), step, 1000.0f, v));
}
int Ort_Step_Cmd_NonBlock(int sock, ORT_TEACH_MODES type, float step, uint8_t v) {
    return send_only(sock, axis_step("set_ort_step", axis(type, kOrtStep), step, 1000.0f, v));
}
int Ort_Step_Cmd(int sock, ORT_TEACH_MODES type, float step, uint8_t v, bool block) {
    return either(
        sock, block, [&] { return Ort_Step_Cmd_Block(sock, type, step, v); },
        [&] { return Ort_Step_Cmd_NonBlock(sock, type, step, v); });
}

// The frame number is sent as given, and the acknowledgement is the only check of it on this path.
int Set_Teach_Frame_Block(int sock, int frame_type) { return ack(sock, Set_Teach_Frame_Cmd, teach_frame(frame_type)); }
int Set_Teach_Frame_NonBlock(int sock, int frame_type) { return send_only(sock, teach_frame(frame_type)); }
int Set_Teach_Frame(int sock, int frame_type, bool block) {
    return either(
        sock, block, [&] { return Set_Teach_Frame_Block(sock, frame_type); },
        [&] { return Set_Teach_Frame_NonBlock(sock, frame_type); });
}

int Get_Teach_Frame_Block(int sock, int* frame_type) {
    // Rejects a null pointer before a request goes out, which also covers callers that use the
    // blocking function directly.
    if (!frame_type) return NQ_ERR_ARGUMENT;
    return whole_query(sock, Get_Teach_Frame_Cmd, "get_teach_frame", frame_type);
}
int Get_Teach_Frame(int sock, int* frame_type) {
    return ask(
        sock, [&] { return Get_Teach_Frame_Block(sock, frame_type); }, frame_type);
}
