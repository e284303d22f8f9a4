// The receive thread's wake descriptor (see the header).
#include "link/recv_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace nq {
namespace {

// Made by the receive thread before its first look at the table: a wake-up
// before that has nobody to wake, and a process without the thread holds no
// extra descriptor.
std::atomic<int> g_wake_fd{-1};

}  // namespace

int receiver_wake_fd() {
    static const int fd = [] {
        const int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        g_wake_fd.store(made);
        return made;
    }();
    return fd;
}

void wake_receiver() {
    const int fd = g_wake_fd.load();
    if (fd < 0) return;
    const uint64_t one = 1;
    // A full counter already means "wake up": nothing is lost when this fails.
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

void drain_receiver_wake() {
    const int fd = g_wake_fd.load();
    if (fd < 0) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
}

}  // namespace nq
