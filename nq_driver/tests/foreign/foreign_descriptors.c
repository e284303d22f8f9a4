/*
 * Makes the socket before the pipe, so a failed socket returns -1 with no pipe opened.
 */
#include "foreign_descriptors.h"

#include <sys/socket.h>
#include <unistd.h>

int foreign_descriptors_make(int fds[3]) {
    fds[0] = socket(AF_INET, SOCK_DGRAM, 0);
    return fds[0] >= 0 && pipe(fds + 1) == 0 ? 0 : -1;
}
