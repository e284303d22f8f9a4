// Drag-teach save file: the controller announces the points of the last drag
// teach and sends them one line each; the link writes them to the file.
#include <cstring>
#include <string>

#include "commands/family.h"
#include "commands/file_names.h"
#include "link/connection_queues.h"
#include "link/router_drag_teach.h"
#include "nq_gen2.h"

using namespace nq::cmd;

namespace {

constexpr int kSaveExtraMs = 30000;

// Waits while the announced points come in, so that a point the file did not
// take reaches the caller: 22 once writing one failed or a later save on this
// connection took the file's place, 0 once the last one is written. A
// controller that sends none for the reply limit gets 0 too, and the file
// stays open for the rest; a close of the connection ends the wait with 5.
Status await_points(const Conn& c, unsigned save) {
    auto now = nq::drag_teach::progress(c.idx, save);
    while (now.state == nq::drag_teach::State::open) {
        const int written = now.written;
        const nq::Waited moved = nq::await(c, out_time(), [&] {
            now = nq::drag_teach::progress(c.idx, save);
            return now.state != nq::drag_teach::State::open || now.written != written;
        });
        if (moved == nq::Waited::closed) return NQ_ERR_NO_CONNECTION;
        if (moved == nq::Waited::limit) return NQ_OK;
    }
    // A close that came before the first look (right after the answer) dropped the save too.
    if (now.state == nq::drag_teach::State::dropped && !c.current()) return NQ_ERR_NO_CONNECTION;
    return now.state == nq::drag_teach::State::complete ? NQ_OK : NQ_ERR_SAVE_FILE;
}

// The save belongs to the connection that asked: it takes that connection's
// points once the controller has answered it, and no other connection's.
// Every failure leaves no save file open: a refused, unanswered or malformed
// save must not collect the points of a later one.
Status save_file(int sock, const char* path, int* total_num, Limit limit, bool await_all) {
    if (Status st = need(path, total_num)) return st;
    bool separated = false;
    const std::string name = file_name(path, &separated);
    if (!separated) return NQ_ERR_PATH_INVALID;
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    RequestText t;
    if (Status st = Request("save_trajectory").text("trajectory_name", name.c_str()).print(t)) return st;
    NQ_Status refused = NQ_OK;
    const unsigned save = nq::drag_teach::open(c.idx, path, &refused);
    if (save == 0) return refused;
    nq::slot::reset(nq::slot::array_of(Save_Trajectory_Cmd), c.idx);
    nq::queue_for(c, t.data, t.len);
    if (Status st = await(Save_Trajectory_Cmd, c, limit)) {
        nq::drag_teach::close(c.idx);
        return st;
    }
    // The link took the announced count with the answer: it closes the file
    // when that many points are written.
    int total = 0;
    bool answered = false;
    const Status st = nq::slot::take_clear(Save_Trajectory_Cmd, c, &total, &answered);
    if (answered) *total_num = total;
    if (st != NQ_OK) nq::drag_teach::close(c.idx);
    if (st != NQ_OK || !await_all || total <= 0) return st;
    return await_points(c, save);
}

}  // namespace

int Save_Drag_Teach_File_Block_NC_E(int sock, const char* path, int* total_num) {
    return save_file(sock, path, total_num, out_time_plus(kSaveExtraMs), true);
}

int Save_Drag_Teach_File_NonBlock(int sock, const char* path, int* total_num) {
    return save_file(sock, path, total_num, out_time(), false);
}

int Save_Trajectory(int sock, const char* path, int* total_num) {
    return dispatch(Guards{true, false, 2, false}, sock, need(path, total_num),
                    [&] { return Save_Drag_Teach_File_Block_NC_E(sock, path, total_num); });
}
