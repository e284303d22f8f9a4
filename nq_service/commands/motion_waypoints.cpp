// The controller's waypoint list and its timer: pending-request commands,
// answered through the pending list.
#include "commands/family.h"
#include "commands/pending.h"
#include "nq_motion.h"
#include "nq_parsers.h"

using namespace nq::cmd;

namespace {

auto waypoint(const float* joint) {
    // The lambda's return type is deduced as Request by value, so the result outlives the
    // temporary it is moved from. Only the pointer is captured; the joint array must still be
    // valid when the builder is called.
    return [joint](const Conn& c) { return std::move(Request("add_waypoint").joints("joint", joint, 1000.0f, c)); };
}

}  // namespace

int Add_Waypoint_Block(int sock, const float* joint) {
    if (!joint) return NQ_ERR_ARGUMENT;
    Conn c;
    // pending() takes a finished request, not a builder, so the connection that joints() needs is
    // resolved here first. pending() then resolves sock again for its own use.
    if (Status st = resolve(sock, &c)) return st;
    return pending(sock, waypoint(joint)(c), kKeyAddWaypoint, Parser_Add_Waypoint, out_time());
}
int Add_Waypoint_NonBlock(int sock, const float* joint) {
    if (!joint) return NQ_ERR_ARGUMENT;
    return send_only(sock, waypoint(joint));
}
int Add_Waypoint(int sock, const float* joint, bool block) {
    return either(
        sock, block, [&] { return Add_Waypoint_Block(sock, joint); },
        [&] { return Add_Waypoint_NonBlock(sock, joint); }, kPendingGuards, need(joint));
}

int Start_Waypoint_Block(int sock, int frequency) {
    // The temporary request lives until pending() returns, which covers its use by reference
    // there. The key decides which reply belongs to this call; the parser only reads the line
    // afterwards, so start, clear and stop can share one.
    return pending(sock, Request("start_waypoint").integer("frequency", frequency), kKeyStartWaypoint,
                   Parser_Set_Gripper, out_time());
}
int Start_Waypoint_NonBlock(int sock, int frequency) {
    return send_only(sock, std::move(Request("start_waypoint").integer("frequency", frequency)));
}
int Start_Waypoint(int sock, int frequency, bool block) {
    return either(
        sock, block, [&] { return Start_Waypoint_Block(sock, frequency); },
        [&] { return Start_Waypoint_NonBlock(sock, frequency); }, kPendingGuards);
}

int Clear_Waypoint_Block(int sock) {
    return pending(sock, Request("clear_waypoint"), kKeyClearWaypoint, Parser_Set_Gripper, out_time());
}
int Clear_Waypoint_NonBlock(int sock) { return send_only(sock, Request("clear_waypoint")); }
int Clear_Waypoint(int sock, bool block) {
    return either(
        sock, block, [&] { return Clear_Waypoint_Block(sock); }, [&] { return Clear_Waypoint_NonBlock(sock); },
        kPendingGuards);
}

int Stop_Waypoint_Block(int sock) {
    // Same parser as start and clear, but its own key, so the list entry added for a stop is not
    // one of theirs.
    return pending(sock, Request("stop_waypoint"), kKeyStopWaypoint, Parser_Set_Gripper, out_time());
}
int Stop_Waypoint_NonBlock(int sock) { return send_only(sock, Request("stop_waypoint")); }
int Stop_Waypoint(int sock, bool block) {
    return either(
        sock, block, [&] { return Stop_Waypoint_Block(sock); }, [&] { return Stop_Waypoint_NonBlock(sock); },
        kPendingGuards);
}

int Timer_Block(int sock, int wait_time) {
    // wait_time only goes into the request and does not lengthen the wait here: the reply has to
    // arrive within out_time() whatever its value. When that wait fails, pending() removes the
    // list entry and returns the status without parsing.
    return pending(sock, Request("timer").integer("wait_time", wait_time), kKeyTimer, Paser_Timer, out_time());
}
int Timer_NonBlock(int sock, int wait_time) {
    return send_only(sock, std::move(Request("timer").integer("wait_time", wait_time)));
}
int Timer(int sock, int wait_time, bool block) {
    return either(
        sock, block, [&] { return Timer_Block(sock, wait_time); }, [&] { return Timer_NonBlock(sock, wait_time); },
        kPendingGuards);
}
