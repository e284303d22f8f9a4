// Real-time state push: the library-internal side of robotstatus.
//
// The UDP thread is the only writer of robotstatus; it writes under
// robot_status_lock(), so copy_robot_status() never sees a record half rewritten.
// A start while no other connection is open resets the callbacks and forgets
// the current state; a start that reads the push settings, and a
// Set_Realtime_Push, set the connection's push cycle.
#ifndef NQ_LINK_REALTIME_H
#define NQ_LINK_REALTIME_H

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "nq_realtime.h"

namespace nq {

// The RobotStatus callbacks of the process, plain and with the origin (null: none).
extern std::atomic<NQ_RobotStatusCallback> g_robot_status_callback;
extern std::atomic<NQ_RobotStatusOriginCallback> g_robot_status_origin_callback;
// Push cycle of the last start's push settings, in 5 ms units: the window for
// a sender that is no started connection (arm::push_cycle_for).
extern std::atomic<int> g_push_cycle;

// How long a pushed state stays current after it arrived, in ms, for an arm
// pushing every push_cycle × 5 ms.
constexpr int freshness_window_ms(int push_cycle) { return push_cycle * 100 + 199; }

// A state from a connected controller arrived at arrived_ms (monotonic_ms):
// it is current for window_ms from then on, until the next one arrives.
void mark_state_current(std::int64_t arrived_ms, int window_ms);
// No state is current until the next one arrives.
void forget_current_state();
// Whether the latest pushed state is still current.
bool state_is_current();

// Whether a port from a caller or the controller names a real port; outside
// 1..65535 it would be cut to another port (0: any) on its way into a sockaddr.
constexpr bool valid_port(int port) { return port >= 1 && port <= 65535; }

// Copies robotstatus as one consistent record.
void copy_robot_status(RobotStatus* out);

// Largest datagram read; longer ones are cut and then fail to parse.
inline constexpr std::size_t kDatagramBytes = 1024;

// Parser_Realtime_Arm_Joint_State; *whole tells whether every member was read
// (a status of 10 then only says that err holds the first 24 codes).
int parse_realtime_state(const char* data, RobotStatus* st, bool* whole);

// Parses one received datagram (data[len] must be writable) into robotstatus
// with the sender's address, and returns a copy of the updated record.
// *is_state: the datagram was read whole as a state.
RobotStatus apply_datagram(char* data, std::size_t len, const sockaddr_in& from, bool* is_state);

// Whether the peer of TCP socket sock (0 or less: none) has address addr.
bool peer_has_address(int sock, const in_addr& addr);

// Whether `from` is the address of the peer of one of the TCP sockets `socks`
// (0 or less: free entry). Only connected controllers may set the arm state.
bool from_connected_controller(const sockaddr_in& from, std::span<const int> socks);

}  // namespace nq

#endif  // NQ_LINK_REALTIME_H
