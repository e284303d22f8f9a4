// Force-position control and the two force sensors: data, zeroing and
// calibration.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "commands/family.h"
#include "commands/motion_rows.h"
#include "nq_force.h"

using namespace nq::cmd;

namespace {

// Builds the requests for force-position control, the six-axis force sensor and the single-axis Fz
// sensor, and sends them. The _Block functions wait for the answer in a reply slot, the _NonBlock
// ones only send, and the plain names check arguments and then choose between them. Requests that
// carry joint poses are built by a lambda that receives the connection, because the number of
// joints is known only there. Some commands share a reply slot, so their answers arrive in the
// same place.
constexpr int kCalibrationExtraMs = 30000;
// Added to the usual reply time: 2 s for stopping force control and for the two-pose Fz setting,
// against the 30 s above for the calibrations.
constexpr int kShortExtraMs = 2000;
// Fractions print long: arrays of unrounded values get the largest buffer.
constexpr std::size_t kFractionBytes = kMaxRequestBytes;

// N is sent exactly as passed. The factor of ten is applied in Set_Force_Postion, so a direct call
// of the _Block or _NonBlock form must supply the scaled value.
Request position_old(int sensor, int mode, int direction, int N) {
    Request r("set_force_position");
    r.integer("sensor", sensor).integer("mode", mode).integer("direction", direction).integer("N", N);
    return r;
}

// Six values x factor, each a single-precision product with its fraction.
Request& unrounded_six(Request& r, const char* key, const float* values, float factor) {
    float wire[6];
    for (int i = 0; i < 6; ++i) wire[i] = values[i] * factor;
    return r.floats(key, wire, 6);
}

// Forces go out times 10 and speed limits times 1000, so 2.5 becomes 25 and 0.25 becomes 250. The
// control modes are sent as whole numbers without a factor.
Request position_new(const ForcePosition& p) {
    Request r("set_force_position");
    r.integer("sensor", p.sensor).integer("mode", p.mode);
    unrounded_six(r, "desired_force", p.desired_force, 10.0f);
    r.ints("control_mode", p.control_mode, 6);
    unrounded_six(r, "limit_vel", p.limit_vel, 1000.0f);
    return r;
}

// A calibration pose: the connection's joints x 1000, unrounded; a null pose
// leaves the request invalid.
Request& pose_member(Request& r, const char* key, const float* joint, const Conn& c) {
    // The count follows the connection, so on a seven-joint arm the caller's pose must hold seven
    // values; wire has room for either case.
    const int n = c.seventh ? 7 : 6;
    if (!joint) return r.ints(key, nullptr, n);
    float wire[7];
    // A joint value of 12.5 becomes 12500.
    for (int i = 0; i < n; ++i) wire[i] = joint[i] * 1000.0f;
    return r.floats(key, wire, n);
}

// Besides the valid range, this bounds the request word built from the number in
// manual_force_pose.
bool pose_num_known(int pose_num) { return pose_num >= 1 && pose_num <= 4; }

// The lambda keeps the pointer and not the values, so the joint array must stay alive until the
// request has been built. Pose 3 gives the word "manual_set_force_pose3".
auto manual_force_pose(int pose_num, const float* joint) {
    return [pose_num, joint](const Conn& c) {
        char word[32];
        std::snprintf(word, sizeof word, "manual_set_force_pose%d", pose_num);
        Request r(word);
        pose_member(r, "joint", joint, c);
        return r;
    };
}

// Both poses travel in one request, so a null in either place makes the whole request invalid.
auto manual_fz(const float* pose1, const float* pose2) {
    return [pose1, pose2](const Conn& c) {
        Request r("manual_set_Fz");
        pose_member(r, "pose1", pose1, c);
        pose_member(r, "pose2", pose2, c);
        return r;
    };
}

}  // namespace

