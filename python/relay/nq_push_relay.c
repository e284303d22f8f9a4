/* Hands the library's pushed states to Python without the interpreter's lock.
 *
 * nq_relay_push is the library's RobotStatus callback with the state's origin:
 * on the library's UDP thread it copies each state, with its origin (the
 * connection it belongs to, the port it came in on, its sender's address), into
 * a bounded ring and returns; it never waits for Python. A Python thread takes
 * the states out with nq_relay_wait, a call that ctypes makes with the
 * interpreter's lock released. When the ring is full the oldest state is
 * dropped and counted, so a slow reader sees the newest states and the UDP
 * thread never waits. */
#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <time.h>

#include "nq_realtime.h"

#define NQ_RELAY_API __attribute__((visibility("default")))
#define RING_CAPACITY 64

typedef struct {
    RobotStatus state;
    RobotStatusOrigin origin;
} Entry;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t arrived;
static pthread_once_t arrived_once = PTHREAD_ONCE_INIT;
static Entry ring[RING_CAPACITY];
static unsigned head;  /* oldest entry */
static unsigned count; /* entries held */
static unsigned long long dropped;
static unsigned long long received;

/* The wait's deadline is on the monotonic clock: a change of the wall clock
 * neither ends it early nor stretches it. */
static void init_arrived(void) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&arrived, &attr);
    pthread_condattr_destroy(&attr);
}

NQ_RELAY_API void nq_relay_push(RobotStatus state, RobotStatusOrigin origin) {
    pthread_once(&arrived_once, init_arrived);
    pthread_mutex_lock(&lock);
    if (count == RING_CAPACITY) {
        head = (head + 1) % RING_CAPACITY;
        --count;
        ++dropped;
    }
    Entry* e = &ring[(head + count) % RING_CAPACITY];
    e->state = state;
    /* arm_ip points at the library's text, rewritten for the next datagram: the
     * origin's copy of the address is what is kept. */
    e->state.arm_ip = NULL;
    e->origin = origin;
    e->origin.sender[sizeof e->origin.sender - 1] = '\0';
    ++count;
    ++received;
    pthread_cond_signal(&arrived);
    pthread_mutex_unlock(&lock);
}

/* Takes the oldest state into *out and its origin into *origin. Waits up to
 * timeout_ms for one: 1 when one was taken, 0 when none came. */
NQ_RELAY_API int nq_relay_wait(RobotStatus* out, RobotStatusOrigin* origin, int timeout_ms) {
    pthread_once(&arrived_once, init_arrived);
    if (!out || !origin) return 0;
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += timeout_ms / 1000;
    until.tv_nsec += (long)(timeout_ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&lock);
    while (count == 0) {
        if (pthread_cond_timedwait(&arrived, &lock, &until) == ETIMEDOUT && count == 0) {
            pthread_mutex_unlock(&lock);
            return 0;
        }
    }
    const Entry* e = &ring[head];
    *out = e->state;
    *origin = e->origin;
    head = (head + 1) % RING_CAPACITY;
    --count;
    pthread_mutex_unlock(&lock);
    return 1;
}

/* Empties the ring: states pushed before a reader starts are not its own. */
NQ_RELAY_API void nq_relay_clear(void) {
    pthread_mutex_lock(&lock);
    head = 0;
    count = 0;
    pthread_mutex_unlock(&lock);
}

/* States dropped because the ring was full, and states received, since the
 * process started. */
NQ_RELAY_API unsigned long long nq_relay_dropped(void) {
    pthread_mutex_lock(&lock);
    const unsigned long long n = dropped;
    pthread_mutex_unlock(&lock);
    return n;
}

NQ_RELAY_API unsigned long long nq_relay_received(void) {
    pthread_mutex_lock(&lock);
    const unsigned long long n = received;
    pthread_mutex_unlock(&lock);
    return n;
}

NQ_RELAY_API int nq_relay_capacity(void) { return RING_CAPACITY; }
