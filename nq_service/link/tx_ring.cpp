// The send ring: fixed records, one slot always free, every operation one
// step under Queue_hMutex so the send thread never sees a half-made change.
#include "link/tx_ring.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "link/shared_int.h"

// Keeps records for sending in a circular buffer, where head is the oldest record, tail the next
// free place, and head == tail means empty. The exported functions and the ring_ functions take
// Queue_hMutex through RingLock and then work on the ring, partly through the _locked steps that
// expect the lock to be held. Adding a record also raises g_changes and signals the condition,
// which is how a thread in ring_wait_change learns of it.
pthread_mutex_t Queue_hMutex = PTHREAD_MUTEX_INITIALIZER;
int QueuelockInit = 0;

namespace {

// Signalled under Queue_hMutex whenever a record comes in or ring_wake is called;
// g_changes counts those.
pthread_cond_t g_record_added = PTHREAD_COND_INITIALIZER;
// Compared only for being equal or not, so wrapping around to 0 does no harm.
unsigned g_changes = 0;

using nq::RingLock;

using nq::copy_record;
using nq::empty_locked;
using nq::full_locked;

// Overwrites q->buf without looking at it, so a ring that already owns storage goes through
// delete_locked first, as ring_renew does. A count of 0 or less leaves no storage and returns 0.
int create_locked(Tx_Queue* q, int count) {
    nq::store_shared(QueuelockInit, 1);
    q->head = 0;
    q->tail = 0;
    q->capacity = count;
    q->buf = count > 0 ? static_cast<Tx_Record*>(std::calloc(static_cast<size_t>(count), sizeof(Tx_Record))) : nullptr;
    return q->buf != nullptr ? 1 : 0;
}

// capacity keeps its value; the null buf alone makes the ring unusable, and a second call returns
// at once.
void delete_locked(Tx_Queue* q) {
    if (q->buf == nullptr) return;
    q->head = q->tail;
    std::free(q->buf);
    q->buf = nullptr;
}

}  // namespace

// The mutex is a default one and not recursive: a thread that holds it must call the _locked
// steps, not the functions that lock again.
int Queue_Mutex_Lock() { return pthread_mutex_lock(&Queue_hMutex); }
int Queue_Mutex_UnLock() { return pthread_mutex_unlock(&Queue_hMutex); }

int NQ_Queue_Create(Tx_Queue* q, int count) {
    if (q == nullptr) return 0;
    RingLock lock;
    return create_locked(q, count);
}

int NQ_Queue_Full(Tx_Queue* q) {
    RingLock lock;
    return full_locked(q) ? 1 : 0;
}

int NQ_Queue_Empty(Tx_Queue* q) {
    RingLock lock;
    return empty_locked(q) ? 1 : 0;
}

int NQ_Enqueu(Tx_Queue* q, const Tx_Record* rec) {
    if (rec == nullptr) return 0;
    RingLock lock;
    return nq::push_locked(q, *rec) ? 1 : 0;
}

int NQ_Dequeue(Tx_Queue* q, Tx_Record* out) {
    if (out == nullptr) return 0;
    RingLock lock;
    return nq::pop_locked(q, out) ? 1 : 0;
}

// Only the positions change; the storage stays and can be filled again.
void NQ_Queue_Clear(Tx_Queue* q) {
    if (q == nullptr) return;
    RingLock lock;
    q->head = q->tail;
}

void NQ_Queue_Deleate(Tx_Queue* q) {
    if (q == nullptr) return;
    RingLock lock;
    delete_locked(q);
}

