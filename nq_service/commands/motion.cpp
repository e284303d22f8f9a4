// Planned arm moves: joint, linear, spline, circular and joint-to-pose moves.
#include "commands/family.h"
#include "commands/motion_wait.h"
#include "nq_motion.h"

using namespace nq::cmd;

namespace {

// Members after the target, common to every planned move.
Request& speed_blend(Request& req, uint8_t v, uint8_t r, int trajectory_connect) {
    // Appends to the caller's request in place. uint8_t holds v and r to 0 through 255; no
    // narrower range is checked here.
    return req.integer("v", v).integer("r", r).integer("trajectory_connect", trajectory_connect);
}

Request pose_move(const char* word, const Pose& pose, uint8_t v, uint8_t r, int trajectory_connect) {
    Request q(word);
    q.pose("pose", pose);
    speed_blend(q, v, r, trajectory_connect);
    return q;
}

auto joint_move(const float* joint, uint8_t v, uint8_t r, int trajectory_connect) {
    // joints() needs the resolved connection, so a joint move is handed on as a builder instead of
    // a finished request. The lambda copies the pointer, not the joint values: the caller's array
    // must stay valid until build() has run, which happens within the same Movej call.
    return [=](const Conn& c) {
        Request q("movej");
        q.joints("joint", joint, 1000.0f, c);
        speed_blend(q, v, r, trajectory_connect);
        return q;
    };
}

Request circle_move(const Pose& via, const Pose& to, uint8_t v, uint8_t r, uint8_t loop, int trajectory_connect) {
    // Both points travel as one nested object under "pose", holding "pose_via" and "pose_to",
    // where the other Cartesian moves put a single pose.
    Request poses = Request::empty();
    poses.pose("pose_via", via).pose("pose_to", to);
    Request q("movec");
    // loop goes in between r and trajectory_connect, so these members are added here and not
    // through speed_blend.
    q.object("pose", std::move(poses)).integer("v", v).integer("r", r).integer("loop", loop);
    q.integer("trajectory_connect", trajectory_connect);
    return q;
}

// Send-and-wait: acceptance, then (trajectory_connect 0) the arm's finish.
template <class B>
Status move_wait(int sock, B&& build_request, int type, int trajectory_connect) {
    // This Conn serves only the builder; arm_move_wait resolves the socket again for the wait
    // itself. A socket that does not resolve returns here, before anything is queued.
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    // type must be the one the trajectory query reports for this move. Once it has been seen, a
    // single kTrajNone answer with no finish notice waiting ends the wait with
    // NQ_ERR_NOT_COMPLETED; if it is never seen, that takes 50 such answers.
    return arm_move_wait(sock, build(std::forward<B>(build_request), c), type, trajectory_connect);
}

// Send-only: the controller's acceptance within 100 ms.
template <class B>
Status move_send(int sock, B&& build_request) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    return arm_move_send(sock, build(std::forward<B>(build_request), c));
}

}  // namespace

int Movej_Cmd_Block(int sock, const float* joint, uint8_t v, uint8_t r, int tc) {
    // Checked ahead of the socket, so a null joint gives NQ_ERR_ARGUMENT even when sock is invalid
    // too.
    if (!joint) return NQ_ERR_ARGUMENT;
    // tc is used twice: in the request for the controller, and in the wait, where a nonzero value
    // returns after acceptance once a connection was started.
    return move_wait(sock, joint_move(joint, v, r, tc), kTrajJoint, tc);
}
int Movej_Cmd_NonBlock(int sock, const float* joint, uint8_t v, uint8_t r, int tc) {
    if (!joint) return NQ_ERR_ARGUMENT;
    return move_send(sock, joint_move(joint, v, r, tc));
}
int Movej_Cmd(int sock, const float* joint, uint8_t v, uint8_t r, int tc, bool block) {
    return either(
        sock, block, [&] { return Movej_Cmd_Block(sock, joint, v, r, tc); },
        [&] { return Movej_Cmd_NonBlock(sock, joint, v, r, tc); }, Guards{}, need(joint));
}

int Movel_Cmd_Block(int sock, Pose pose, uint8_t v, uint8_t r, int tc) {
    return move_wait(sock, pose_move("movel", pose, v, r, tc), kTrajLine, tc);
}
int Movel_Cmd_NonBlock(int sock, Pose pose, uint8_t v, uint8_t r, int tc) {
    return move_send(sock, pose_move("movel", pose, v, r, tc));
}
int Movel_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int tc, bool block) {
    return either(
        sock, block, [&] { return Movel_Cmd_Block(sock, pose, v, r, tc); },
        [&] { return Movel_Cmd_NonBlock(sock, pose, v, r, tc); });
}

int Moves_Cmd_Block(int sock, Pose pose, uint8_t v, uint8_t r, int tc) {
    // Each call carries one pose. kTrajSpline is 5, not the next number after kTrajCircle (3).
    return move_wait(sock, pose_move("moves", pose, v, r, tc), kTrajSpline, tc);
}
int Moves_Cmd_NonBlock(int sock, Pose pose, uint8_t v, uint8_t r, int tc) {
    return move_send(sock, pose_move("moves", pose, v, r, tc));
}
int Moves_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int tc, bool block) {
    return either(
        sock, block, [&] { return Moves_Cmd_Block(sock, pose, v, r, tc); },
        [&] { return Moves_Cmd_NonBlock(sock, pose, v, r, tc); });
}

int Movec_Cmd_Block(int sock, Pose via, Pose to, uint8_t v, uint8_t r, uint8_t loop, int tc) {
    return move_wait(sock, circle_move(via, to, v, r, loop, tc), kTrajCircle, tc);
}
int Movec_Cmd_NonBlock(int sock, Pose via, Pose to, uint8_t v, uint8_t r, uint8_t loop, int tc) {
    return move_send(sock, circle_move(via, to, v, r, loop, tc));
}
int Movec_Cmd(int sock, Pose via, Pose to, uint8_t v, uint8_t r, uint8_t loop, int tc, bool block) {
    return either(
        sock, block, [&] { return Movec_Cmd_Block(sock, via, to, v, r, loop, tc); },
        [&] { return Movec_Cmd_NonBlock(sock, via, to, v, r, loop, tc); });
}

// A Cartesian target reached by a joint move: its trajectory is a joint one.
int Movej_P_Cmd_Block(int sock, Pose pose, uint8_t v, uint8_t r, int tc) {
    // With kTrajLine (2) here, the controller's answers of type 1 would never count as this move
    // running.
    return move_wait(sock, pose_move("movej_p", pose, v, r, tc), kTrajJoint, tc);
}
int Movej_P_Cmd_NonBlock(int sock, Pose pose, uint8_t v, uint8_t r, int tc) {
    return move_send(sock, pose_move("movej_p", pose, v, r, tc));
}
int Movej_P_Cmd(int sock, Pose pose, uint8_t v, uint8_t r, int tc, bool block) {
    return either(
        sock, block, [&] { return Movej_P_Cmd_Block(sock, pose, v, r, tc); },
        [&] { return Movej_P_Cmd_NonBlock(sock, pose, v, r, tc); });
}
