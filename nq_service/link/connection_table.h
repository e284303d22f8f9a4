// Connection-table helpers beyond the exported functions.
#ifndef NQ_LINK_CONNECTION_TABLE_H
#define NQ_LINK_CONNECTION_TABLE_H

#include "nq_link.h"

namespace nq {

// Enters sock in the first free entry (from entry 0 on). Concurrent
// connection starts never take the same entry. Returns the index, or -1 when
// sock is not positive or all entries are taken.
int register_socket(int sock);

// Numbers the connections entered in and closed from entry index (a caller may
// write a socket into the exported table itself). The platform hands a closed
// descriptor number out again at once, so a new connection in the same entry
// can carry the old one's socket number: readers tell the two apart by this.
// Every start and close takes a number no other took, in any entry, so a
// number names one connection of the process (0: none yet). Read the socket
// first, then the generation: a reader that sees a new socket also sees its
// generation.
unsigned entry_generation(int index);

// Arm_Socket_Close, which also ends the process's push when end_push is set
// and no other connection is open.
void close_connection(int sock, bool end_push);

// Closes of positive numbers begun so far, on any thread. A close counted here
// has counted itself among its number's closes that have not looked it up: it
// looks before the number can go to another socket.
unsigned closes_begun();

// The socket of entry index, read atomically (the receive thread polls the
// table while caller threads change it).
int entry_socket(int index);

}  // namespace nq

#endif  // NQ_LINK_CONNECTION_TABLE_H
