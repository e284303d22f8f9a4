// The library's millisecond clock and its sleep.
#include "link/clock.h"

#include <cerrno>
#include <ctime>

#include "nq_link.h"

int Get_Program_Runtime() { return static_cast<int32_t>(static_cast<uint32_t>(nq::monotonic_ms())); }

// Sleeps to an absolute monotonic deadline so that a signal (the driver's SIGINT
// handler) neither cuts the sleep short nor stretches it; long sleeps are fine too.
// A negative count sleeps not at all.
int sleep_cp(int ms) {
    if (ms <= 0) return 0;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    int rc;
    while ((rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr)) == EINTR) {
    }
    if (rc == 0) return 0;
    errno = rc;
    return -1;
}

namespace nq {

int runtime_since(int earlier) { return runtime_elapsed(Get_Program_Runtime(), earlier); }

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace nq
