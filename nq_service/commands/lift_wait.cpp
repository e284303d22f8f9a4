#include "commands/lift_wait.h"

#include "commands/device_motion.h"
#include "commands/waits.h"
#include "nq_lift.h"

namespace nq::cmd {

namespace {

constexpr int kLiftPollMs = 100;
constexpr int kIdleAnswers = 50;
constexpr int kQueryFailures = 6;

// Between looks at the finish record the lift's state is asked for: 14 once
// the lift stood still after moving (or never moved in 50 answers) and no
// notice came meanwhile; the query's status at its sixth failure.
auto lift_watch(int sock) {
    return [sock, seen_moving = false, idle = 0, failures = 0](const Conn& c) mutable {
        int height = 0, current = 0, err_flag = 0, mode = 0;
        const Status st = Status::reported(Get_Lift_State_Block(sock, &height, &current, &err_flag, &mode));
        if (st != NQ_OK) return ++failures == kQueryFailures ? Watch{Watch::end, st} : Watch{};
        if (Status closed = nap_unless_reply(Move_Cmd, c, kLiftPollMs)) return Watch{Watch::end, closed};
        if (mode != 0) {
            seen_moving = true;
            return Watch{};
        }
        if (!seen_moving && ++idle < kIdleAnswers) return Watch{};
        return Watch{Watch::end_unless_notice, NQ_ERR_NOT_COMPLETED};
    };
}

}  // namespace

Status lift_move(int sock, const Request& req) {
    DeviceMotion m;
    m.ack = &Set_Lift_Height_Cmd;
    m.limit = until_out_time_lowered();
    m.ack_limit = out_time_max();
    m.device = kLift;
    m.need_connect0 = true;
    m.other = OtherNotice::skip;
    m.watch = lift_watch(sock);
    return device_motion(sock, req, m);
}

Status expand_move(int sock, const Request& req, Limit limit) {
    DeviceMotion m;
    m.device = kExpand;
    m.limit = limit;
    return device_motion(sock, req, m);
}

}  // namespace nq::cmd
