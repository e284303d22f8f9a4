// Set-point texts of the real-time streams. A stream sends one text every few
// milliseconds, so its flat request is printed in place, without the JSON
// library's allocations, in exactly the layout the JSON library prints
// (tab-indented, one member per line, arrays on one line) followed by "\r\n".
#ifndef NQ_COMMANDS_STREAM_TEXT_H
#define NQ_COMMANDS_STREAM_TEXT_H

#include <cstddef>

#include "commands/conn.h"
#include "commands/request.h"
#include "nq_types.h"

namespace nq::cmd {

// value * factor in single precision, truncated toward zero; false when the
// product is not a number or does not fit an int.
bool truncated(float value, float factor, int* out);

// Wire form of a Cartesian set-point: "pose_quat" [x, y, z, w, qx, qy, qz] all
// in millionths when the quaternion is a unit one (0.99 < |q|^2 < 1.1), else
// "pose" [x, y, z in micrometres, rx, ry, rz in thousandths of a radian].
struct PoseWire {
    const char* key = "pose";
    int values[7] = {};
    int count = 0;
    bool valid = false;
};
PoseWire pose_wire(const Pose& pose);

// The connection's joint values in thousandths of a degree; count 0 when a
// value is not a number or too large.
struct JointWire {
    int values[7] = {};
    int count = 0;
};
JointWire joint_wire(const float* degrees, const Conn& conn);

// The request of the Cartesian set-point that waits for the controller's state
// line: always "pose_quat", position in micrometres and quaternion in
// millionths (as every other "pose_quat"), then "follow".
Request pose_quat_setpoint(const Pose& pose, bool follow);

// A force-position sample with a joint target: "joint", "sensor", "mode",
// "dir", "force" (x 10, unrounded); the send-only form adds "follow".
Request joint_force_sample(const float* joint, const Conn& conn, int sensor, int mode, int dir, float force);

class StreamText {
public:
    explicit StreamText(const char* word);

    StreamText& integer(const char* key, long long value);
    StreamText& flag(const char* key, bool value);
    StreamText& ints(const char* key, const int* values, int count);

    // Closes the object and appends "\r\n": 0, or 19 when a value was refused
    // or the text does not fit the request buffer.
    Status finish();

    const char* data() const { return buf_; }
    int size() const { return static_cast<int>(len_); }

private:
    void put(const char* s, std::size_t n);
    void put(const char* s);
    void key(const char* k);
    void number(long long v);

    char buf_[kRequestBytes];
    std::size_t len_ = 0;
    bool ok_ = true;
};

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_STREAM_TEXT_H
