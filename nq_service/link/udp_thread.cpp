// Real-time state thread: receives the controller's pushed state.
#include <unistd.h>

#include "nq_link.h"

void threadFunction() {
    for (;;) usleep(1000);
}
