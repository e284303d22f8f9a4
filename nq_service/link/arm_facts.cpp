/*
 * Keeps a table of arm settings per connection and decides which changes also reach the
 * process-wide kinematics. A start stages its settings with begin, replies add to them, and commit
 * replays them into the process and makes that connection the owner. From then on a setter stores
 * its value in the entry and passes it to the process only if the entry drives it. The table and
 * the owner share one mutex, and helpers ending in _locked expect the caller to hold it.
 * Computations for an entry that does not drive the process run on a private store filled from its
 * facts.
 */
#include "link/arm_facts.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "kinematics/core/frame_globals.h"
#include "kinematics/core/param_store.h"
#include "kinematics/core/store_state.h"
#include "link/connection_table.h"
#include "link/realtime.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_kinematics.h"

namespace nq::arm {
namespace {

// One slot for each enumerator of Limit, whose integer value is the index.
constexpr int kLimits = 4;

struct Facts {
    unsigned generation = 0;  // of the entry's connection they belong to; 0: none
    bool started = false;     // the start succeeded
    int type = 0;
    int sensor = 0;
    bool has_tool = false;
    bool has_work = false;
    bool has_install = false;
    bool has_limit[kLimits] = {};
    FRAME tool{};
    FRAME work{};
    float install[3] = {};
    float limits[kLimits][7] = {};
    int push_cycle = 0;
    int push_port = 0;  // 0: not known
    // The controller's address, read once when the start succeeds: the UDP
    // thread matches every datagram's sender against it.
    bool has_peer = false;
    in_addr peer{};
};

// The kinematics setter of each Limit, in the kinematics' units.
using SetLimit = void (*)(const float*);
// The order must follow enum Limit, because set_limit casts the enumerator to an index: min_pos is
// 2 and selects Algo_Set_Joint_Min_Limit.
constexpr SetLimit kLimitSetters[kLimits] = {Algo_Set_Joint_Max_Speed, Algo_Set_Joint_Max_Acc, Algo_Set_Joint_Min_Limit,
                                             Algo_Set_Joint_Max_Limit};

std::mutex g_lock;  // guards everything below
Facts g_facts[NQ_MAX_CONNECTIONS];
// The connection whose facts the process-wide kinematics hold: its number
// (entry_generation), never its table entry, which a later connection takes.
unsigned g_owner = 0;

// Entry idx's facts while they belong to its current connection.
Facts* own_locked(int idx) {
    // Null for an index out of range, an unused slot or facts left by an earlier connection. Facts
    // of a closed connection need no clearing: if they carry number 5 and the entry now has 6,
    // they no longer match.
    if (idx < 0 || idx >= NQ_MAX_CONNECTIONS) return nullptr;
    Facts& f = g_facts[idx];
    return f.generation != 0 && f.generation == entry_generation(idx) ? &f : nullptr;
}

// True for an entry without facts of its own, which works on the process directly. Between begin
// and commit the entry has facts but is not yet the owner, so replies in that time are only
// staged.
bool drives_locked(int idx) {
    const Facts* own = own_locked(idx);
    return own == nullptr || own->generation == g_owner;
}

// What the process keeps of one frame: its kinematics setter and getter, the
// exported cache and the exported matrix.
struct ProcessFrame {
    void (*set)(const FRAME*);
    void (*get)(FRAME*);
    Pose& cache;
    Matrix& matrix;
};

// The two records are built on the first call and hold references to the exported globals, so
// writing through cache or matrix changes the globals themselves.
const ProcessFrame& process_frame(Frame which) {
    static const ProcessFrame kTool{Algo_Set_ToolFrame, Algo_Get_Curr_ToolFrame, g_tool_pose, Tool_Matrix};
    static const ProcessFrame kWork{Algo_Set_WorkFrame, Algo_Get_Curr_WorkFrame, g_work_pose, Frame_Matrix};
    return which == Frame::tool ? kTool : kWork;
}

// The kinematics' frame into the exported cache: its position and Euler angles.
void reload_cache_locked(Frame which) {
    const ProcessFrame& p = process_frame(which);
    FRAME k{};
    // Read back from the kinematics rather than copied from the caller's frame, so the cache shows
    // what the kinematics really hold.
    p.get(&k);
    store_frame_position(p.cache, k.pose);
}

void process_frame_locked(Frame which, const FRAME& f) {
    process_frame(which).set(&f);
    reload_cache_locked(which);
}

// Thin wrappers with one signature, so set_frame can take either as a plain function pointer.
void process_tool(const FRAME& f) { process_frame_locked(Frame::tool, f); }
void process_work(const FRAME& f) { process_frame_locked(Frame::work, f); }

// Into this thread's current store, without the exported globals.
void load_own(const Facts& f) {
    (void)store_init_and_load(f.type, f.sensor);
    // Facts not yet learnt are skipped; the store then keeps what its initialisation left, not a
    // zeroed frame or limit.
    if (f.has_tool) invoke_libalgo_set_tool_cs_params(&f.tool);
    if (f.has_work) invoke_libalgo_set_work_cs_params(&f.work);
    if (f.has_install) invoke_libalgo_set_robot_install_angle(f.install[0], f.install[1], f.install[2]);
    for (int k = 0; k < kLimits; ++k)
        if (f.has_limit[k]) kLimitSetters[k](f.limits[k]);
}

}  // namespace

bool begin(int idx, int type, int sensor) {
    if (idx < 0 || idx >= NQ_MAX_CONNECTIONS) return false;
    {
        // The pair is tried on a scratch store first, so a refused model leaves both the table
        // entry and the process-wide kinematics as they were.
        AlgoState probe{};
        StoreScope scope(probe);
        if (!store_init_and_load(type, sensor).ok()) return false;
    }
    // The entry is replaced as a whole, so nothing from an earlier connection survives. The number
    // stamped here is what own_locked later compares.
    Facts f;
    f.generation = entry_generation(idx);
    f.type = type;
    f.sensor = sensor;
    f.push_cycle = g_push_cycle.load();  // until the start reads the controller's
    std::lock_guard<std::mutex> hold(g_lock);
    g_facts[idx] = f;
    return true;
}

void commit(int idx) {
    std::lock_guard<std::mutex> hold(g_lock);
    Facts* f = own_locked(idx);
    if (f == nullptr) return;
    f->started = true;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // Only an IPv4 peer counts. If the call fails, peer stays zeroed and has_peer is false, so the
    // address is not used for matching.
    f->has_peer =
        getpeername(entry_socket(idx), reinterpret_cast<sockaddr*>(&peer), &len) == 0 && peer.sin_family == AF_INET;
    f->peer = peer.sin_addr;
    // The model and sensor go in first; the frames, angles and limits learnt during the start are
    // then laid over that initialised data.
    store_shared(Curr_Robot_Type, f->type);
    store_shared(Curr_Senser_Type, f->sensor);
    (void)Algo_Init_Sys_Data(f->type, f->sensor);
    store_shared(g_is_robot_type_i, uint8_t{1});
    if (f->has_tool) {
        process_tool(f->tool);
        Tool_Matrix = Algo_Pos2Matrix(f->tool.pose);
    }
    if (f->has_work) {
        process_work(f->work);
        Frame_Matrix = Algo_Pos2Matrix(f->work.pose);
    }
    if (f->has_install) Algo_Set_Angle(f->install[0], f->install[1], f->install[2]);
    for (int k = 0; k < kLimits; ++k)
        if (f->has_limit[k]) kLimitSetters[k](f->limits[k]);
    // Set while the lock is still held, after everything is loaded. From here on, replies of the
    // previous owner change only its own facts.
    g_owner = f->generation;
}

namespace {

// field and known are pointers to members, which lets tool and work share this code: the value and
// its flag are set together.
void set_frame(int idx, const FRAME& frame, FRAME Facts::*field, bool Facts::*known, void (*process)(const FRAME&)) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Facts* f = own_locked(idx)) {
        f->*field = frame;
        f->*known = true;
    }
    // Outside the if on purpose: an entry without facts stores nothing but still has to reach the
    // process.
    if (drives_locked(idx)) process(frame);
}

}  // namespace

