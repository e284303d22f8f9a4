// Drag-teach save files, one a connection, guarded by one mutex shared by the
// router and the commands.
#include "link/router_drag_teach.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "link/regular_file.h"
#include "link/shared_int.h"
#include "nq_link.h"
#include "nq_routing.h"

FILE* F_SaveDragTeach = nullptr;
int drag_teach_count = 0;

namespace nq::drag_teach {
namespace {

// The save of one connection.
struct Save {
    FILE* file = nullptr;  // null when none is open
    unsigned ticket = 0;   // of the open save
    bool taking = false;   // answered: takes its connection's points
    int total = 0;         // announced points
    int written = 0;
    off_t kept = 0;      // bytes of the points written whole
    unsigned ended = 0;  // ticket of the latest save that ended
    State ended_as = State::dropped;
};

Save g_saves[NQ_MAX_CONNECTIONS];
unsigned g_tickets = 0;

std::mutex& save_mutex() {
    static std::mutex m;
    return m;
}

bool valid(int index) { return index >= 0 && index < NQ_MAX_CONNECTIONS; }

// The exported pair shows the save opened last of those still open, whichever
// connection it serves: a single connection sees its own save there.
void show_latest_locked() {
    const Save* latest = nullptr;
    for (const Save& s : g_saves) {
        if (s.file != nullptr && (latest == nullptr || s.ticket > latest->ticket)) latest = &s;
    }
    // A program reads the pair while the receive thread writes it.
    store_shared(F_SaveDragTeach, latest ? latest->file : nullptr);
    store_shared(drag_teach_count, latest ? latest->written : 0);
}

void end_locked(Save& s, State as) {
    if (s.file == nullptr) return;
    if (std::fclose(s.file) != 0 && as == State::complete) as = State::failed;
    s.file = nullptr;
    s.taking = false;
    s.written = 0;
    s.ended = s.ticket;
    s.ended_as = as;
    show_latest_locked();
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

// Whether another connection's open save writes the file fd is open on: the
// same file under any name (a link, another spelling of the path).
bool written_by_another_locked(int index, int fd) {
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) return true;  // unknown: never risk another save's file
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        struct stat theirs {};
        if (i == index || g_saves[i].file == nullptr || ::fstat(fileno(g_saves[i].file), &theirs) != 0) continue;
        if (theirs.st_dev == mine.st_dev && theirs.st_ino == mine.st_ino) return true;
    }
    return false;
}

}  // namespace

unsigned open(int index, const char* path, NQ_Status* status) {
    NQ_Status result = NQ_ERR_SAVE_FILE;
    const int fd =
        valid(index) ? open_save_file(path, &result) : -1;  // outside the lock: the receive thread never waits on it
    std::lock_guard<std::mutex> lock(save_mutex());
    unsigned ticket = 0;
    if (valid(index)) {
        Save& s = g_saves[index];
        end_locked(s, State::dropped);
        // Another save's file is left as it is: two saves in one file would each
        // report points the file does not hold.
        const bool taken = fd >= 0 && written_by_another_locked(index, fd);
        // Cut to nothing only now that no point of the save just ended can reach it.
        FILE* file = fd >= 0 && !taken && ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "w+") : nullptr;
        if (file != nullptr) {
            result = NQ_OK;
            if (++g_tickets == 0) ++g_tickets;
            ticket = g_tickets;
            s.file = file;
            s.ticket = ticket;
            s.total = 0;
            s.written = 0;
            s.kept = 0;
            show_latest_locked();
        } else if (fd >= 0) {
            ::close(fd);
            result = NQ_ERR_SAVE_FILE;
        }
    }
    if (status) *status = result;
    return ticket;
}

void answered(int index, int point_total) {
    if (!valid(index)) return;
    std::lock_guard<std::mutex> lock(save_mutex());
    Save& s = g_saves[index];
    if (s.file == nullptr) return;
    s.taking = true;
    s.total = point_total;
}

void close(int index) {
    if (!valid(index)) return;
    std::lock_guard<std::mutex> lock(save_mutex());
    end_locked(g_saves[index], State::dropped);
}

bool is_open() {
    std::lock_guard<std::mutex> lock(save_mutex());
    return load_shared(F_SaveDragTeach) != nullptr;
}

bool is_open(int index) {
    if (!valid(index)) return false;
    std::lock_guard<std::mutex> lock(save_mutex());
    return g_saves[index].file != nullptr;
}

int count(int index) {
    if (!valid(index)) return 0;
    std::lock_guard<std::mutex> lock(save_mutex());
    return g_saves[index].written;
}

Progress progress(int index, unsigned save) {
    if (!valid(index)) return {State::dropped, 0};
    std::lock_guard<std::mutex> lock(save_mutex());
    const Save& s = g_saves[index];
    if (save == s.ticket && s.file != nullptr) return {State::open, s.written};
    return {save == s.ended ? s.ended_as : State::dropped, 0};
}

bool point_line(int index, const char* line) {
    if (!valid(index)) return false;
    std::lock_guard<std::mutex> lock(save_mutex());
    Save& s = g_saves[index];
    // Points with no answered save of their connection are not counted: they
    // belong to no save, or to one that ended, and would close the next one early.
    if (s.file == nullptr || !s.taking) return false;
    const int fd = fileno(s.file);
    const std::size_t len = std::strlen(line);
    if (!write_all(fd, line, len) || !write_all(fd, "\n", 1)) {
        // A point the file did not take whole is not counted and leaves no torn line.
        if (::ftruncate(fd, s.kept) != 0) {
            // the save ends as failed either way
        }
        end_locked(s, State::failed);
        return true;
    }
    s.kept += static_cast<off_t>(len + 1);
    if (++s.written == s.total) {
        end_locked(s, State::complete);
    } else {
        show_latest_locked();
    }
    return true;
}

}  // namespace nq::drag_teach
