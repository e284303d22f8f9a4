// Wakes the receive thread out of its wait for data, so that it looks at the
// connection table again (a connection was entered or closed).
#ifndef NQ_LINK_RECV_WAKE_H
#define NQ_LINK_RECV_WAKE_H

namespace nq {

void wake_receiver();

// The descriptor the receive thread waits on beside its sockets, made on the
// first call (by the thread, before it first looks at the table); -1 when the
// platform gave none (the thread then looks at the table on a short tick).
int receiver_wake_fd();

// Takes the wake-ups signalled so far.
void drain_receiver_wake();

}  // namespace nq

#endif  // NQ_LINK_RECV_WAKE_H
