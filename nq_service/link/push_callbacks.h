// The push callbacks' calls and their replacement. Once a replacement returns, no call of the
// callback it replaced is still running, so its caller may let that code go (a plugin
// unloaded, a ctypes function freed); a replacement made from within such a call cannot wait
// for it and returns at once.
#ifndef NQ_LINK_PUSH_CALLBACKS_H
#define NQ_LINK_PUSH_CALLBACKS_H

#include <atomic>

namespace nq::push {

// Held by the UDP thread while it loads and calls the callbacks.
class CallbackCall {
public:
    CallbackCall();
    ~CallbackCall();
    CallbackCall(const CallbackCall&) = delete;
    CallbackCall& operator=(const CallbackCall&) = delete;
};

// Returns once no callback call begun before it is running (at once inside one).
void wait_for_callback_calls();

// Stores callback in slot; when it replaces another, waits as wait_for_callback_calls.
template <class Callback>
void replace_callback(std::atomic<Callback>& slot, Callback callback) {
    if (slot.exchange(callback) != callback) wait_for_callback_calls();
}

}  // namespace nq::push

#endif  // NQ_LINK_PUSH_CALLBACKS_H
