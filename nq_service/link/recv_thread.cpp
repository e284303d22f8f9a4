// Receive thread: polls every connection of the table and hands each reply
// line to the router.
#include "link/connection_table.h"
#include "link/recv_framer.h"
#include "nq_link.h"

void RecvThread() {
    // The thread never ends, so its framers live for the whole process.
    static nq::ReplyReceiver receiver;
    int socks[NQ_MAX_CONNECTIONS];
    for (;;) {
        for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) socks[i] = nq::entry_socket(i);
        receiver.pass(socks, [](int index, char* line) { handle_Recv_Json(index, line); });
        sleep_cp(1);
    }
}
