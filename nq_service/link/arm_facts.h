// What a connection knows of its own arm: model, sensor, tool and work frame,
// install angles, the joint limits the kinematics use, and the push cycle. A
// start stages them in the connection's table entry and, once it succeeds,
// loads them into the process-wide kinematics (the Algo_* face), whose
// connection it then is. Later replies of that connection keep both current;
// replies of any other connection change only that connection's facts, and a
// move on a connection computes with its own facts.
//
// A connection entered in the table without a start (no facts of its own)
// works on the process-wide kinematics alone, as every connection once did.
#ifndef NQ_LINK_ARM_FACTS_H
#define NQ_LINK_ARM_FACTS_H

#include <netinet/in.h>

#include <type_traits>

#include "nq_types.h"

namespace nq::arm {

enum class Limit { max_speed, max_acc, min_pos, max_pos };

// Start-up. begin: fresh facts of (type, sensor) for entry idx; false when the
// kinematics have no model for the pair. commit: the start succeeded, the facts
// go into the process-wide kinematics and the model and sensor globals.
bool begin(int idx, int type, int sensor);
void commit(int idx);

// What a reply or a setter of entry idx learnt (degrees, the kinematics'
// per-joint units for limits, seven values).
void set_tool(int idx, const FRAME& f);
void set_work(int idx, const FRAME& f);
void set_install(int idx, float x, float y, float z);
void set_limit(int idx, Limit which, const float* values);
// The push settings entry idx's controller now has: cycle in 5 ms units and
// port; a value of 0 or less leaves that one as it was.
void set_push(int idx, int cycle, int port);

enum class Frame { tool, work };

// A good frame reply of entry idx: the exported matrix of that frame
// (Tool_Matrix, Frame_Matrix) follows it when the entry drives the process.
void set_matrix(int idx, Frame which, const Pose& pose);

// The exported cache of that frame (g_tool_pose, g_work_pose) read again from
// the process-wide kinematics. Every process-wide frame value changes under
// one lock, so no start or reply leaves a cache behind its kinematics.
void reload_cache(Frame which);

// The end sensor a request of entry idx is built for.
int sensor(int idx);

// The push cycle that judges a datagram from `from`: the longest cycle of the
// started connections whose controller has that address; without one, the
// cycle the last start read.
int push_cycle_for(const sockaddr_in& from);

// The socket of the one started connection whose controller has the address
// of `from` and pushes to port; -1 when none or several do.
int origin_socket(const sockaddr_in& from, int port);

// Whether an entry other than idx holds a connection.
bool others_connected(int idx);

// Runs fn(ctx) with entry idx's own kinematics as this thread's Algo_* store.
void run_with_kinematics(int idx, void (*fn)(void*), void* ctx);

template <class F>
void with_kinematics(int idx, F&& f) {
    using Fn = std::remove_reference_t<F>;
    run_with_kinematics(
        idx, [](void* p) { (*static_cast<Fn*>(p))(); }, &f);
}

}  // namespace nq::arm

#endif  // NQ_LINK_ARM_FACTS_H
