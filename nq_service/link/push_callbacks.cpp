/*
 * Serialises the push callbacks' calls on one mutex and marks the calling thread, so that a wait
 * from inside a call returns instead of deadlocking.
 */
#include "link/push_callbacks.h"

#include <mutex>

namespace nq::push {

namespace {

std::mutex g_calling;
thread_local bool t_calling = false;

}  // namespace

CallbackCall::CallbackCall() {
    g_calling.lock();
    t_calling = true;
}

CallbackCall::~CallbackCall() {
    t_calling = false;
    g_calling.unlock();
}

void wait_for_callback_calls() {
    if (t_calling) return;
    const std::lock_guard<std::mutex> after_the_call(g_calling);
}

}  // namespace nq::push