void set_tool(int idx, const FRAME& frame) { set_frame(idx, frame, &Facts::tool, &Facts::has_tool, process_tool); }
void set_work(int idx, const FRAME& frame) { set_frame(idx, frame, &Facts::work, &Facts::has_work, process_work); }

void set_install(int idx, float x, float y, float z) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Facts* f = own_locked(idx)) {
        f->install[0] = x;
        f->install[1] = y;
        f->install[2] = z;
        f->has_install = true;
    }
    if (drives_locked(idx)) Algo_Set_Angle(x, y, z);
}

void set_limit(int idx, Limit which, const float* values) {
    const int k = static_cast<int>(which);
    std::lock_guard<std::mutex> hold(g_lock);
    if (Facts* f = own_locked(idx)) {
        // Copies a whole row, so values must point to seven floats. which is used as an index
        // without a range check.
        std::memcpy(f->limits[k], values, sizeof f->limits[k]);
        f->has_limit[k] = true;
    }
    if (drives_locked(idx)) kLimitSetters[k](values);
}

void set_push(int idx, int cycle, int port) {
    std::lock_guard<std::mutex> hold(g_lock);
    Facts* f = own_locked(idx);
    // Without facts there is no place to keep push settings, so they are dropped.
    if (f == nullptr) return;
    if (cycle > 0) f->push_cycle = cycle;
    if (port > 0) f->push_port = port;
}

