#include "commands/motion_wait.h"

#include <cmath>

#include "commands/conn.h"
#include "commands/queries.h"
#include "commands/waits.h"
#include "link/short_windows.h"
#include "nq_commands.h"
#include "nq_parsers_struct.h"
#include "nq_reply_slots.h"

namespace nq::cmd {

namespace {

constexpr int kTrajectoryPollMs = 100;
constexpr int kIdleAnswers = 50;
constexpr int kQueryFailures = 6;
constexpr int kStepPollMs = 50;
constexpr int kStepQueryFailures = 7;
constexpr int kStalledSamples = 5;
constexpr double kStillDegrees = 0.1;

bool robot_started() { return nq::load_shared(g_is_robot_type_i) != 0; }

struct Notice {
    bool taken = false;  // false: none was waiting, or a command sharing the record took it first
    Status result = NQ_OK;
    Slot_Plan_Feedback from{};
};

bool notice_waiting(const Conn& c) { return nq::slot::ready(Move_Cmd, c.idx); }

// Takes the finish notice of connection c, if one is waiting.
Notice take_notice(const Conn& c) {
    Notice n{};
    n.result = nq::slot::take_clear(Move_Cmd, c, &n.from, &n.taken);
    return n;
}

// Takes the waiting finish notice, if any. True with *status when it ends the
// arm move; false when there is none or it belongs elsewhere and is dropped.
bool arm_notice(const Conn& c, Status* status) {
    if (!notice_waiting(c)) return false;
    const Notice n = take_notice(c);
    if (!n.taken || n.from.device != kArm || n.from.trajectory_connect != 0) return false;
    *status = n.result;
    return true;
}

Status accept(const Conn& c) {
    if (Status st = await(Move_Receive_Cmd, c, nq::short_window_ms(kAcceptMs))) return st;
    int kind = 0;
    return nq::slot::take_consume(Move_Receive_Cmd, c, &kind);
}

Status queue_move(const Conn& c, const Request& req) {
    RequestText t;
    if (Status st = req.print(t)) return st;
    nq::queue_for(c, t.data, t.len);
    return NQ_OK;
}

// A stopping program that lowers m_nOutTime ends the wait with 7 at the next
// look, not only once the trajectory queries have failed six times; a close
// ends it with 5.
Status completion(const Conn& c, int own_type) {
    const Course wait(c);
    bool seen_moving = false;
    int idle = 0;
    int failures = 0;
    for (;;) {
        Status st = NQ_OK;
        if (arm_notice(c, &st)) return st;
        if (Status over = wait.over()) return over;
        int type = 0;
        float data[7];
        st = current_trajectory(c.sock, &type, data);
        if (st != NQ_OK) {
            if (++failures == kQueryFailures) return st;
            continue;
        }
        if (Status closed = nap_unless_reply(Move_Cmd, c, kTrajectoryPollMs)) return closed;
        if (type == own_type) {
            seen_moving = true;
        } else if (type == kTrajNone) {
            ++idle;
            if (!seen_moving && idle < kIdleAnswers) continue;
            if (!notice_waiting(c)) return NQ_ERR_NOT_COMPLETED;
        }
    }
}

}  // namespace

void clear_finish(int idx) { nq::slot::clear(Move_Cmd, idx); }

Status arm_move_send(int sock, const Request& req) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    nq::slot::clear(Move_Receive_Cmd, c.idx);
    if (Status st = queue_move(c, req)) return st;
    return robot_started() ? accept(c) : NQ_OK;
}

Status arm_move_wait(int sock, const Request& req, int own_type, int trajectory_connect) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    nq::slot::clear(Move_Cmd, c.idx);
    nq::slot::clear(Move_Receive_Cmd, c.idx);
    if (Status st = queue_move(c, req)) return st;
    if (robot_started()) {
        if (Status st = accept(c)) return st;
        if (trajectory_connect != 0) return NQ_OK;
    }
    return completion(c, own_type);
}

Status step_wait(int sock, const Request& req) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    nq::slot::clear(Move_Cmd, c.idx);
    if (Status st = queue_move(c, req)) return st;
    const Course wait(c);
    int start = Get_Program_Runtime();
    float previous[7] = {};
    int stalled = 0;
    int failures = 0;
    for (;;) {
        if (notice_waiting(c)) {
            const Notice n = take_notice(c);
            if (n.taken) return n.from.device != kArm ? NQ_ERR_OTHER_DEVICE : n.result;
        }
        if (Status over = wait.over()) return over;
        if (since(start) < out_time_max().ms()) {
            if (Status closed = nap_unless_reply(Move_Cmd, c, kStepPollMs)) return closed;
            continue;
        }
        // A fresh sample each time: an answer left over from earlier would show
        // the arm where it was, not where it is.
        float sample[7] = {};
        const Status st = current_joints(sock, sample);
        if (st != NQ_OK) {
            if (++failures == kStepQueryFailures) return st;
            continue;
        }
        bool still = true;
        for (int j = 0; j < 7; ++j)
            if (!(std::fabs(static_cast<double>(sample[j]) - static_cast<double>(previous[j])) <= kStillDegrees))
                still = false;
        if (still) {
            if (++stalled == kStalledSamples) return NQ_ERR_NOT_COMPLETED;
        } else {
            start = Get_Program_Runtime();
            stalled = 0;
        }
        for (int j = 0; j < 7; ++j) previous[j] = sample[j];
        if (Status closed = nap(c, kStepPollMs)) return closed;
    }
}

Status any_finish(const Conn& c, Limit limit) {
    if (Status st = await(Move_Cmd, c, limit)) return st;
    return nq::slot::take_consume(Move_Cmd, c, static_cast<Slot_Plan_Feedback*>(nullptr));
}

}  // namespace nq::cmd
