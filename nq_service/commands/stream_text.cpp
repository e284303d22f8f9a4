/*
 * Scales set-points to whole numbers and prints them as flat JSON requests for the real-time
 * streams. pose_wire and joint_wire convert through truncated and mark a refused value in their
 * result, so a caller has to look at valid or count before using the numbers. StreamText appends
 * members to its own fixed buffer in call order, and finish must come last. A piece that is
 * refused or does not fit only clears ok_, so chained calls need no checks and finish reports the
 * failure.
 */
#include "commands/stream_text.h"

#include <cstring>

#include "nq_status.h"

namespace nq::cmd {

bool truncated(float value, float factor, int* out) {
    // Floats just beyond -2^31 are 256 apart, so the strict lower bound still admits exactly
    // -2147483648. On refusal *out is left untouched.
    const float product = value * factor;
    // The cast is defined only for values that fit an int after truncation.
    if (!(product > -2147483904.0f && product < 2147483648.0f)) return false;
    *out = static_cast<int>(product);
    return true;
}

PoseWire pose_wire(const Pose& p) {
    PoseWire w;
    const Quat& q = p.quaternion;
    const float s = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    bool ok = truncated(p.position[0], 1000000.0f, &w.values[0]) &&
              truncated(p.position[1], 1000000.0f, &w.values[1]) && truncated(p.position[2], 1000000.0f, &w.values[2]);
    // Compared in single precision, so that a norm of exactly 0.99 or 1.1 is
    // outside; a NaN fails both tests.
    if (s > 0.99f && s < 1.1f) {
        w.key = "pose_quat";
        w.count = 7;
        ok = ok && truncated(q.w, 1000000.0f, &w.values[3]) && truncated(q.x, 1000000.0f, &w.values[4]) &&
             truncated(q.y, 1000000.0f, &w.values[5]) && truncated(q.z, 1000000.0f, &w.values[6]);
    } else {
        w.count = 6;
        ok = ok && truncated(p.euler.rx, 1000.0f, &w.values[3]) && truncated(p.euler.ry, 1000.0f, &w.values[4]) &&
             truncated(p.euler.rz, 1000.0f, &w.values[5]);
    }
    // key and count are filled in even when a value was refused, so valid alone tells whether the
    // numbers can be used.
    w.valid = ok;
    return w;
}

JointWire joint_wire(const float* degrees, const Conn& conn) {
    JointWire w;
    const int n = conn.seventh ? 7 : 6;
    // One bad joint discards those already converted, so no partly filled array gets out.
    for (int i = 0; i < n; ++i)
        if (!truncated(degrees[i], 1000.0f, &w.values[i])) return JointWire{};
    w.count = n;
    return w;
}

Request pose_quat_setpoint(const Pose& pose, bool follow) {
    const Quat& q = pose.quaternion;
    const float v[7] = {pose.position[0], pose.position[1], pose.position[2], q.w, q.x, q.y, q.z};
    Request r("movep_canfd");
    r.scaled_array("pose_quat", v, 7, 1000000.0f).flag("follow", follow);
    return r;
}

Request joint_force_sample(const float* joint, const Conn& conn, int sensor, int mode, int dir, float force) {
    Request r("Force_Position_Move");
    r.joints("joint", joint, 1000.0f, conn).integer("sensor", sensor).integer("mode", mode).integer("dir", dir);
    r.unrounded("force", force * 10.0f);
    return r;
}

StreamText::StreamText(const char* word) {
    put("{\n\t\"command\":\t\"");
    put(word);
    put("\"");
}

void StreamText::put(const char* s, std::size_t n) {
    // The >= keeps one byte free for the terminator that finish writes. A piece that does not fit
    // is dropped whole, and ok_ stays false even if a shorter one fits later.
    if (len_ + n >= sizeof(buf_)) {
        ok_ = false;
        return;
    }
    std::memcpy(buf_ + len_, s, n);
    len_ += n;
}

void StreamText::put(const char* s) { put(s, std::strlen(s)); }

void StreamText::key(const char* k) {
    put(",\n\t\"");
    put(k);
    put("\":\t");
}

// Decimal digits, as printf's "%d" gives them (the JSON library's whole numbers).
void StreamText::number(long long v) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // Negated as unsigned, because the smallest long long has no positive counterpart.
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // The body runs at least once, so that 0 prints as "0" and not as nothing.
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    put(p, static_cast<std::size_t>(end - p));
}

StreamText& StreamText::integer(const char* k, long long value) {
    key(k);
    number(value);
    return *this;
}

StreamText& StreamText::flag(const char* k, bool value) {
    key(k);
    put(value ? "true" : "false");
    return *this;
}

StreamText& StreamText::ints(const char* k, const int* values, int count) {
    // Also catches the count of 0 that joint_wire returns for a refused joint.
    if (count <= 0) ok_ = false;
    key(k);
    put("[");
    for (int i = 0; i < count; ++i) {
        if (i > 0) put(", ");
        number(values[i]);
    }
    put("]");
    return *this;
}

Status StreamText::finish() {
    put("\n}\r\n");
    if (!ok_) {
        // An emptied length makes size() 0, so a refused text cannot go out in part.
        len_ = 0;
        return NQ_ERR_ARGUMENT;
    }
    buf_[len_] = '\0';
    return NQ_OK;
}

}  // namespace nq::cmd