void set_matrix(int idx, Frame which, const Pose& pose) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Changes only the exported matrix, not the stored facts; commit builds its matrices from the
    // stored frames.
    if (drives_locked(idx)) process_frame(which).matrix = Algo_Pos2Matrix(pose);
}

void reload_cache(Frame which) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Code that already holds g_lock must call the _locked form, since std::mutex cannot be locked
    // twice by one thread.
    reload_cache_locked(which);
}

int sensor(int idx) {
    std::lock_guard<std::mutex> hold(g_lock);
    const Facts* f = own_locked(idx);
    return f ? f->sensor : load_shared(Curr_Senser_Type);
}

int push_cycle_for(const sockaddr_in& from) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Starting at -1 tells "no match" from a stored cycle of 0. With two matching connections at
    // cycles 2 and 10, the result is 10.
    int longest = -1;
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        const Facts* f = own_locked(i);
        if (f && f->started && f->has_peer && f->peer.s_addr == from.sin_addr.s_addr)
            longest = std::max(longest, f->push_cycle);
    }
    return longest >= 0 ? longest : g_push_cycle.load();
}

int origin_socket(const sockaddr_in& from, int port) {
    std::lock_guard<std::mutex> hold(g_lock);
    int found = -1;
    int matches = 0;
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        const Facts* f = own_locked(i);
        // Both addresses are in network byte order and compare directly. The sender's own port
        // plays no part; port is matched against the push port in the facts.
        if (f && f->started && f->has_peer && f->peer.s_addr == from.sin_addr.s_addr && f->push_port == port) {
            found = entry_socket(i);
            ++matches;
        }
    }
    // With two matches the origin is ambiguous, so neither socket is returned.
    return matches == 1 && found > 0 ? found : -1;
}

bool others_connected(int idx) {
    // Looks at the table's sockets, not at the facts, so a connection entered without a start
    // counts too.
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i)
        if (i != idx && entry_socket(i) > 0) return true;
    return false;
}

// The process-wide store is used under the lock, so no start loads another
// arm into it half-way through the computation.
void run_with_kinematics(int idx, void (*fn)(void*), void* ctx) {
    // When the entry drives the process, fn runs with g_lock held, so it must not call functions
    // here that take the lock.
    std::unique_lock<std::mutex> hold(g_lock);
    if (drives_locked(idx)) {
        fn(ctx);
        return;
    }
    // An entry that does not drive has facts, so idx is known to be in range. They are copied
    // before unlocking, so later replies cannot change them during the computation.
    const Facts facts = g_facts[idx];
    hold.unlock();
    AlgoState store{};
    // Declared after store, so the scope ends before the store it refers to is destroyed.
    StoreScope scope(store);
    load_own(facts);
    fn(ctx);
}

}  // namespace nq::arm
