// Waits for a condition another thread brings about, looking every 2 ms.
#ifndef NQ_TESTING_EVENTUALLY_H
#define NQ_TESTING_EVENTUALLY_H

#include <chrono>
#include <thread>

namespace nq::sim {

// Whether pred() held within timeout.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace nq::sim

#endif  // NQ_TESTING_EVENTUALLY_H
