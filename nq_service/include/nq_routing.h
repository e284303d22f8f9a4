// Reply routing: every line the receive thread cuts from a connection goes to
// handle_Recv_Json, which fills the reply slot of its kind, hands notices to the
// start-up callback and gives list-type commands their lines through the
// pending-request list.
#ifndef NQ_ROUTING_H
#define NQ_ROUTING_H

#include <stdio.h>

#include "nq_types.h"

// The reply slots are C++ only (templates); C++ programs have always had them from
// here, C programs need nothing of them to call the functions below.
#ifdef __cplusplus
#include "nq_reply_slots.h"
#endif

#define NQ_PENDING_CAPACITY 200
#define NQ_PENDING_TEXT_BYTES 300

// One request of a list-type command waiting for its reply line.
typedef struct {
    int sock;
    char text[NQ_PENDING_TEXT_BYTES];  // the reply line, zero-terminated, once received
    int key_code;
    int received;  // 1 once text holds the line
    int valid;     // 1 while the entry belongs to a waiting request
} Pending_Reply;

// Pending-request list, entries 0 .. m_nSockeRIinfosLen-1 in use; changed only
// under the API mutex (NQ_Mutex_Lock).
NQ_API Pending_Reply SockeRIinfos[NQ_PENDING_CAPACITY];
NQ_API int m_nSockeRIinfosLen;

// Drag-teach save: each connection has a save of its own (nq_gen2.h). These two
// are process-wide: the file of the save opened last among those still open, on
// whichever connection (null when no save is open), and the point lines written to
// it; with one connection, that connection's save. Both are kept under a lock
// inside the library: a program changes neither and leaves the files to the
// drag-teach save commands.
NQ_API FILE* F_SaveDragTeach;
NQ_API int drag_teach_count;

// Routes one line received on connection index (0..19); always 0.
NQ_API int handle_Recv_Json(int index, char* line);
// Fills entry count of list; 20 when the list is full. Caller holds the API mutex
// and increments the count itself.
NQ_API int Add_List(Pending_Reply* list, int count, int sock, int key_code, int received, int valid);
// Removes entry index (takes the API mutex itself).
NQ_API void ClearList(Pending_Reply* list, int* count, int index);

// Connection probe: asks for the joint speed limits straight on the socket and
// waits up to 500 ms for the reply. 0 when the controller answered, 18 during a
// file upload on this connection (or while a program holds IsSendFile), 5 for a socket of 0 or less or no reply in time
// (also on a socket outside the connection table), 2 before NQ_API_Init, 6 when the probe cannot be sent (a closed
// socket, or one that is not a connection); a malformed reply gives its parser's status.
NQ_API int Arm_Socket_State(int sock);
// The send and wait without the checks above.
NQ_API int Arm_Socket_State_Block(int sock);
// Send only: 6 when nothing was sent, else 0.
NQ_API int Arm_Socket_State_nBlock(int sock);

#endif  // NQ_ROUTING_H
