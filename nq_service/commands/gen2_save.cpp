// Drag-teach save file: the controller announces the points of the last drag
// teach and sends them one line each; the link writes them to the file.
#include <cstring>
#include <string>

#include "commands/family.h"
#include "commands/file_names.h"
#include "link/router_drag_teach.h"
#include "nq_gen2.h"

using namespace nq::cmd;

namespace {

constexpr int kSaveExtraMs = 30000;

// Every failure leaves no save file open: a refused, unanswered or malformed
// save must not collect the points of a later one.
Status save_file(int sock, const char* path, int* total_num, Limit limit) {
    if (Status st = need(path, total_num)) return st;
    bool separated = false;
    const std::string name = file_name(path, &separated);
    if (!separated) return NQ_ERR_PATH_INVALID;
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    RequestText t;
    if (Status st = Request("save_trajectory").text("trajectory_name", name.c_str()).print(t)) return st;
    if (!nq::drag_teach::open(path)) return NQ_ERR_SAVE_FILE;
    nq::slot::reset(nq::slot::array_of(Save_Trajectory_Cmd), c.idx);
    Add_Queue(c.sock, t.data, t.len);
    if (!await(Save_Trajectory_Cmd, c.idx, limit)) {
        nq::drag_teach::close();
        return NQ_ERR_TIMEOUT;
    }
    // The announced count stays in the record: the link closes the file when
    // that many points are written.
    int total = 0;
    bool answered = false;
    const Status st = nq::slot::take_clear(Save_Trajectory_Cmd, c.idx, &total, &answered);
    if (answered) *total_num = total;
    if (st != NQ_OK) nq::drag_teach::close();
    return st;
}

}  // namespace

int Save_Drag_Teach_File_Block_NC_E(int sock, const char* path, int* total_num) {
    return save_file(sock, path, total_num, out_time_plus(kSaveExtraMs));
}

int Save_Drag_Teach_File_NonBlock(int sock, const char* path, int* total_num) {
    return save_file(sock, path, total_num, out_time());
}

int Save_Trajectory(int sock, const char* path, int* total_num) {
    return dispatch(Guards{true, false, 2, false}, sock, need(path, total_num),
                    [&] { return Save_Drag_Teach_File_Block_NC_E(sock, path, total_num); });
}
