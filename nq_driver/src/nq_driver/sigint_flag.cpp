#include "sigint_flag.h"

#include <atomic>

namespace {
// A handler may only touch a lock-free atomic.
std::atomic<bool> sigint_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler needs a lock-free flag");
}  // namespace

extern "C" void on_sigint(int) { sigint_flag.store(true); }

bool sigint_received() { return sigint_flag.load(); }

void clear_sigint() { sigint_flag.store(false); }
