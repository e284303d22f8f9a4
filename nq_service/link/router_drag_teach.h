// The drag-teach save file: opened by the save command, filled with the
// controller's point lines by the router, closed when the announced number of
// points has been written or when writing one fails. F_SaveDragTeach and
// drag_teach_count belong to one mutex; nothing else may touch them.
//
// Save command:  NQ_Status st; unsigned save = nq::drag_teach::open(path, &st); if (!save) return st;
//                ... on refusal or time-out: nq::drag_teach::close();
//                nq::drag_teach::progress(save) tells how that save stands.
#ifndef NQ_LINK_ROUTER_DRAG_TEACH_H
#define NQ_LINK_ROUTER_DRAG_TEACH_H

#include "nq_status.h"

namespace nq::drag_teach {

// Starts a save into path (created or truncated), closing a save still open; the
// count of points written starts again at 0. Only a regular file is taken, and
// neither the open nor a later write can block. Returns the save's ticket; 0
// with *status (when given) 17 when path names something other than a regular
// file (a FIFO, device or directory), 22 when it cannot be opened.
unsigned open(const char* path, NQ_Status* status = nullptr);
// Ends the save in progress, if any.
void close();
bool is_open();
// Points written to the open save so far.
int count();

enum class State {
    open,      // taking points
    complete,  // every announced point written, file closed
    failed,    // a point could not be written: the file holds the points before it and is closed
    dropped,   // closed before its last point by close() or a later save
};
struct Progress {
    State state;
    int written;  // points written so far while open
};
Progress progress(unsigned save);

// One point line from the controller: written with "\n" and counted while a save
// is open (ignored otherwise); the point_total-th line closes the save. A line
// that cannot be written whole is cut off again and ends the save as failed.
// True when a save took the line (written or failed).
bool point_line(const char* line, int point_total);

}  // namespace nq::drag_teach

#endif  // NQ_LINK_ROUTER_DRAG_TEACH_H
