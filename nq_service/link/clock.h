// Differences of Get_Program_Runtime readings. A reading is the low 32 bits of
// a millisecond count: it turns negative after about 24.8 days of uptime, where
// a plain signed subtraction would overflow. Every waiting loop of the library
// measures elapsed time with these.
#ifndef NQ_LINK_CLOCK_H
#define NQ_LINK_CLOCK_H

#include <cstdint>

namespace nq {

// later - earlier, modulo 2^32, as a signed count of milliseconds.
constexpr int runtime_elapsed(int later, int earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// Milliseconds since an earlier Get_Program_Runtime reading.
int runtime_since(int earlier);

// The monotonic clock in milliseconds, whole: what Get_Program_Runtime cuts to
// 32 bits. For times that must never wrap.
std::int64_t monotonic_ms();

}  // namespace nq

#endif  // NQ_LINK_CLOCK_H
