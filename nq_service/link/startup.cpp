// Library start-up: process-wide settings, the API mutex and the three
// background threads, started once per process and never stopped.
#include <pthread.h>

#include "link/connection_queues.h"
#include "link/shared_int.h"
#include "nq_link.h"
#include "nq_status.h"

// Statically initialised: Add_Queue may run before the first NQ_API_Init.
pthread_mutex_t m_hMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_t m_hWThread;
pthread_t m_hRThread;
pthread_t m_hLThread;
int m_nThreadIsRun = 0;
NQ_Callback callback1 = nullptr;
int m_nOutTime = 200;
int m_nOutTime_max = 1000;
int m_nmodbusrtu_OutTime = 1000;
int IsSendFile = 0;

namespace {

template <void (*Body)()>
void* run_body(void*) {
    Body();
    return nullptr;
}

void start_detached(pthread_t* handle, void* (*body)(void*)) {
    if (pthread_create(handle, nullptr, body, nullptr) == 0) pthread_detach(*handle);
}

}  // namespace

int NQ_Mutex_Lock() { return pthread_mutex_lock(&m_hMutex); }
int NQ_Mutex_UnLock() { return pthread_mutex_unlock(&m_hMutex); }

int NQ_API_Init(int /*dev_mode*/, NQ_Callback cb) {
    nq::store_shared(callback1, cb);
    nq::store_shared(m_nOutTime, 3000);
    // A fresh empty ring on every call; the previous storage is released.
    NQ_Mutex_Lock();
    nq::renew_queues();
    NQ_Mutex_UnLock();

    // Only the first caller, even among concurrent ones, starts the threads.
    int expected = 0;
    if (!std::atomic_ref<int>(m_nThreadIsRun).compare_exchange_strong(expected, 1)) return NQ_OK;
    start_detached(&m_hWThread, run_body<WriteThread>);
    start_detached(&m_hRThread, run_body<RecvThread>);
    start_detached(&m_hLThread, run_body<threadFunction>);
    return NQ_OK;
}

int NQ_API_UnInit() {
    NQ_Mutex_Lock();
    nq::release_queues();
    NQ_Mutex_UnLock();
    return NQ_OK;
}
