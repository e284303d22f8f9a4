// Pending-request list of the list-type commands.
#include "link/router_pending.h"

#include <cstring>

#include "link/reply_event.h"
#include "nq_link.h"
#include "nq_routing.h"
#include "nq_status.h"

// Entries in use are packed from index 0. The functions below read the length through a cap at
// NQ_PENDING_CAPACITY, so a larger count never leads them past the array.
Pending_Reply SockeRIinfos[NQ_PENDING_CAPACITY] = {};
int m_nSockeRIinfosLen = 0;

// Writes the entry at index count but leaves raising the count, and any locking, to the caller.
// hand_over fills only an entry added with received 0 and valid 1.
int Add_List(Pending_Reply* list, int count, int sock, int key_code, int received, int valid) {
    if (list == nullptr || count < 0 || count >= NQ_PENDING_CAPACITY) return NQ_ERR_LIST_FULL;
    Pending_Reply& entry = list[count];
    std::memset(entry.text, 0, sizeof entry.text);
    entry.sock = sock;
    entry.key_code = key_code;
    entry.received = received;
    entry.valid = valid;
    return NQ_OK;
}

void ClearList(Pending_Reply* list, int* count, int index) {
    if (list == nullptr || count == nullptr) return;
    NQ_Mutex_Lock();
    const int n = *count > NQ_PENDING_CAPACITY ? NQ_PENDING_CAPACITY : *count;
    if (n == 1) {
        list[0] = Pending_Reply{};
        *count = 0;
    } else if (n > 1 && index >= 0 && index < n) {
        // Closes the gap: with n = 4 and index 1, two entries move down and the count becomes 3.
        // Later entries change index.
        std::memmove(&list[index], &list[index + 1], sizeof(Pending_Reply) * (n - 1 - index));
        *count = n - 1;
    }
    NQ_Mutex_UnLock();
}

namespace nq::pending {

void hand_over(int sock, int code, const char* line) {
    NQ_Mutex_Lock();
    const int n = m_nSockeRIinfosLen > NQ_PENDING_CAPACITY ? NQ_PENDING_CAPACITY : m_nSockeRIinfosLen;
    for (int i = 0; i < n; ++i) {
        Pending_Reply& entry = SockeRIinfos[i];
        // Setting received to 1 takes an entry out of this match, so two requests for one code on
        // one socket are served by successive replies, lowest index first.
        if (entry.valid == 1 && entry.received == 0 && entry.sock == sock && entry.key_code == code) {
            // A line longer than the entry's text is cut, and the last byte is kept for the
            // terminator.
            std::strncpy(entry.text, line, sizeof entry.text - 1);
            entry.text[sizeof entry.text - 1] = '\0';
            entry.received = 1;
            break;
        }
    }
    NQ_Mutex_UnLock();
    // Signalled after the mutex is released, and also when no entry matched.
    reply_event::signal(Get_Socket_Idx(sock));
}

void forget(int sock) {
    NQ_Mutex_Lock();
    const int n = m_nSockeRIinfosLen > NQ_PENDING_CAPACITY ? NQ_PENDING_CAPACITY : m_nSockeRIinfosLen;
    for (int i = 0; i < n; ++i)
        if (SockeRIinfos[i].sock == sock) SockeRIinfos[i].valid = 0;
    NQ_Mutex_UnLock();
}

}  // namespace nq::pending
