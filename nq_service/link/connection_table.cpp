// The table of up to 20 controller connections; the close of the last ends the push.
#include "link/connection_table.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "link/connection_queues.h"
#include "link/push_sockets.h"
#include "link/realtime.h"
#include "link/recv_socket_guard.h"
#include "link/recv_wake.h"
#include "link/reply_event.h"
#include "link/reply_slot.h"
#include "link/router_drag_teach.h"
#include "link/router_pending.h"
#include "link/send_lanes.h"
#include "link/shared_int.h"
#include "nq_status.h"

Socket_Entry SockInfo[NQ_MAX_CONNECTIONS] = {};
int m_nSockInfoLen = 0;
int g_udp_socket = 0;

namespace {

bool is_udp_socket(int fd) { return fd != 0 && fd != -1; }

std::atomic<unsigned> g_entry_generation[NQ_MAX_CONNECTIONS] = {};

// One count for every entry: a number names one connection process-wide.
unsigned next_generation() {
    static std::atomic<unsigned> counted{0};
    unsigned n = counted.fetch_add(1) + 1;
    while (n == 0) n = counted.fetch_add(1) + 1;  // 0 stands for none
    return n;
}

// Closes that have not looked their number up yet, counted by number (a few
// numbers share a count). The close that frees an entry keeps its descriptor,
// and so its number, until every close counted meanwhile has looked: a second
// close of the connection then finds it gone, never a start that the platform
// gave the same number.
constexpr int kLookCounts = 64;
std::atomic<int> g_not_looked[kLookCounts];
std::atomic<unsigned> g_closes_begun{0};

std::atomic<int>& not_looked(int sock) { return g_not_looked[sock % kLookCounts]; }

// A condition variable, not std::atomic::wait: that one brings a libstdc++
// object of default visibility into the library's exported symbols.
std::mutex g_look_lock;
std::condition_variable g_looked;

void looked(std::atomic<int>& count) {
    {
        std::lock_guard<std::mutex> hold(g_look_lock);
        count.fetch_sub(1);
    }
    g_looked.notify_all();
}

void began_looking(std::atomic<int>& count) {
    std::lock_guard<std::mutex> hold(g_look_lock);
    count.fetch_add(1);
}

// Closes sock once every close counted under its number has looked it up. The
// count is read and the descriptor closed under the look lock, which a close
// takes to be counted: it is either counted before (and waited for) or comes
// after the number was given back. The read lock comes first (as where it is
// taken alone), and no close needs it to look.
void close_once_looked(std::atomic<int>& count, int sock) {
    std::lock_guard<std::mutex> reading(nq::socket_read_lock());
    std::unique_lock<std::mutex> hold(g_look_lock);
    g_looked.wait(hold, [&] { return count.load() == 0; });
    ::close(sock);
}

// Starts and closes change entries one at a time under this lock.
std::mutex& table_mutex() {
    static std::mutex m;
    return m;
}

// The table is exported and a caller may write a socket into it directly, so
// the count is taken from the entries, never kept by adding and subtracting.
void recount_locked() {
    int in_use = 0;
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) in_use += nq::entry_socket(i) > 0 ? 1 : 0;
    nq::store_shared(m_nSockInfoLen, in_use);
}

// A push socket serves the connections that need its port, so it closes with
// the last of them. Whether none is left is decided under the table lock: a
// start entered meanwhile keeps the push, and a start entered after opens its own.
void end_push_when_no_connection_is_left() {
    nq::push::release_closed();
    int udp = 0;
    {
        std::lock_guard<std::mutex> changing(table_mutex());
        for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i)
            if (nq::entry_socket(i) > 0) return;
        udp = nq::push::take_foreign();
    }
    nq::forget_current_state();
    if (is_udp_socket(udp)) nq::close_read_socket(udp);
}

}  // namespace

// A socket of 0 or less is never in the table: 0 marks free entries.
int Get_Socket_Idx(int sock) {
    if (sock <= 0) return -1;
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        if (nq::entry_socket(i) == sock) return i;
    }
    return -1;
}