int Set_Force_Postion_Block(int sock, int sensor, int mode, int direction, int N) {
    return ack(sock, Set_Force_Postion_Cmd, position_old(sensor, mode, direction, N));
}
int Set_Force_Postion_NonBlock(int sock, int sensor, int mode, int direction, int N) {
    return send_only(sock, position_old(sensor, mode, direction, N));
}
int Set_Force_Postion(int sock, int sensor, int mode, int direction, int N, bool block) {
    // Computed in 64 bits so that the range test sees the true product: an N of 300000000 gives
    // 3000000000, which is above INT_MAX and is refused instead of wrapping.
    const long long tenths = 10LL * N;
    const Status fits = tenths >= INT_MIN && tenths <= INT_MAX ? NQ_OK : NQ_ERR_ARGUMENT;
    // The 0 only fills the variable when the value does not fit; either receives the failed status
    // in fits and does not send it.
    const int wire = fits.ok() ? static_cast<int>(tenths) : 0;
    // The range result takes the place of either's pointer status, so an N out of range is refused
    // in the same way as a null pointer.
    return either(
        sock, block, [&] { return Set_Force_Postion_Block(sock, sensor, mode, direction, wire); },
        [&] { return Set_Force_Postion_NonBlock(sock, sensor, mode, direction, wire); }, {}, fits);
}

int Set_Force_Postion_New_Block(int sock, ForcePosition param) {
    // This waits on the same slots as the older form of the command, since both use the same
    // request word. The larger buffer is for the twelve values printed with fractions.
    return ack(sock, Set_Force_Postion_Cmd, position_new(param), out_time(), kFractionBytes);
}
int Set_Force_Postion_New(int sock, ForcePosition param) {
    return ask(sock, [&] { return Set_Force_Postion_New_Block(sock, param); });
}

int Stop_Force_Postion_Block(int sock) {
    return ack(sock, Stop_Force_Postion_Cmd, Request("stop_force_position"), out_time_plus(kShortExtraMs));
}
int Stop_Force_Postion_NonBlock(int sock) { return send_only(sock, Request("stop_force_position")); }
int Stop_Force_Postion(int sock, bool block) {
    return either(
        sock, block, [&] { return Stop_Force_Postion_Block(sock); }, [&] { return Stop_Force_Postion_NonBlock(sock); });
}

// Both data queries hand over what the slot holds even when the answer was
// malformed; the status tells.
int Get_Force_Data_Block(int sock, float* force_data, float* zero_force_data, float* work_zero_force_data,
                         float* tool_zero_force_data) {
    // Checked here as well as in Get_Force_Data, because this form can be called directly and the
    // copy below writes through all four pointers.
    if (Status st = need(force_data, zero_force_data, work_zero_force_data, tool_zero_force_data)) return st;
    // Each output array must hold six values. Take::consume_clear empties the record after it has
    // been read, so one call's values are not left there for the next.
    return query(
        sock, Get_Force_Data_Cmd, Request("get_force_data"),
        [&](const Slot_Force_Data& d, const Conn&) {
            std::copy_n(d.force_data, 6, force_data);
            std::copy_n(d.zero_force_data, 6, zero_force_data);
            std::copy_n(d.work_zero_force_data, 6, work_zero_force_data);
            std::copy_n(d.tool_zero_force_data, 6, tool_zero_force_data);
        },
        Take::consume_clear);
}
int Get_Force_Data(int sock, float* force_data, float* zero_force_data, float* work_zero_force_data,
                   float* tool_zero_force_data) {
    return ask(
        sock,
        [&] {
            return Get_Force_Data_Block(sock, force_data, zero_force_data, work_zero_force_data, tool_zero_force_data);
        },
        force_data, zero_force_data, work_zero_force_data, tool_zero_force_data);
}

int Clear_Force_Data_Block(int sock) { return ack(sock, Clear_Force_Data_Cmd, Request("clear_force_data")); }
int Clear_Force_Data_NonBlock(int sock) { return send_only(sock, Request("clear_force_data")); }
int Clear_Force_Data(int sock, bool block) {
    // These guards apply to both forms: the dispatcher is given a settling time of kSettleMs and
    // the suspend flag along with the command.
    return either(
        sock, block, [&] { return Clear_Force_Data_Block(sock); }, [&] { return Clear_Force_Data_NonBlock(sock); },
        Guards{.sleep_ms = kSettleMs, .suspend = true});
}

int Set_Force_Sensor_Block(int sock) {
    return ack(sock, Set_Force_Sensor_Cmd, Request("set_force_sensor"), out_time_plus(kCalibrationExtraMs));
}
int Set_Force_Sensor_NonBlock(int sock) { return send_only(sock, Request("set_force_sensor")); }
int Set_Force_Sensor(int sock) {
    // Calibration is offered here only as a waiting call, which can last the usual reply time plus
    // 30 s.
    return ask(sock, [&] { return Set_Force_Sensor_Block(sock); });
}

