// Controller link: start-up, threads, send queue and connection table.
#ifndef NQ_LINK_H
#define NQ_LINK_H

#include <pthread.h>

#include "nq_types.h"

#define NQ_MAX_CONNECTIONS 20
#define NQ_TX_RING_RECORDS 600
// Room for the longest text any command builds (1000-byte request buffers plus "\r\n").
#define NQ_TX_RECORD_BYTES 1002

// One queued command text; exactly len bytes of data (0 to NQ_TX_RECORD_BYTES) go on the wire.
typedef struct {
    int len;
    char data[NQ_TX_RECORD_BYTES];
    int sock;
} Tx_Record;

// Ring of Tx_Record: empty when head == tail, full when (tail + 1) % capacity == head.
// A ring without storage (buf null) counts as both full and empty.
typedef struct {
    Tx_Record* buf;
    int head;
    int tail;
    int capacity;
} Tx_Queue;

// One controller connection; sock 0 marks a free entry. A socket of 0 or less
// is never found in the table.
typedef struct {
    int sock;
    int joint_count;  // 6 or 7: length of every per-joint array of this controller
    int arm_kind;     // 41 six-joint arms, 51 seven-joint arms
} Socket_Entry;

typedef void (*NQ_Callback)(CallbackData);

// Process-wide transport state.
NQ_API Tx_Queue Socket_Tx_Buffer;
NQ_API pthread_mutex_t Queue_hMutex;
NQ_API int QueuelockInit;
NQ_API pthread_mutex_t m_hMutex;
NQ_API pthread_t m_hWThread;
NQ_API pthread_t m_hRThread;
NQ_API pthread_t m_hLThread;
NQ_API int m_nThreadIsRun;
NQ_API NQ_Callback callback1;
NQ_API int m_nOutTime;            // ms, reply time-out of waiting calls
NQ_API int m_nOutTime_max;        // ms, second time limit of some commands
NQ_API int m_nmodbusrtu_OutTime;  // ms, Modbus reply time limit
NQ_API int IsSendFile;            // 1 while a trajectory file upload runs

NQ_API Socket_Entry SockInfo[NQ_MAX_CONNECTIONS];
NQ_API int m_nSockInfoLen;  // connections in the table, counted again at every start and close
NQ_API int g_udp_socket;    // 0 or -1: none

// Start-up and shut-down.
NQ_API int NQ_API_Init(int dev_mode, NQ_Callback cb);
NQ_API int NQ_API_UnInit(void);
NQ_API const char* API_Version(void);
NQ_API const char* Algo_Version(void);

// Send path.
NQ_API void Add_Queue(int sock, const char* text, int len);
NQ_API int NQ_Mutex_Lock(void);
NQ_API int NQ_Mutex_UnLock(void);

// Ring operations.
NQ_API int NQ_Queue_Create(Tx_Queue* q, int count);
NQ_API int NQ_Queue_Full(Tx_Queue* q);
NQ_API int NQ_Queue_Empty(Tx_Queue* q);
NQ_API int NQ_Enqueu(Tx_Queue* q, const Tx_Record* rec);
NQ_API int NQ_Dequeue(Tx_Queue* q, Tx_Record* out);
NQ_API void NQ_Queue_Clear(Tx_Queue* q);
NQ_API void NQ_Queue_Deleate(Tx_Queue* q);
NQ_API int Queue_Mutex_Lock(void);
NQ_API int Queue_Mutex_UnLock(void);

// Clock and sleep.
NQ_API int Get_Program_Runtime(void);
NQ_API int sleep_cp(int ms);

// Thread bodies, started only by NQ_API_Init (once per process, never stopped).
NQ_API void WriteThread(void);
NQ_API void RecvThread(void);
NQ_API void threadFunction(void);

// Connection table.
NQ_API int Get_Socket_Idx(int sock);
NQ_API int Init_Socket_Joint(int robot_type, int sock);
NQ_API void Arm_Socket_Close(int sock);

#endif  // NQ_LINK_H
