// Real-time scheduling for the player thread.
#ifndef NQ_DRIVER_REALTIME_THREAD_H
#define NQ_DRIVER_REALTIME_THREAD_H

// Asks for first-in-first-out real-time scheduling at this priority for the
// calling thread. True when granted; when the system refuses (no privilege, no
// real-time budget), the thread keeps its scheduling and the refusal is logged
// (the player asks once per run).
bool request_realtime_scheduling(int priority);

#endif  // NQ_DRIVER_REALTIME_THREAD_H
