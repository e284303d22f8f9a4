// A wait's time limit in ms: a fixed number, or a library-wide limit
// (m_nOutTime and the like) plus extra ms. The library-wide one is read again
// while the wait runs, so lowering it (as a stopping program does) ends a wait
// already running instead of the next one only.
#ifndef NQ_LINK_LIMIT_H
#define NQ_LINK_LIMIT_H

#include <algorithm>
#include <climits>

#include "link/clock.h"
#include "link/shared_int.h"

namespace nq {

// A limit in ms, saturated to int instead of overflowing.
inline int saturated_ms(long long ms) { return static_cast<int>(std::clamp<long long>(ms, INT_MIN, INT_MAX)); }

// How often a wait on a following limit reads it again.
inline constexpr int kLimitLookMs = 20;

class Limit {
public:
    constexpr Limit(int ms) noexcept : extra_(ms) {}  // NOLINT: a number of ms is a fixed limit

    // Follows base from now on. The extra holds while base stays at least what
    // it is now: lowered below that, the limit is the lowered base alone, so a
    // stopping program ends a long wait as promptly as a plain one. A raised
    // base keeps the extra.
    static Limit following(int& base, int extra_ms = 0) noexcept {
        Limit l(extra_ms);
        l.base_ = &base;
        l.begun_with_ = load_shared(base);
        return l;
    }

    // The limit now, saturated to int: a very large base stays a long wait.
    int ms() const {
        if (base_ == nullptr) return extra_;
        const int base = load_shared(*base_);
        if (base < begun_with_) return base;
        return saturated_ms(static_cast<long long>(base) + extra_);
    }
    bool follows() const { return base_ != nullptr; }

    // Ms left since start (0 or less: the limit has passed); wide, so a
    // limit near the bottom of int does not overflow.
    long long left_since(int start) const { return static_cast<long long>(ms()) - runtime_since(start); }

    // How long a wait with left ms to go may sleep before it looks again: a
    // following limit is read again every kLimitLookMs, as nothing announces a
    // change of it.
    int look_ms(long long left) const {
        return static_cast<int>(std::clamp<long long>(left, 0, follows() ? kLimitLookMs : INT_MAX));
    }

private:
    int* base_ = nullptr;
    int extra_;
    int begun_with_ = 0;
};

}  // namespace nq

#endif  // NQ_LINK_LIMIT_H