// The controller answers a taught pose only after the fourth, with the
// calibration's result; pose numbers it does not know are not sent at all.
int Manual_Set_Force_Block(int sock, int pose_num, const float* joint) {
    // Tested before the request is built, so an unknown number never becomes part of a request
    // word.
    if (!pose_num_known(pose_num)) return NQ_ERR_ARGUMENT;
    return ack(sock, Set_Force_Sensor_Cmd, manual_force_pose(pose_num, joint), out_time_plus(kCalibrationExtraMs),
               kFractionBytes);
}
int Manual_Set_Force_NonBlock(int sock, int pose_num, const float* joint) {
    if (!pose_num_known(pose_num)) return NQ_ERR_ARGUMENT;
    Conn c;
    // Clears the calibration's reply slot before queueing, so the wait after pose 4 does not begin
    // with an older result. c is only filled in by the call and not used afterwards.
    return clear_and_queue(sock, &c, manual_force_pose(pose_num, joint), kFractionBytes, Set_Force_Sensor_Cmd);
}
int Manual_Set_Force(int sock, int pose_num, const float* joint) {
    const Status args = joint && pose_num_known(pose_num) ? NQ_OK : NQ_ERR_ARGUMENT;
    // pose_num == 4 stands in for the block flag: poses 1 to 3 are queued and return at once, and
    // the fourth waits for the result. Call it with the poses in order.
    return dispatch(
        Guards{}, sock, args, pose_num == 4, [&] { return Manual_Set_Force_Block(sock, pose_num, joint); },
        [&] { return Manual_Set_Force_NonBlock(sock, pose_num, joint); });
}

NQ_PLAIN_ACK_COMMAND(Stop_Set_Force_Sensor, Stop_Set_Force_Sensor_Block, Stop_Set_Force_Sensor_NonBlock,
                     "stop_set_force_sensor", Stop_Set_Force_Sensor_Cmd)

int Get_Fz_Block(int sock, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz) {
    // The lambda writes through all four pointers, so a null one is refused before the request is
    // sent.
    if (Status st = need(Fz, zero_Fz, work_zero_Fz, tool_zero_Fz)) return st;
    return query(sock, Get_FZ_Data_Cmd, Request("get_Fz"), [&](const Slot_Fz& f, const Conn&) {
        *Fz = f.Fz;
        *zero_Fz = f.zero_Fz;
        *work_zero_Fz = f.work_zero_Fz;
        *tool_zero_Fz = f.tool_zero_Fz;
    });
}
int Get_Fz(int sock, float* Fz, float* zero_Fz, float* work_zero_Fz, float* tool_zero_Fz) {
    return ask(
        sock, [&] { return Get_Fz_Block(sock, Fz, zero_Fz, work_zero_Fz, tool_zero_Fz); }, Fz, zero_Fz, work_zero_Fz,
        tool_zero_Fz);
}

NQ_PLAIN_ACK_COMMAND(Clear_Fz, Clear_Fz_Block, Clear_Fz_NonBlock, "clear_Fz", Clear_Fz_Cmd)

int Auto_Set_Fz_Block(int sock) {
    // The answer arrives in the slot that Manual_Set_Fz_Block also waits on, so the two must not
    // overlap on one connection.
    return ack(sock, Auto_Set_Fz_Cmd, Request("auto_set_Fz"), out_time_plus(kCalibrationExtraMs));
}
int Auto_Set_Fz_NonBlock(int sock) { return send_only(sock, Request("auto_set_Fz")); }
int Auto_Set_Fz(int sock) {
    return ask(sock, [&] { return Auto_Set_Fz_Block(sock); });
}

int Manual_Set_Fz_Block(int sock, const float* pose1, const float* pose2) {
    // Uses the slot of the automatic setting but allows only 2 s beyond the usual reply time,
    // where the automatic one allows 30 s.
    return ack(sock, Auto_Set_Fz_Cmd, manual_fz(pose1, pose2), out_time_plus(kShortExtraMs), kFractionBytes);
}
int Manual_Set_Fz(int sock, const float* pose1, const float* pose2) {
    // The poses listed after the lambda are the ones checked for null, before the request is
    // built.
    return ask(
        sock, [&] { return Manual_Set_Fz_Block(sock, pose1, pose2); }, pose1, pose2);
}
