// Drag-teach save file, guarded by one mutex shared by the router and the command.
#include "link/router_drag_teach.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nq_routing.h"

FILE* F_SaveDragTeach = nullptr;
int drag_teach_count = 0;

namespace nq::drag_teach {
namespace {

unsigned g_save = 0;   // ticket of the latest save opened
unsigned g_ended = 0;  // ticket of the latest save that ended
State g_ended_as = State::dropped;
off_t g_kept = 0;  // bytes of the points written whole

std::mutex& save_mutex() {
    static std::mutex m;
    return m;
}

void end_locked(State as) {
    if (F_SaveDragTeach == nullptr) return;
    if (std::fclose(F_SaveDragTeach) != 0 && as == State::complete) as = State::failed;
    F_SaveDragTeach = nullptr;
    drag_teach_count = 0;
    g_ended = g_save;
    g_ended_as = as;
}

// Straight to the file, so no buffered rest can follow a failed point later.
bool write_all(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

unsigned open(const char* path) {
    std::lock_guard<std::mutex> lock(save_mutex());
    end_locked(State::dropped);
    if (path == nullptr) return 0;
    F_SaveDragTeach = std::fopen(path, "w+");
    if (F_SaveDragTeach == nullptr) return 0;
    g_kept = 0;
    if (++g_save == 0) ++g_save;
    return g_save;
}

void close() {
    std::lock_guard<std::mutex> lock(save_mutex());
    end_locked(State::dropped);
}

bool is_open() {
    std::lock_guard<std::mutex> lock(save_mutex());
    return F_SaveDragTeach != nullptr;
}

int count() {
    std::lock_guard<std::mutex> lock(save_mutex());
    return drag_teach_count;
}

Progress progress(unsigned save) {
    std::lock_guard<std::mutex> lock(save_mutex());
    if (save == g_save && F_SaveDragTeach != nullptr) return {State::open, drag_teach_count};
    return {save == g_ended ? g_ended_as : State::dropped, 0};
}

bool point_line(const char* line, int point_total) {
    std::lock_guard<std::mutex> lock(save_mutex());
    // Points that arrive with no save open are not counted: they would make the
    // next save close early.
    if (F_SaveDragTeach == nullptr) return false;
    const int fd = fileno(F_SaveDragTeach);
    const std::size_t len = std::strlen(line);
    if (!write_all(fd, line, len) || !write_all(fd, "\n", 1)) {
        // A point the file did not take whole is not counted and leaves no torn line.
        if (::ftruncate(fd, g_kept) != 0) {
            // not a regular file (a device): it cannot be cut
        }
        end_locked(State::failed);
        return true;
    }
    g_kept += static_cast<off_t>(len + 1);
    if (++drag_teach_count == point_total) end_locked(State::complete);
    return true;
}

}  // namespace nq::drag_teach
