// The drag-teach save files, one for each connection: opened by the save command,
// armed by the controller's answer to it, filled by the router with the point
// lines of that connection only, and closed when the announced number of points
// has been written, when writing one fails, or when the connection closes. All
// saves, F_SaveDragTeach and drag_teach_count belong to one mutex; nothing else
// may touch them.
//
// Save command:  NQ_Status st; unsigned save = nq::drag_teach::open(index, path, &st); if (!save) return st;
//                ... on refusal or time-out: nq::drag_teach::close(index);
//                nq::drag_teach::progress(index, save) tells how that save stands.
// Router:        a good answer to the save: nq::drag_teach::answered(index, total);
//                a point line: nq::drag_teach::point_line(index, line).
#ifndef NQ_LINK_ROUTER_DRAG_TEACH_H
#define NQ_LINK_ROUTER_DRAG_TEACH_H

#include "nq_status.h"

namespace nq::drag_teach {

// Starts a save for connection index into path (created or truncated), closing
// a save of that connection still open; another connection's save goes on. The
// save takes no point until answered(). Only a regular file is taken, and
// neither the open nor a later write can block. Returns the save's ticket; 0
// with *status (when given) 17 when path names something other than a regular
// file (a FIFO, device or directory), 22 when it cannot be opened, when
// another connection's open save writes that file (under whatever name), or
// index is outside the table; a refused save leaves the file untouched.
unsigned open(int index, const char* path, NQ_Status* status = nullptr);
// The controller accepted the save of connection index and announced
// point_total points: from here on the save takes that connection's points.
// Points that came before (the rest of an earlier save) were never its own.
void answered(int index, int point_total);
// Ends the save of connection index, if any.
void close(int index);
// Whether any connection's save is open; whether connection index's is.
bool is_open();
bool is_open(int index);
// Points written to connection index's open save so far.
int count(int index);

enum class State {
    open,      // taking points
    complete,  // every announced point written, file closed
    failed,    // a point could not be written: the file holds the points before it and is closed
    dropped,   // closed before its last point by close(), a later save or the connection's close
};
struct Progress {
    State state;
    int written;  // points written so far while open
};
Progress progress(int index, unsigned save);

// One point line from connection index: written with "\n" and counted while
// that connection's save is open and answered (ignored otherwise); the
// announced total's line closes the save. A line that cannot be written whole
// is cut off again and ends the save as failed. True when a save took the line
// (written or failed).
bool point_line(int index, const char* line);

}  // namespace nq::drag_teach

#endif  // NQ_LINK_ROUTER_DRAG_TEACH_H
