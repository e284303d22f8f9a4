// Opening caller-named files without blocking on a FIFO or device.
#include "link/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nq {

int open_regular_fd(const char* path, int flags, off_t* size) {
    // Non-blocking, so a FIFO without a peer cannot hold the caller here; no
    // terminal named here becomes the process's controlling one.
    const int fd = path ? ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666) : -1;
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size) *size = st.st_size;
    return fd;
}

bool names_other_than_file(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace nq
