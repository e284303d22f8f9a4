// The controller's short answers are waited for a fixed time: a move's
// acceptance, a follow command's acknowledgement, the connection probe. A test
// run on a busy machine widens them with the environment variable
// NQ_SHORT_WINDOW_FLOOR_MS (read once, when the library first waits for one),
// so that none of its verdicts rests on the scheduler meeting 100 ms. Unset, or
// anything but a whole number of ms, the fixed times hold.
#ifndef NQ_LINK_SHORT_WINDOWS_H
#define NQ_LINK_SHORT_WINDOWS_H

namespace nq {

// ms, or the floor when that is longer.
int short_window_ms(int ms);

// The floor a value of NQ_SHORT_WINDOW_FLOOR_MS asks for: 0 for none and for
// anything but digits; at most a minute.
int short_window_floor_of(const char* text);

}  // namespace nq

#endif  // NQ_LINK_SHORT_WINDOWS_H
