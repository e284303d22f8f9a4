// The system servo state: a pending-request command.
#include "commands/family.h"
#include "commands/pending.h"
#include "nq_motion.h"
#include "nq_parsers.h"

using namespace nq::cmd;

namespace {

// Both forms send the request built here. The state is not range-checked, so a value from 0 to 255
// goes out as given.
Request servo_state(unsigned char state) {
    Request r("set_system_state_servo");
    r.integer("servo_state", state);
    return r;
}

}  // namespace

int Set_System_State_Servo_Block(int sock, unsigned char state) {
    // Unlike the ack commands, this wait is given a key and a parser instead of a reply record,
    // with out_time() as its limit.
    return pending(sock, servo_state(state), kKeySystemStateServo, Parser_Set_System_State_Servo, out_time());
}
int Set_System_State_Servo_NonBlock(int sock, unsigned char state) { return send_only(sock, servo_state(state)); }
int Set_System_State_Servo(int sock, unsigned char state, bool block) {
    return either(
        sock, block, [&] { return Set_System_State_Servo_Block(sock, state); },
        [&] { return Set_System_State_Servo_NonBlock(sock, state); }, kPendingGuards);
}