int Init_Socket_Joint(int robot_type, int sock) {
    const int idx = Get_Socket_Idx(sock);
    if (idx < 0) return NQ_ERR_LOCAL_CHECK;
    const bool seven_joints = robot_type == 1 || robot_type == 7;
    nq::store_shared(SockInfo[idx].joint_count, seven_joints ? 7 : 6);
    nq::store_shared(SockInfo[idx].arm_kind, seven_joints ? 51 : 41);
    // The table is exported: a caller may have entered the socket itself.
    nq::wake_receiver();
    return NQ_OK;
}

// Arm_Socket_Close of the last open connection also ends the real-time push
// of the process; a failed start closes only its own connection. A number the
// table does not hold is not the library's (a program's file, a closed
// connection's number handed out again, a start's socket not entered yet): its
// close touches nothing. The entry is looked up and freed under the table
// lock, so of two closes of one connection only one finds it, and the other
// looks before the number can go to a start (not_looked). The entry is freed before the
// descriptor is closed, so no other thread finds it under a number the
// platform may already hand out again; the socket's queued texts are dropped
// under the send lock for the same reason. Every wait on the connection ends
// at once with 5 (entry_tie.h): the new generation tells it, and the
// connection's event wakes it.
void nq::close_connection(int sock, bool end_push) {
    if (sock < 1) return;
    std::atomic<int>& looking = not_looked(sock);
    began_looking(looking);
    g_closes_begun.fetch_add(1);
    int idx = -1;
    {
        std::lock_guard<std::mutex> changing(table_mutex());
        idx = Get_Socket_Idx(sock);
        looked(looking);
        if (idx < 0) return;
        nq::store_shared(SockInfo[idx].joint_count, 0);
        nq::store_shared(SockInfo[idx].arm_kind, 0);
        nq::store_shared(SockInfo[idx].sock, 0);  // last: frees the entry
        // A socket written straight into the freed entry is a new connection
        // even under this socket number.
        g_entry_generation[idx].store(next_generation());
        // Its drag-teach save ends with it, before a new connection can take the
        // entry and start one of its own. Counted first, so a save command
        // waiting on it ends as every closed wait does.
        nq::drag_teach::close(idx);
        recount_locked();
    }
    nq::pending::forget(sock);
    nq::reply_event::signal(idx);
    // An upload's hold ends with its connection: a start under this number is
    // not held by it.
    nq::release_uploads_of_gone();
    if (end_push) end_push_when_no_connection_is_left();
    // A sender waiting on a stalled controller (an upload's body, a stream)
    // holds the lane: ending the socket for writing wakes it with an error at
    // once, so the close never waits out its limit.
    nq::SendLane& lane = nq::lane_of(sock);
    if (!lane.lock.try_lock()) {
        nq::end_writing(sock);
        lane.lock.lock();
    }
    std::lock_guard<nq::SendLock> lock(lane.lock, std::adopt_lock);
    nq::drop_texts(idx);
    lane.has_text = false;
    close_once_looked(looking, sock);
    nq::wake_receiver();  // it may be waiting on the closed descriptor
}

void Arm_Socket_Close(int sock) { nq::close_connection(sock, true); }

namespace nq {

int entry_socket(int index) { return load_shared(SockInfo[index].sock); }

unsigned entry_generation(int index) { return g_entry_generation[index].load(); }

unsigned closes_begun() { return g_closes_begun.load(); }

int register_socket(int sock) {
    if (sock <= 0) return -1;
    // Starts take entries one at a time, so a generation is only ever counted
    // for the entry that is then taken, never under a live connection.
    std::lock_guard<std::mutex> one_at_a_time(table_mutex());
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        if (entry_socket(i) != 0) continue;
        // Counted before the entry is taken, so the socket is never seen without
        // its new generation.
        g_entry_generation[i].store(next_generation());
        int free_mark = 0;
        if (std::atomic_ref<int>(SockInfo[i].sock).compare_exchange_strong(free_mark, sock)) {
            // Nothing was asked on the new socket yet: whatever the slots hold
            // belongs to the previous controller of this entry.
            slot::reset_connection(i);
            drag_teach::close(i);  // a save left by a connection that was never closed
            recount_locked();
            wake_receiver();
            return i;
        }
    }
    return -1;
}

}  // namespace nq
