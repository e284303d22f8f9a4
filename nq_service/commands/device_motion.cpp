#include "commands/device_motion.h"

#include <climits>

#include "commands/waits.h"
#include "link/reply_slot.h"
#include "nq_link.h"

namespace nq::cmd {

namespace {

// 5 once the connection was closed, 7 once the whole limit passed, else 0.
Status over(const Conn& c, int start, const std::optional<Limit>& limit) {
    if (!c.current()) return NQ_ERR_NO_CONNECTION;
    return limit && since(start) >= limit->ms() ? NQ_ERR_TIMEOUT : Status(NQ_OK);
}

enum class Look { none, own, dropped };

// Takes a waiting finish notice: own (result in *status), dropped, or none.
Look look(const Conn& c, const DeviceMotion& m, Status* status) {
    if (!nq::slot::ready(Move_Cmd, c.idx)) return Look::none;
    Slot_Plan_Feedback from{};
    bool taken = false;
    const Status result = nq::slot::take_clear(Move_Cmd, c, &from, &taken);
    if (!taken) return Look::none;  // a command sharing the record took it first
    // The link reads device and trajectory_connect only from a finished notice;
    // one that reports a move did not finish (or is malformed) names no device,
    // and the move waiting here is the one it reports on.
    if (result != NQ_OK) {
        *status = result;
        return Look::own;
    }
    if (from.device == m.device) {
        if (m.need_connect0 && from.trajectory_connect != 0) return Look::dropped;
        *status = result;
        return Look::own;
    }
    if (m.other == OtherNotice::fail) {
        *status = NQ_ERR_OTHER_DEVICE;
        return Look::own;
    }
    return Look::dropped;
}

bool ack_waiting(int idx, const DeviceMotion& m) { return m.ack_until_notice && nq::slot::ready(*m.ack, idx); }

// Takes a further answer in the acknowledgement record: true when it refuses
// the move (its result in *status); another acceptance changes nothing.
bool refused(const Conn& c, const DeviceMotion& m, Status* status) {
    if (!ack_waiting(c.idx, m)) return false;
    bool taken = false;
    const Status st = nq::slot::take_clear(*m.ack, c, &taken);
    *status = st;
    return taken && !st.ok();
}

// Sleeps until a finish notice or a further acknowledgement comes, or the
// whole limit passes (a second at most without one), or the connection closes.
void nap(const Conn& c, const DeviceMotion& m, int start) {
    constexpr int kUnlimitedLookMs = 1000;
    auto ready = [&] { return nq::slot::ready(Move_Cmd, c.idx) || ack_waiting(c.idx, m); };
    if (m.limit)
        nq::await(c, start, *m.limit, ready);
    else
        nq::await(c, kUnlimitedLookMs, ready);
}

Status finish(const Conn& c, const DeviceMotion& m, int start) {
    for (;;) {
        Status st = NQ_OK;
        if (refused(c, m, &st)) return st;
        if (look(c, m, &st) == Look::own) return st;
        if (Status end = over(c, start, m.limit)) return end;
        if (!m.watch) {
            nap(c, m, start);
            continue;
        }
        const Watch w = m.watch(c);
        if (w.kind == Watch::end) return w.status;
        if (w.kind == Watch::end_unless_notice && !nq::slot::ready(Move_Cmd, c.idx)) return w.status;
    }
}

}  // namespace

Status device_motion(int sock, const Request& req, const DeviceMotion& m) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    RequestText t;
    if (Status st = req.print(t)) return st;
    clear_finish(c.idx);
    if (m.ack) nq::slot::clear(*m.ack, c.idx);
    nq::queue_for(c, t.data, t.len);
    const int start = Get_Program_Runtime();
    if (m.ack) {
        const std::optional<Limit> ack_limit = m.ack_limit ? m.ack_limit : m.limit;
        if (Status st = await(*m.ack, c, ack_limit.value_or(INT_MAX))) return st;
        if (Status st = nq::slot::take_clear(*m.ack, c)) return st;
    }
    return finish(c, m, start);
}

int seconds_limit(int seconds) {
    const long long ms = static_cast<long long>(seconds) * 1000;
    return ms > INT_MAX ? INT_MAX : ms < 0 ? 0 : static_cast<int>(ms);
}

}  // namespace nq::cmd
