// Drag teaching: start/stop with recording, sensitivity, multi-mode starts,
// the replay with its pause, continue and stop, and the move back to the start.
#include "commands/family.h"
#include "commands/motion_rows.h"
#include "commands/motion_wait.h"
#include "commands/queries.h"
#include "nq_drag_teach.h"

using namespace nq::cmd;

namespace {

// A replay that has not been acknowledged while the arm stands idle gives up
// this long after the command's own limit.
constexpr int kReplayGraceMs = 30000;

// The record flag is fixed at 1, so both forms of Start_Drag_Teach ask for a recording.
Request start_drag_teach() { return std::move(Request("start_drag_teach").integer("trajectory_record", 1)); }

// Used by the mode-based start only; the New form sends the same command name with frame and
// free_axes in place of mode.
Request multi_drag(int mode, int singular_wall) {
    return std::move(Request("start_multi_drag_teach").integer("mode", mode).integer("singular_wall", singular_wall));
}

// The replay's acknowledgement, once the arm replays (or stands idle) and the
// controller has answered. A failed trajectory query counts as an idle arm, so
// a lost connection ends the wait at the idle limit instead of never; a close
// ends it with 5.
Status replay_wait(int sock) {
    Conn c;
    // The acknowledgement record is cleared before the request is queued, so an answer left by an
    // earlier replay cannot end this wait.
    if (Status st = clear_and_queue(sock, &c, Request("run_drag_trajectory"), kRequestBytes, Run_Drag_Trajectory_Cmd))
        return st;
    // The limit is the command's own plus the grace: with 5000 ms configured, an idle arm is given
    // 35000 ms.
    const Course wait(c, out_time_plus(kReplayGraceMs));
    for (;;) {
        // Checked at the top of each round, because the query below turns its own failure into an
        // idle arm and would hide a closed connection.
        if (wait.closed()) return NQ_ERR_NO_CONNECTION;
        int type = kTrajNone;
        float values[7];
        if (current_trajectory(sock, &type, values) != NQ_OK) type = kTrajNone;
        // While another kind of trajectory runs, an answer is left in its record and the time
        // limit is not looked at; the loop just polls again.
        if (type == ARM_CTRL_RE_TRAJECTORY || type == kTrajNone) {
            // The answer is looked for before the limit, so one that arrives in the last round
            // still counts.
            if (nq::slot::ready(Run_Drag_Trajectory_Cmd, c.idx))
                return nq::slot::take_clear(Run_Drag_Trajectory_Cmd, c);
            // Only an idle arm can time out. A replay that is running may last longer than the
            // limit without ending the wait.
            if (type == kTrajNone && wait.passed()) return NQ_ERR_TIMEOUT;
        }
        // Paces the queries, and ends the wait at once if the connection closes during the sleep.
        if (Status closed = nap(c, kPollMs)) return closed;
    }
}

}  // namespace

int Start_Drag_Teach_Block(int sock) { return ack(sock, Start_Drag_Teach_Cmd, start_drag_teach()); }
int Start_Drag_Teach_NonBlock(int sock) { return send_only(sock, start_drag_teach()); }
int Start_Drag_Teach(int sock, bool block) {
    return either(
        sock, block, [&] { return Start_Drag_Teach_Block(sock); }, [&] { return Start_Drag_Teach_NonBlock(sock); });
}

// Each use names the dispatcher, its send-and-wait form, its send-only form, the command text and
// the acknowledgement record, in that order.
NQ_PLAIN_ACK_COMMAND(Stop_Drag_Teach, Stop_Drag_Teach_Block, Stop_Drag_Teach_NonBlock, "stop_drag_teach",
                     Stop_Drag_Teach_Cmd)
NQ_PLAIN_ACK_COMMAND(Pause_Drag_Trajectory, Pause_Drag_Trajectory_Block, Pause_Drag_Trajectory_NonBlock,
                     "pause_drag_trajectory", Pause_Drag_Trajectory_Cmd)
NQ_PLAIN_ACK_COMMAND(Continue_Drag_Trajectory, Continue_Drag_Trajectory_Block, Continue_Drag_Trajectory_NonBlock,
                     "continue_drag_trajectory", Continue_Drag_Trajectory_Cmd)
