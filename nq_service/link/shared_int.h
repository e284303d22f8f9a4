// Plain exported ints and pointers that several threads read and write
// (IsSendFile, m_nThreadIsRun, callback1, g_udp_socket, the time-outs).
// Their exported layout stays a plain object; every access inside the
// library goes through these so the accesses are atomic.
#ifndef NQ_LINK_SHARED_INT_H
#define NQ_LINK_SHARED_INT_H

#include <atomic>

namespace nq {

template <typename T>
inline T load_shared(T& v) {
    return std::atomic_ref<T>(v).load(std::memory_order_acquire);
}

template <typename T>
inline void store_shared(T& v, T x) {
    std::atomic_ref<T>(v).store(x, std::memory_order_release);
}

template <typename T>
inline T exchange_shared(T& v, T x) {
    return std::atomic_ref<T>(v).exchange(x, std::memory_order_acq_rel);
}

}  // namespace nq

#endif  // NQ_LINK_SHARED_INT_H
