// Gripper: travel range, the four moves (one acknowledgement record shared by
// all of them, then the gripper's finish notice) and the state query.
#include "commands/device_motion.h"
#include "commands/family.h"
#include "nq_gripper.h"

using namespace nq::cmd;

namespace {

// Whether the call waits for the move; the controller learns it from "block".
enum class Form { wait, send };

// Used by the waiting and the sending form, so both put the same request on the wire. min and max
// are passed on as given; their order is not checked here.
Request route(int min, int max) {
    Request r("set_gripper_route");
    r.integer("min", min).integer("max", max);
    return r;
}

// "block": true when waiting; when only sending, the number 0, or no member at
// all for the position move.
Request move(Request r, Form form, bool zero_when_sending = true) {
    // The three outcomes are true, the number 0 and no member. For example, release(500,
    // Form::send) carries speed 500 and block 0, while position(500, Form::send) carries only the
    // position. The 0 is written with integer, not flag, so it does not become false.
    if (form == Form::wait)
        r.flag("block", true);
    else if (zero_when_sending)
        r.integer("block", 0);
    return r;
}

Request release(int speed, Form form) {
    Request r("set_gripper_release");
    r.integer("speed", speed);
    return move(std::move(r), form);
}

// The word is a parameter because set_gripper_pick and set_gripper_pick_on take the same fields.
Request pick(const char* word, int speed, int force, Form form) {
    Request r(word);
    r.integer("speed", speed).integer("force", force);
    return move(std::move(r), form);
}

Request position(int pos, Form form) {
    Request r("set_gripper_position");
    r.integer("position", pos);
    // The false matters only for Form::send, where it leaves block out; a waiting position move
    // still carries block true.
    return move(std::move(r), form, false);
}

// Acceptance, then the gripper's own notice, all within the caller's seconds.
Status move_wait(int sock, Request&& req, int timeout) {
    // The moves share one acknowledgement record, so the record alone does not tell which of them
    // was answered. OtherNotice::fail is the opposite choice to the hand's skip: here a notice
    // from another device is not passed over.
    return device_motion(
        sock, req, end_effector_move(&Set_Gripper_Release_Cmd, kGripper, OtherNotice::fail, seconds_limit(timeout)));
}

// A time-out of 0 only sends; any other waits for the acceptance alone.
Status move_send(int sock, Request&& req, int timeout) {
    // timeout is only a switch here, not a duration: 1 and 60 both wait up to out_time_max(), and
    // so does a negative value.
    if (timeout != 0) return ack(sock, Set_Gripper_Release_Cmd, std::move(req), out_time_max());
    Conn c;
    // The shared record is cleared as part of queueing, though nobody waits on it here, and the
    // result covers no acknowledgement. c is filled because the call needs somewhere to put the
    // connection; it is not used afterwards.
    return clear_and_queue(sock, &c, std::move(req), kRequestBytes, Set_Gripper_Release_Cmd);
}

}  // namespace

int Set_Gripper_Route_Block(int sock, int min, int max) {
    return ack(sock, Set_Gripper_Route_Cmd, route(min, max), out_time_max());
}
int Set_Gripper_Route_NonBlock(int sock, int min, int max) { return send_only(sock, route(min, max)); }
// The two forms are handed over as lambdas, so a request is built only when its form is run.
int Set_Gripper_Route(int sock, int min, int max, bool block) {
    return either(
        sock, block, [&] { return Set_Gripper_Route_Block(sock, min, max); },
        [&] { return Set_Gripper_Route_NonBlock(sock, min, max); });
}

int Set_Gripper_Release_Block(int sock, int speed, int timeout) {
    return move_wait(sock, release(speed, Form::wait), timeout);
}
int Set_Gripper_Release_NonBlock(int sock, int speed, int timeout) {
    return move_send(sock, release(speed, Form::send), timeout);
}
// timeout changes meaning with block: with block true, 5 limits acceptance and finish together to
// five seconds; with block false, it merely asks for the acceptance to be awaited.
int Set_Gripper_Release(int sock, int speed, bool block, int timeout) {
    return either(
        sock, block, [&] { return Set_Gripper_Release_Block(sock, speed, timeout); },
        [&] { return Set_Gripper_Release_NonBlock(sock, speed, timeout); });
}

int Set_Gripper_Pick_Block(int sock, int speed, int force, int timeout) {
    return move_wait(sock, pick("set_gripper_pick", speed, force, Form::wait), timeout);
}
int Set_Gripper_Pick_NonBlock(int sock, int speed, int force, int timeout) {
    return move_send(sock, pick("set_gripper_pick", speed, force, Form::send), timeout);
}
int Set_Gripper_Pick(int sock, int speed, int force, bool block, int timeout) {
    return either(
        sock, block, [&] { return Set_Gripper_Pick_Block(sock, speed, force, timeout); },
        [&] { return Set_Gripper_Pick_NonBlock(sock, speed, force, timeout); });
}

// Differs from Set_Gripper_Pick_Block only in the word sent; limit, record and finish notice are
// the same.
int Set_Gripper_Pick_On_Block(int sock, int speed, int force, int timeout) {
    return move_wait(sock, pick("set_gripper_pick_on", speed, force, Form::wait), timeout);
}
int Set_Gripper_Pick_On_NonBlock(int sock, int speed, int force, int timeout) {
    return move_send(sock, pick("set_gripper_pick_on", speed, force, Form::send), timeout);
}
int Set_Gripper_Pick_On(int sock, int speed, int force, bool block, int timeout) {
    return either(
        sock, block, [&] { return Set_Gripper_Pick_On_Block(sock, speed, force, timeout); },
        [&] { return Set_Gripper_Pick_On_NonBlock(sock, speed, force, timeout); });
}

int Set_Gripper_Position_Block(int sock, int pos, int timeout) {
    return move_wait(sock, position(pos, Form::wait), timeout);
}
// A result of success does not mean the position was reached: at most the acceptance was awaited.
int Set_Gripper_Position_NonBlock(int sock, int pos, int timeout) {
    return move_send(sock, position(pos, Form::send), timeout);
}
int Set_Gripper_Position(int sock, int pos, bool block, int timeout) {
    return either(
        sock, block, [&] { return Set_Gripper_Position_Block(sock, pos, timeout); },
        [&] { return Set_Gripper_Position_NonBlock(sock, pos, timeout); });
}

int Get_Gripper_State_Block(int sock, GripperState* state) {
    // Stops a null state before anything is sent, for callers that come here directly; the
    // dispatching form below also names state as required.
    if (!state) return NQ_ERR_ARGUMENT;
    return whole_query(sock, Get_Gripper_State_Cmd, "get_gripper_state", state);
}
int Get_Gripper_State(int sock, GripperState* state) {
    return ask(
        sock, [&] { return Get_Gripper_State_Block(sock, state); }, state);
}