NQ_PLAIN_ACK_COMMAND(Stop_Drag_Trajectory, Stop_Drag_Trajectory_Block, Stop_Drag_Trajectory_NonBlock,
                     "stop_drag_trajectory", Stop_Drag_Trajectory_Cmd)

int Set_Drag_Teach_Sensitivity_Block(int sock, int grade) {
    // Waits with out_time_max() where the other acknowledged commands here pass no limit of their
    // own.
    return ack(sock, Set_Drag_Teach_Sensitivity_Cmd,
               std::move(Request("set_drag_teach_sensitivity").integer("grade", grade)), out_time_max());
}
int Set_Drag_Teach_Sensitivity(int sock, int grade) {
    // There is no send-only form, hence no block argument.
    return ask(sock, [&] { return Set_Drag_Teach_Sensitivity_Block(sock, grade); });
}

int Get_Drag_Teach_Sensitivity_Block(int sock, int* grade) {
    // The Block form can be called directly, past the pointer check of the dispatcher, so it tests
    // grade itself.
    if (!grade) return NQ_ERR_ARGUMENT;
    return whole_query(sock, Get_Drag_Teach_Sensitivity_Cmd, "get_drag_teach_sensitivity", grade);
}
int Get_Drag_Teach_Sensitivity(int sock, int* grade) {
    return ask(
        sock, [&] { return Get_Drag_Teach_Sensitivity_Block(sock, grade); }, grade);
}

// The replay cannot use a plain ack: the wait has to follow what the arm is doing as well as the
// acknowledgement.
int Run_Drag_Trajectory_Block(int sock) { return replay_wait(sock); }
int Run_Drag_Trajectory_NonBlock(int sock) { return send_only(sock, Request("run_drag_trajectory")); }
int Run_Drag_Trajectory(int sock, bool block) {
    return either(
        sock, block, [&] { return Run_Drag_Trajectory_Block(sock); },
        [&] { return Run_Drag_Trajectory_NonBlock(sock); });
}

// Goes through step_wait instead of ack, as this command moves the arm; no acknowledgement record
// is named.
int Drag_Trajectory_Origin_Block(int sock) { return step_wait(sock, Request("drag_trajectory_origin")); }
int Drag_Trajectory_Origin_NonBlock(int sock) { return send_only(sock, Request("drag_trajectory_origin")); }
int Drag_Trajectory_Origin(int sock, bool block) {
    return either(
        sock, block, [&] { return Drag_Trajectory_Origin_Block(sock); },
        [&] { return Drag_Trajectory_Origin_NonBlock(sock); });
}

int Start_Multi_Drag_Teach_Block(int sock, int mode, int singular_wall) {
    // Start_Multi_Drag_Teach_New_Block waits on this same record, so the two starts share one
    // place for their answers on a connection.
    return ack(sock, Start_Multi_Drag_Teach_Cmd, multi_drag(mode, singular_wall));
}
int Start_Multi_Drag_Teach_NonBlock(int sock, int mode, int singular_wall) {
    return send_only(sock, multi_drag(mode, singular_wall));
}
int Start_Multi_Drag_Teach(int sock, int mode, int singular_wall, bool block) {
    return either(
        sock, block, [&] { return Start_Multi_Drag_Teach_Block(sock, mode, singular_wall); },
        [&] { return Start_Multi_Drag_Teach_NonBlock(sock, mode, singular_wall); });
}

int Start_Multi_Drag_Teach_New_Block(int sock, MultiDragTeach param) {
    Request r("start_multi_drag_teach");
    // Six free_axes values are sent whatever the arm's joint count; the mode field of the other
    // start is left out.
    r.integer("frame", param.frame).integer("singular_wall", param.singular_wall).ints("free_axes", param.free_axes, 6);
    return ack(sock, Start_Multi_Drag_Teach_Cmd, std::move(r));
}
int Start_Multi_Drag_Teach_New(int sock, MultiDragTeach param) {
    return ask(sock, [&] { return Start_Multi_Drag_Teach_New_Block(sock, param); });
}
