// Real-time streams: joint and Cartesian set-points and the force-position move
// stream. Set-points skip the send queue and are written to the socket at once.
#include "commands/family.h"
#include "commands/motion_rows.h"
#include "commands/send.h"
#include "commands/stream_text.h"
#include "link/send_whole.h"
#include "nq_motion.h"

using namespace nq::cmd;

namespace {

// Streams are answered by state lines, not reply slots. A set-point that could
// not be written whole is reported (6) rather than passed off as sent.
Status stream(const Conn& c, StreamText& t) {
    // finish() has to come before data() and size() are read; if it fails, nothing is written.
    if (Status st = t.finish()) return st;
    return send_now(c, t.data(), t.size());
}

// "movej_canfd" (canfd) and "movej_follow" set-points.
Status joint_stream(int sock, const char* word, const float* joint, bool canfd, bool follow, float expand,
                    uint8_t trajectory_mode, uint8_t radio) {
    // Must precede joint_wire(), which is given the pointer to read the joints from.
    if (!joint) return NQ_ERR_ARGUMENT;
    Conn c;
    // The connection is resolved before the joints are converted because joint_wire() needs c as
    // well. An unusable socket is therefore reported ahead of a bad joint value.
    if (Status st = resolve(sock, &c)) return st;
    const JointWire j = joint_wire(joint, c);
    int wire_expand = 0;
    // A joint count of 0 marks joints that cannot be sent. expand is converted with a factor of
    // 1000, so 1.5 becomes 1500; a value that does not convert is refused before any text is
    // built.
    if (j.count == 0 || !truncated(expand, 1000.0f, &wire_expand)) return NQ_ERR_ARGUMENT;
    StreamText t(word);
    t.ints("joint", j.values, j.count);
    // Only the canfd word carries these four members. For "movej_follow" the arguments are
    // fillers: its expand of 0.0 passes the conversion above and is then left out.
    if (canfd)
        t.flag("follow", follow)
            .integer("expand", wire_expand)
            .integer("trajectory_mode", trajectory_mode)
            .integer("radio", radio);
    return stream(c, t);
}

// "movep_canfd" (canfd) and "movep_follow" set-points.
Status pose_stream(int sock, const char* word, const Pose& pose, bool canfd, bool follow, uint8_t trajectory_mode,
                   uint8_t radio) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    // pose_wire() supplies the key along with the values, so the key is not fixed here. Both are
    // used only after valid has been checked.
    const PoseWire p = pose_wire(pose);
    if (!p.valid) return NQ_ERR_ARGUMENT;
    StreamText t(word);
    t.ints(p.key, p.values, p.count);
    // Unlike the joint stream, a pose set-point has no expand member.
    if (canfd) t.flag("follow", follow).integer("trajectory_mode", trajectory_mode).integer("radio", radio);
    return stream(c, t);
}

// Adds the Cartesian set-point of a force-position sample; false when refused.
bool add_pose(Request& r, const Pose& pose) {
    // A refused pose leaves r as it was; the callers then give up with 19 before anything is sent.
    const PoseWire p = pose_wire(pose);
    if (p.valid) r.ints(p.key, p.values, p.count);
    return p.valid;
}

// Force-position samples carry unrounded floats and may print long: they get
// the largest request buffer, since they do not pass through the queue.
Status direct(int sock, const Request& r) {
    // Resolves the socket itself, so a caller that needs no connection for building its sample can
    // pass just the number. Joint samples have already resolved it once for their conversion.
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    RequestText t;
    if (Status st = r.print(t, kMaxRequestBytes)) return st;
    return send_now(c, t);
}

// Stream dispatchers: 18 during an upload, 19 for a null pointer.
template <class F>
Status streamed(int sock, Status pointers, F&& send) {
    // pointers is the finished result of need(), worked out before the call; commands that take
    // their pose by value pass NQ_OK, having no pointer to test.
    return dispatch(Guards{}, sock, pointers, std::forward<F>(send));
}

// Force-position dispatchers also hold the queue's feed while they send.
template <class F>
Status force_streamed(int sock, Status pointers, F&& send) {
    // The guard values are positional, so reordering the members of Guards would silently change
    // what is held here.
    return dispatch(Guards{true, false, 0, true}, sock, pointers, std::forward<F>(send));
}

}  // namespace

// Joint and Cartesian set-points.
int Movej_CANFD_NonBlock(int sock, const float* joint, bool follow, uint8_t trajectory_mode, uint8_t radio,
                         float expand) {
    // expand comes last in this form but ahead of the mode and radio in the public one. Numbers
    // convert implicitly, so swapped arguments would still compile.
    return joint_stream(sock, "movej_canfd", joint, true, follow, expand, trajectory_mode, radio);
}
int Movej_CANFD(int sock, const float* joint, bool follow, float expand) {
    // The two zeros are trajectory_mode and radio, which this shorter form does not offer; the
    // sample still carries both members.
    return streamed(sock, need(joint), [&] { return Movej_CANFD_NonBlock(sock, joint, follow, 0, 0, expand); });
}
int Movej_CANFD_With_Radio(int sock, const float* joint, bool follow, float expand, uint8_t trajectory_mode,
                           uint8_t radio) {
    return streamed(sock, need(joint),
                    [&] { return Movej_CANFD_NonBlock(sock, joint, follow, trajectory_mode, radio, expand); });
}

