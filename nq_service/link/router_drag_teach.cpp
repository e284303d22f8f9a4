// Drag-teach save file, guarded by one mutex shared by the router and the command.
#include "link/router_drag_teach.h"

#include <cstdio>
#include <mutex>

#include "nq_routing.h"

FILE* F_SaveDragTeach = nullptr;
int drag_teach_count = 0;

namespace nq::drag_teach {
namespace {

std::mutex& save_mutex() {
    static std::mutex m;
    return m;
}

void close_locked() {
    if (F_SaveDragTeach != nullptr) std::fclose(F_SaveDragTeach);
    F_SaveDragTeach = nullptr;
    drag_teach_count = 0;
}

}  // namespace

bool open(const char* path) {
    std::lock_guard<std::mutex> lock(save_mutex());
    close_locked();
    if (path == nullptr) return false;
    F_SaveDragTeach = std::fopen(path, "w+");
    return F_SaveDragTeach != nullptr;
}

void close() {
    std::lock_guard<std::mutex> lock(save_mutex());
    close_locked();
}

bool is_open() {
    std::lock_guard<std::mutex> lock(save_mutex());
    return F_SaveDragTeach != nullptr;
}

int count() {
    std::lock_guard<std::mutex> lock(save_mutex());
    return drag_teach_count;
}

void point_line(const char* line, int point_total) {
    std::lock_guard<std::mutex> lock(save_mutex());
    // Points that arrive with no save open are not counted: they would make the
    // next save close early.
    if (F_SaveDragTeach == nullptr) return;
    std::fprintf(F_SaveDragTeach, "%s\n", line);
    std::fflush(F_SaveDragTeach);
    if (++drag_teach_count == point_total) close_locked();
}

}  // namespace nq::drag_teach
