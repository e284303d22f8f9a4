#include "commands/lift_wait.h"

#include <utility>

#include "commands/motion_wait.h"
#include "commands/waits.h"
#include "nq_lift.h"

namespace nq::cmd {

namespace {

constexpr int kLiftPollMs = 100;
constexpr int kIdleAnswers = 50;
constexpr int kQueryFailures = 6;

// Takes a waiting finish notice; true with *status when it is the lift's own
// (device 3, not blended), false when none waits or it belongs elsewhere.
bool lift_notice(int idx, int* status) {
    if (!nq::slot::ready(Move_Cmd, idx)) return false;
    Slot_Plan_Feedback from{};
    const int result = nq::slot::take_clear(Move_Cmd, idx, &from);
    if (from.device != kLift || from.trajectory_connect != 0) return false;
    *status = result;
    return true;
}

}  // namespace

int lift_move(int sock, Request req) {
    Conn c;
    if (int st = clear_and_queue(sock, &c, std::move(req), kRequestBytes, Move_Cmd, Set_Lift_Height_Cmd)) return st;
    if (!await(Set_Lift_Height_Cmd, c.idx, out_time_max())) return NQ_ERR_TIMEOUT;
    if (int st = nq::slot::take_clear(Set_Lift_Height_Cmd, c.idx)) return st;
    bool seen_moving = false;
    int idle = 0;
    int failures = 0;
    for (;;) {
        int st = NQ_OK;
        if (lift_notice(c.idx, &st)) return st;
        int height = 0, current = 0, err_flag = 0, mode = 0;
        st = Get_Lift_State_Block(sock, &height, &current, &err_flag, &mode);
        if (st != NQ_OK) {
            if (++failures == kQueryFailures) return st;
            continue;
        }
        sleep_cp(kLiftPollMs);
        if (mode != 0) {
            seen_moving = true;
            continue;
        }
        if (!seen_moving && ++idle < kIdleAnswers) continue;
        if (!nq::slot::ready(Move_Cmd, c.idx)) return NQ_ERR_NOT_COMPLETED;
    }
}

int expand_move(int sock, Request req, int limit_ms) {
    Conn c;
    if (int st = clear_and_queue(sock, &c, std::move(req), kRequestBytes, Move_Cmd)) return st;
    return device_finish(c.idx, kExpand, OtherNotice::fail, false, limit_ms);
}

}  // namespace nq::cmd
