// Drag-teach save file, guarded by one mutex shared by the router and the command.
#include "link/router_drag_teach.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "link/regular_file.h"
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

// The receive thread writes points under the save lock: a FIFO or device
// could hold it there, and with it every connection. Only a regular file is
// taken, looked at before it is opened so that nothing else is ever opened for
// writing. -1 with *status 17 for anything else, 22 when it cannot be created.
int open_save_file(const char* path, NQ_Status* status) {
    const int fd = names_other_than_file(path) ? -1 : open_regular_fd(path, O_RDWR | O_CREAT);
    if (fd < 0) *status = names_other_than_file(path) ? NQ_ERR_FILE : NQ_ERR_SAVE_FILE;
    return fd;
}

}  // namespace

unsigned open(const char* path, NQ_Status* status) {
    NQ_Status result = NQ_OK;
    const int fd = open_save_file(path, &result);  // outside the lock: the receive thread never waits on it
    std::lock_guard<std::mutex> lock(save_mutex());
    end_locked(State::dropped);
    if (fd >= 0) {
        // Cut to nothing only now that no point of the save just ended can reach it.
        F_SaveDragTeach = ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "w+") : nullptr;
        if (F_SaveDragTeach == nullptr) {
            ::close(fd);
            result = NQ_ERR_SAVE_FILE;
        }
    }
    if (status) *status = result;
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
            // the save ends as failed either way
        }
        end_locked(State::failed);
        return true;
    }
    g_kept += static_cast<off_t>(len + 1);
    if (++drag_teach_count == point_total) end_locked(State::complete);
    return true;
}

}  // namespace nq::drag_teach
