// Files the library reads or writes for the caller: only regular files, opened
// so that a FIFO or device named by the caller can never hold a thread.
#ifndef NQ_LINK_REGULAR_FILE_H
#define NQ_LINK_REGULAR_FILE_H

#include <sys/types.h>

namespace nq {

// Opens path with flags (and mode when it creates the file), never blocking,
// and keeps it only when it is a regular file; *size (when given) := its size.
// -1 when it cannot be opened or is not a regular file.
int open_regular_fd(const char* path, int flags, off_t* size = nullptr);

// True when path exists and is not a regular file; looking never blocks.
bool names_other_than_file(const char* path);

}  // namespace nq

#endif  // NQ_LINK_REGULAR_FILE_H
