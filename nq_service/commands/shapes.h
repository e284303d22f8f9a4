// Request and reply shapes a few peripheral families share beyond waits.h:
// byte arrays, packed coils, the real-time speed object, a settling pause
// after a send-and-wait form, bounded copies of texts and value lists.
#ifndef NQ_COMMANDS_SHAPES_H
#define NQ_COMMANDS_SHAPES_H

#include <cstddef>
#include <cstring>
#include <utility>

#include "commands/request.h"
#include "commands/waits.h"
#include "link/shared_int.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq::cmd {

// Time limit of the Modbus reads and writes, followed as out_time() is.
inline Limit modbus_time() { return Limit::following(m_nmodbusrtu_OutTime); }

// Byte arrays longer than this cannot print into any request buffer ("0, " is
// the shortest element), so they are refused before the caller's bytes are read.
inline constexpr int kMaxRequestBytesArray = static_cast<int>(kMaxRequestBytes / 3);

// n bytes as numbers 0..255, in order; false when they cannot fit a request.
// The count is wide so that a caller's item count times its bytes per item
// cannot overflow on the way here.
inline bool byte_array(Request& r, const char* key, const unsigned char* bytes, long long n) {
    if (n < 0) n = 0;
    if (n > kMaxRequestBytesArray) return false;
    int values[kMaxRequestBytesArray];
    for (int i = 0; i < n; ++i) values[i] = bytes[i];
    r.ints(key, values, static_cast<int>(n));
    return true;
}

// Coils packed eight to a byte: up to eight coils are one number, more an
// array of ceil(num / 8) bytes.
inline bool packed_coils(Request& r, const char* key, int num, const unsigned char* bytes) {
    if (num <= 8) {
        r.integer(key, bytes[0]);
        return true;
    }
    return byte_array(r, key, bytes, (num + 7LL) / 8);
}

// The setting of a channel in real-time speed mode.
inline Request& realtime_speed(Request& r, int speed, int mode) {
    return r.object("realtime_speed", std::move(Request::empty().integer("speed", speed).integer("mode", mode)));
}

// The send-and-wait form of a setting whose device needs time to settle: its
// status, after settle_ms whatever the status.
template <class F>
Status settled(int settle_ms, F&& blocking) {
    const Status st = form_status(blocking());
    sleep_cp(settle_ms);
    return st;
}

// A text field of a reply slot into a caller buffer of at least N bytes,
// always terminated.
template <std::size_t N>
void copy_text(char* out, const char (&field)[N]) {
    const std::size_t n = strnlen(field, N - 1);
    std::memcpy(out, field, n);
    out[n] = '\0';
}

// A reply's list of count values into out: at most the slot's capacity and
// the caller's room; 10 when the reply carried more than that.
inline Status capped_values(const int* values, int count, int capacity, int room, int* out) {
    int n = count < capacity ? count : capacity;
    if (room < n) n = room < 0 ? 0 : room;
    if (out && n > 0) std::memcpy(out, values, static_cast<std::size_t>(n) * sizeof *values);
    return count > n ? NQ_ERR_REPLY_LENGTH : NQ_OK;
}

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_SHAPES_H
