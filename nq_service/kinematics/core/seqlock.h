// A value that one writer at a time replaces while any number of readers take
// whole copies without locking. The words live in atomics, so a reader that
// overlaps a write reads stale or fresh words (never undefined behaviour) and
// then retries because the sequence moved.
#ifndef NQ_KINEMATICS_CORE_SEQLOCK_H
#define NQ_KINEMATICS_CORE_SEQLOCK_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

namespace nq {

template <class T>
class SeqlockCell {
    static_assert(std::is_trivially_copyable_v<T>, "copied word by word");
    static_assert(sizeof(T) % sizeof(uint64_t) == 0, "whole words");
    static constexpr std::size_t kWords = sizeof(T) / sizeof(uint64_t);

public:
    // Writers must be serialised by the caller.
    void store(const T& value) {
        uint64_t words[kWords];
        std::memcpy(words, &value, sizeof(T));
        const uint32_t seq = seq_.load(std::memory_order_relaxed);
        seq_.store(seq + 1, std::memory_order_relaxed);
        // Release on each word keeps the odd sequence ahead of it; a reader that
        // sees any new word therefore sees the sequence moved.
        for (std::size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_release);
        seq_.store(seq + 2, std::memory_order_release);
    }

    void load(T& out) const {
        auto* bytes = reinterpret_cast<unsigned char*>(&out);
        for (;;) {
            const uint32_t before = seq_.load(std::memory_order_acquire);
            if (before & 1u) {  // a write is under way
                std::this_thread::yield();
                continue;
            }
            for (std::size_t i = 0; i < kWords; ++i) {
                const uint64_t word = words_[i].load(std::memory_order_acquire);
                std::memcpy(bytes + i * sizeof word, &word, sizeof word);
            }
            if (seq_.load(std::memory_order_relaxed) == before) return;
        }
    }

private:
    std::atomic<uint32_t> seq_{0};
    std::atomic<uint64_t> words_[kWords]{};
};

}  // namespace nq

#endif  // NQ_KINEMATICS_CORE_SEQLOCK_H
