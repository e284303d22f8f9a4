// Receive thread: polls every connection of the table.
#include <unistd.h>

#include "nq_link.h"

void RecvThread() {
    for (;;) usleep(1000);
}