// The pose is the last parameter here and the second in the public forms, which reorder it in
// their lambdas.
int Movep_CANFD_NonBlock(int sock, bool follow, uint8_t trajectory_mode, uint8_t radio, Pose pose) {
    return pose_stream(sock, "movep_canfd", pose, true, follow, trajectory_mode, radio);
}
int Movep_CANFD(int sock, Pose pose, bool follow) {
    return streamed(sock, NQ_OK, [&] { return Movep_CANFD_NonBlock(sock, follow, 0, 0, pose); });
}
int Movep_CANFD_With_Radio(int sock, Pose pose, bool follow, uint8_t trajectory_mode, uint8_t radio) {
    return streamed(sock, NQ_OK, [&] { return Movep_CANFD_NonBlock(sock, follow, trajectory_mode, radio, pose); });
}

int Movej_Follow_NonBlock(int sock, const float* joint) {
    // With canfd false, the values after it never reach the text.
    return joint_stream(sock, "movej_follow", joint, false, false, 0.0f, 0, 0);
}
int Movej_Follow(int sock, const float* joint) {
    return streamed(sock, need(joint), [&] { return Movej_Follow_NonBlock(sock, joint); });
}

int Movep_Follow_NonBlock(int sock, Pose pose) { return pose_stream(sock, "movep_follow", pose, false, false, 0, 0); }
int Movep_Follow(int sock, Pose pose) {
    return streamed(sock, NQ_OK, [&] { return Movep_Follow_NonBlock(sock, pose); });
}

// Force-position move stream.
NQ_PLAIN_ACK_COMMAND(Start_Force_Position_Move, Start_Force_Position_Move_Block, Start_Force_Position_Move_NonBlock,
                     "Start_Force_Position_Move", Start_Force_Position_Move_Cmd)
NQ_PLAIN_ACK_COMMAND(Stop_Force_Position_Move, Stop_Force_Position_Move_Block, Stop_Force_Position_Move_NonBlock,
                     "Stop_Force_Position_Move", Stop_Force_Position_Move_Cmd)

int Force_Position_Move_Pose_NonBlock(int sock, Pose pose, uint8_t sensor, uint8_t mode, int dir, float force,
                                      bool follow) {
    Request r("Force_Position_Move");
    // The pose is added first, so a refused one ends the command before the other members are
    // built.
    if (!add_pose(r, pose)) return NQ_ERR_ARGUMENT;
    // The force is multiplied by 10 and keeps its fraction: 1.25 goes out as 12.5.
    r.integer("sensor", sensor).integer("mode", mode).integer("dir", dir).unrounded("force", force * 10.0f);
    r.flag("follow", follow);
    return direct(sock, r);
}
int Force_Position_Move_Pose(int sock, Pose pose, uint8_t sensor, uint8_t mode, int dir, float force, bool follow) {
    return force_streamed(
        sock, NQ_OK, [&] { return Force_Position_Move_Pose_NonBlock(sock, pose, sensor, mode, dir, force, follow); });
}

int Force_Position_Move_Joint_NonBlock(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir, float force,
                                       bool follow) {
    // The _Block-less public form checks the pointer too, but this form can be called directly and
    // joint_force_sample() is given the pointer unchecked.
    if (!joint) return NQ_ERR_ARGUMENT;
    // The connection is needed this early because the joint sample is built from c, not only sent
    // over it.
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    Request r = joint_force_sample(joint, c, sensor, mode, dir, force);
    r.flag("follow", follow);
    return direct(sock, r);
}
int Force_Position_Move_Joint(int sock, const float* joint, uint8_t sensor, uint8_t mode, int dir, float force,
                              bool follow) {
    return force_streamed(sock, need(joint), [&] {
        return Force_Position_Move_Joint_NonBlock(sock, joint, sensor, mode, dir, force, follow);
    });
}

int Force_Position_Move_NonBlock(int sock, ForcePositionMove s) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    Request r("Force_Position_Move");
    r.integer("sensor", s.sensor).integer("mode", s.mode).flag("follow", s.follow);
    r.integer("trajectory_mode", s.trajectory_mode).integer("radio", s.radio);
    // Only a flag of exactly 1 selects the pose; any other value sends the joints. The unused one
    // of the two is not looked at.
    if (s.flag == 1) {
        if (!add_pose(r, s.pose)) return NQ_ERR_ARGUMENT;
    } else {
        r.joints("joint", s.joint, 1000.0f, c);
    }
    // Scaled copies, so the sample itself stays in the caller's units: a desired_force of 2.5
    // becomes 25 and a limit_vel of 0.25 becomes 250. control_mode is sent unscaled.
    float force[6];
    float vel[6];
    for (int i = 0; i < 6; ++i) {
        force[i] = s.desired_force[i] * 10.0f;
        vel[i] = s.limit_vel[i] * 1000.0f;
    }
    // Six entries are sent for each of the three lists, whether the sample holds a pose or joints.
    r.floats("desired_force", force, 6).ints("control_mode", s.control_mode, 6).floats("limit_vel", vel, 6);
    return direct(sock, r);
}
// The sample is taken by value, so there is no pointer to check and NQ_OK is passed.
int Force_Position_Move(int sock, ForcePositionMove sample) {
    return force_streamed(sock, NQ_OK, [&] { return Force_Position_Move_NonBlock(sock, sample); });
}
