// Starting a stored program by id, optionally waiting until it has run to its end.
#include "commands/family.h"
#include "nq_parsers_struct.h"
#include "nq_programs.h"

using namespace nq::cmd;

namespace {

constexpr int kRunning = 1;
constexpr int kIdle = 0;
constexpr int kMaxFailures = 6;
constexpr int kMaxIdle = 15;
constexpr int kRunPollMs = 100;
constexpr int kOtherPollMs = 10;
constexpr int kFinishExtraMs = 1000;

Request start_request(int id, int speed) {
    Request r("set_program_id_start");
    r.integer("id", id);
    if (speed != 0) r.integer("speed", speed);
    return r;
}

// The finish notice's status once it is there.
Status finish_result(const Conn& c) { return nq::slot::take_clear(Run_Finish_Cmd, c); }

// Waits for the finish notice after the program was seen ending (or never began).
Status finish_wait(const Conn& c) {
    if (Status st = await(Run_Finish_Cmd, c, out_time_plus(kFinishExtraMs))) return st;
    return finish_result(c);
}

}  // namespace

// Failures and idle answers count over the whole call. A run state other than
// running or idle that lasts beyond the finish limit ends the call with 7, so
// a controller stuck in it cannot hold the caller for ever; so does a lowered
// m_nOutTime; a close ends it with 5.
int Set_Program_ID_Start_Block(int sock, int id, int speed) {
    Conn c;
    if (Status st = clear_and_queue(sock, &c, start_request(id, speed), kRequestBytes, Run_Finish_Cmd)) return st;
    const Course wait(c);
    int failures = 0;
    int idle = 0;
    bool seen_running = false;
    int other_since = -1;
    Limit other_limit = out_time_plus(kFinishExtraMs);
    for (;;) {
        if (Status over = wait.over()) return over;
        ProgramRunState state{};
        const Status st = Status::reported(Get_Program_Run_State(sock, &state));
        // 10 only tells that loops were dropped: the run state itself was read.
        if (st != NQ_OK && st != NQ_ERR_REPLY_LENGTH) {
            if (++failures >= kMaxFailures) return st;
            continue;
        }
        if (state.run_state == kRunning) {
            other_since = -1;
            if (nq::slot::ready(Run_Finish_Cmd, c.idx)) return finish_result(c);
            if (Status closed = nap_unless_reply(Run_Finish_Cmd, c, kRunPollMs)) return closed;
            seen_running = true;
        } else if (state.run_state == kIdle) {
            if (seen_running || ++idle >= kMaxIdle) return finish_wait(c);
            other_since = -1;
            if (Status closed = nap(c, kRunPollMs)) return closed;
        } else {
            if (other_since < 0) {
                other_since = Get_Program_Runtime();
                other_limit = out_time_plus(kFinishExtraMs);
            }
            if (since(other_since) >= other_limit.ms()) return NQ_ERR_TIMEOUT;
            if (Status closed = nap(c, kOtherPollMs)) return closed;
        }
    }
}

int Set_Program_ID_Start_NonBlock(int sock, int id, int speed) {
    return ack(sock, Set_Program_ID_Start_Cmd, start_request(id, speed));
}

int Set_Program_ID_Start(int sock, int id, int speed, bool block) {
    return either(
        sock, block, [&] { return Set_Program_ID_Start_Block(sock, id, speed); },
        [&] { return Set_Program_ID_Start_NonBlock(sock, id, speed); });
}