namespace nq {

RingLock::RingLock() { Queue_Mutex_Lock(); }
RingLock::~RingLock() { Queue_Mutex_UnLock(); }

bool usable(const Tx_Queue* q) { return q != nullptr && q->buf != nullptr && q->capacity > 0; }
// One place stays free to tell full from empty: with capacity 4, head 0 and tail 3, (3 + 1) % 4
// equals head, so the ring is full with three records.
bool full_locked(const Tx_Queue* q) { return !usable(q) || (q->tail + 1) % q->capacity == q->head; }
bool empty_locked(const Tx_Queue* q) { return !usable(q) || q->head == q->tail; }

// Copies only the len bytes in use, so len has to be within the record; push_locked checks this
// before a record enters the ring.
void copy_record(Tx_Record* to, const Tx_Record* from) {
    to->len = from->len;
    to->sock = from->sock;
    std::memcpy(to->data, from->data, static_cast<size_t>(from->len));
}

void changed_locked() {
    ++g_changes;
    pthread_cond_broadcast(&g_record_added);
}

// A record whose len does not fit is refused like a full ring: copying it
// would run past the record.
bool push_locked(Tx_Queue* q, const Tx_Record& rec) {
    // The length is tested before anything is written, so a refused record leaves the ring and the
    // change count as they were.
    if (!record_len_fits(rec.len) || full_locked(q)) return false;
    copy_record(&q->buf[q->tail], &rec);
    q->tail = (q->tail + 1) % q->capacity;
    changed_locked();
    return true;
}

bool pop_locked(Tx_Queue* q, Tx_Record* out) {
    if (empty_locked(q)) return false;
    copy_record(out, &q->buf[q->head]);
    q->head = (q->head + 1) % q->capacity;
    return true;
}

int ring_renew(Tx_Queue* q, int count) {
    if (q == nullptr) return 0;
    RingLock lock;
    delete_locked(q);
    return create_locked(q, count);
}

void ring_sockets(Tx_Queue* q, std::vector<int>& out) {
    out.clear();
    RingLock lock;
    if (empty_locked(q)) return;
    for (int i = q->head; i != q->tail; i = (i + 1) % q->capacity) {
        const int sock = q->buf[i].sock;
        // Walking from the head and adding only unseen sockets gives the order of their oldest
        // records.
        if (std::find(out.begin(), out.end(), sock) == out.end()) out.push_back(sock);
    }
}

// The records before the taken one move up by one, so the ring stays packed.
bool ring_take_oldest(Tx_Queue* q, int sock, Tx_Record* out) {
    RingLock lock;
    if (empty_locked(q)) return false;
    int at = q->head;
    while (at != q->tail && q->buf[at].sock != sock) at = (at + 1) % q->capacity;
    if (at == q->tail) return false;
    copy_record(out, &q->buf[at]);
    // With X, Y, Z at places 0, 1, 2 and Y taken, X is copied to place 1 and head moves to 1,
    // leaving X, Z. Working backwards from the gap overwrites only records already copied.
    while (at != q->head) {
        // Adding capacity keeps the operand of % from going negative: from place 0 of 4 the result
        // is 3.
        const int before = (at - 1 + q->capacity) % q->capacity;
        copy_record(&q->buf[at], &q->buf[before]);
        at = before;
    }
    q->head = (q->head + 1) % q->capacity;
    return true;
}

unsigned ring_changes() {
    RingLock lock;
    return g_changes;
}

// The caller reads ring_changes first, then looks at the ring, then waits with that count. A
// record added in between makes the counts differ, and the wait returns at once.
unsigned ring_wait_change(unsigned seen, const std::chrono::steady_clock::time_point* until) {
    timespec at{};
    if (until != nullptr) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until->time_since_epoch()).count();
        at.tv_sec = static_cast<time_t>(ns / 1000000000);
        at.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    RingLock lock;
    // The loop is needed because a condition wait may wake without a signal.
    while (g_changes == seen) {
        if (until == nullptr) {
            pthread_cond_wait(&g_record_added, &Queue_hMutex);
        } else if (pthread_cond_clockwait(&g_record_added, &Queue_hMutex, CLOCK_MONOTONIC, &at) == ETIMEDOUT) {
            break;
        }
    }
    // Equals seen when the time ran out without a change.
    return g_changes;
}

void ring_wake() {
    RingLock lock;
    changed_locked();
}

int ring_purge_socket(Tx_Queue* q, int sock) {
    RingLock lock;
    if (empty_locked(q)) return 0;
    int dropped = 0;
    int keep = q->head;
    for (int i = q->head; i != q->tail; i = (i + 1) % q->capacity) {
        if (q->buf[i].sock == sock) {
            ++dropped;
            continue;
        }
        // keep never passes i, so a record is moved only onto a place already examined. With
        // sockets 5, 6, 5, 7 and 5 purged, 6 and 7 move to the first two places and 2 is returned.
        if (keep != i) copy_record(&q->buf[keep], &q->buf[i]);
        keep = (keep + 1) % q->capacity;
    }
    q->tail = keep;
    return dropped;
}

}  // namespace nq
