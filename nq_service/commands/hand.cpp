// Dexterous hand: postures and sequences (the hand's finish notice ends them),
// finger arrays, speed and force.
#include "commands/device_motion.h"
#include "commands/family.h"
#include "commands/value_rows.h"
#include "link/short_windows.h"
#include "nq_hand.h"

using namespace nq::cmd;

namespace {

// The finger arrays arrive as bare pointers, so their length cannot be checked: a caller must
// supply at least six ints.
constexpr int kFingers = 6;
// Added on top of a base limit, not used alone: postures add it to out_time, sequences to
// out_time_max.
constexpr int kMotionExtraMs = 30000;
// Follow commands stream: their acknowledgement is short-lived.
constexpr int kFollowAckMs = 100;

// A posture or sequence: "block": true only when the call waits for the move.
Request numbered(const char* word, const char* key, int n, bool wait) {
    Request r(word);
    r.integer(key, n);
    // Without waiting, the member is left out altogether, unlike most gripper moves, which send 0.
    if (wait) r.flag("block", true);
    return r;
}

// A null array leaves the request invalid (19, nothing sent).
Request fingers(const char* word, const char* key, const int* v) {
    Request r(word);
    r.ints(key, v, kFingers);
    return r;
}

// The hand's own notice ends the move; other devices' notices are passed over.
Status hand_motion(int sock, Request&& req, Reply_Slot (&ack_slot)[NQ_MAX_CONNECTIONS], Limit limit) {
    return device_motion(sock, req, end_effector_move(&ack_slot, kHand, OtherNotice::skip, limit));
}

// Has the same parameters as follow_ack, so that NQ_FINGERS_COMMAND can take either one as its
// wait argument. It gives no limit and so gets the default of ack.
Status plain_ack(int sock, Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], Request&& req) {
    return ack(sock, slots, std::move(req));
}

Status follow_ack(int sock, Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], Request&& req) {
    return ack(sock, slots, std::move(req), nq::short_window_ms(kFollowAckMs));
}

}  // namespace

int Set_Hand_Posture_Block(int sock, int posture_num) {
    return hand_motion(sock, numbered("set_hand_posture", "posture_num", posture_num, true), Set_Hand_Posture_Cmd,
                       out_time_plus(kMotionExtraMs));
}
// NonBlock still waits for the acknowledgement; what it skips is the finish notice. It can
// therefore return while the hand is moving.
int Set_Hand_Posture_NonBlock(int sock, int posture_num) {
    return ack(sock, Set_Hand_Posture_Cmd, numbered("set_hand_posture", "posture_num", posture_num, false));
}
int Set_Hand_Posture(int sock, int posture_num, bool block) {
    return either(
        sock, block, [&] { return Set_Hand_Posture_Block(sock, posture_num); },
        [&] { return Set_Hand_Posture_NonBlock(sock, posture_num); });
}

// Uses the longer base limit, out_time_max, where a posture uses out_time.
int Set_Hand_Seq_Block(int sock, int seq_num) {
    return hand_motion(sock, numbered("set_hand_seq", "seq_num", seq_num, true), Set_Hand_Seq_Cmd,
                       out_time_max_plus(kMotionExtraMs));
}
int Set_Hand_Seq_NonBlock(int sock, int seq_num) {
    return ack(sock, Set_Hand_Seq_Cmd, numbered("set_hand_seq", "seq_num", seq_num, false));
}
// Both forms use Set_Hand_Seq_Cmd for the acknowledgement; block decides whether the finish notice
// is awaited as well.
int Set_Hand_Seq(int sock, int seq_num, bool block) {
    return either(
        sock, block, [&] { return Set_Hand_Seq_Block(sock, seq_num); },
        [&] { return Set_Hand_Seq_NonBlock(sock, seq_num); });
}

// Six finger values under key, acknowledged in slot by wait; the dispatcher
// refuses a null array.
#define NQ_FINGERS_COMMAND(Dispatcher, BlockForm, SendOnlyForm, word, key, slot, wait)                            \
    int BlockForm(int sock, const int* v) { return wait(sock, slot, fingers(word, key, v)); }                     \
    int SendOnlyForm(int sock, const int* v) { return send_only(sock, fingers(word, key, v)); }                   \
    int Dispatcher(int sock, const int* v, bool block) {                                                          \
        return either(                                                                                            \
            sock, block, [&] { return BlockForm(sock, v); }, [&] { return SendOnlyForm(sock, v); }, {}, need(v)); \
    }

// Each use defines three functions. The BlockForm and SendOnlyForm have no null test of their own
// and rely on the invalid request that fingers builds, while the dispatcher checks v up front. The
// angle command waits through plain_ack; the two follow commands use follow_ack, so at a high call
// rate a missing answer holds the caller only for the short window. Their words lack the set_
// prefix, and both angle commands share the key hand_angle, so word and slot tell them apart.
NQ_FINGERS_COMMAND(Set_Hand_Angle, Set_Hand_Angle_Block, Set_Hand_Angle_NonBlock, "set_hand_angle", "hand_angle",
                   Set_Hand_Angle_Cmd, plain_ack)
NQ_FINGERS_COMMAND(Set_Hand_Follow_Angle, Set_Hand_Follow_Angle_Block, Set_Hand_Follow_Angle_NonBlock,
                   "hand_follow_angle", "hand_angle", Set_Hand_Follow_Angle_Cmd, follow_ack)
NQ_FINGERS_COMMAND(Set_Hand_Follow_Pos, Set_Hand_Follow_Pos_Block, Set_Hand_Follow_Pos_NonBlock, "hand_follow_pos",
                   "hand_pos", Set_Hand_Follow_Pos_Cmd, follow_ack)

NQ_INT_ACK_COMMAND(Set_Hand_Speed, Set_Hand_Speed_Block, Set_Hand_Speed_NonBlock, "set_hand_speed", "hand_speed",
                   Set_Hand_Speed_Cmd)
NQ_INT_ACK_COMMAND(Set_Hand_Force, Set_Hand_Force_Block, Set_Hand_Force_NonBlock, "set_hand_force", "hand_force",
                   Set_Hand_Force_Cmd)
