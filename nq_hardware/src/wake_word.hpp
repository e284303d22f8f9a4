// A futex word one thread sleeps on and others wake it with: waking takes no lock, so the
// real-time loop can wake a helper thread without ever waiting for it.
#ifndef NQ_HARDWARE_WAKE_WORD_HPP
#define NQ_HARDWARE_WAKE_WORD_HPP

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace nq_hardware {

inline void wake_one(std::atomic<uint32_t>& word) {
    word.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps until a wake_one() after ticket (the word's value read before) was taken, or for timeout.
inline void sleep_on(std::atomic<uint32_t>& word, uint32_t ticket, std::chrono::nanoseconds timeout) {
    if (timeout <= std::chrono::nanoseconds::zero()) return;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    timespec ts{static_cast<time_t>(s.count()), static_cast<long>((timeout - s).count())};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, ticket, &ts, nullptr, 0);
}

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_WAKE_WORD_HPP
