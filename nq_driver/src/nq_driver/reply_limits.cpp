/*
 * Swaps the library's three limits for 0 and puts them back later, with dropped_ under the mutex
 * pairing each restore with an earlier drop.
 */
#include "reply_limits.h"

#include <atomic>
#include <iterator>

#include "nq_link.h"

namespace {
int* const kLimits[] = {&m_nOutTime, &m_nOutTime_max, &m_nmodbusrtu_OutTime};
}  // namespace

void ReplyLimits::drop() {
    std::lock_guard<std::mutex> lock(mutex_);
    static_assert(std::size(kLimits) == std::size(decltype(kept_){}));
    // A second exchange would read back the zeros and lose the kept limits.
    if (dropped_) return;
    // The library reads them as atomics.
    for (std::size_t i = 0; i < std::size(kLimits); ++i) kept_[i] = std::atomic_ref<int>(*kLimits[i]).exchange(0);
    dropped_ = true;
}

void ReplyLimits::restore() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dropped_) return;
    for (std::size_t i = 0; i < std::size(kLimits); ++i) std::atomic_ref<int>(*kLimits[i]).store(kept_[i]);
    dropped_ = false;
}
