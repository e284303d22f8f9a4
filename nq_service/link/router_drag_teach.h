// The drag-teach save file: opened by the save command, filled with the
// controller's point lines by the router, closed when the announced number of
// points has been written. F_SaveDragTeach and drag_teach_count belong to one
// mutex; nothing else may touch them.
//
// Save command:  if (!nq::drag_teach::open(path)) return NQ_ERR_SAVE_FILE;
//                ... on refusal or time-out: nq::drag_teach::close();
//                nq::drag_teach::is_open() tells whether the points are still coming.
#ifndef NQ_LINK_ROUTER_DRAG_TEACH_H
#define NQ_LINK_ROUTER_DRAG_TEACH_H

namespace nq::drag_teach {

// Starts a save into path (created or truncated), closing a save still open; the
// count of points written starts again at 0. false when the file cannot be opened.
bool open(const char* path);
// Ends the save in progress, if any.
void close();
bool is_open();
// Points written to the open save so far.
int count();
// One point line from the controller: written with "\n" and counted while a save
// is open (ignored otherwise); the point_total-th line closes the save.
void point_line(const char* line, int point_total);

}  // namespace nq::drag_teach

#endif  // NQ_LINK_ROUTER_DRAG_TEACH_H
