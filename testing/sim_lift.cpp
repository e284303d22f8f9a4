/*
 * Simulates two axes whose positions are never stepped by a timer: a move stores its start, target
 * and duration, and each query interpolates from the clock. Command handlers and the SimLift
 * handle returned to the test share one Core, and its mutex guards every access to the axes, the
 * reading and the settings. A handler reads and checks its numbers first, then starts a move or
 * reports the state.
 */
#include "sim_lift.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "sim_device.h"
#include "sim_json_reply.h"

namespace nq::sim {

namespace {

constexpr int kUnitsPerSpeed = 100;  // per second
// Also the duration of a move that covers no distance, so its finish notice still comes after a
// delay.
constexpr Millis kMinMove{100};

// One axis: where it was, where it goes, and when.
struct Axis {
    int device;
    int from = 0;
    int to = 0;
    Clock::time_point start{};
    Millis duration{0};

    // False for an axis that has never moved, since its duration is 0; position() therefore never
    // divides by zero.
    bool moving(Clock::time_point now) const { return now < start + duration; }
    int position(Clock::time_point now) const {
        if (!moving(now)) return to;
        // Dividing two durations gives a plain fraction of the move. From 100 to 300, a quarter of
        // the way through, it yields 150. The difference is taken in double so that far-apart int
        // positions cannot overflow.
        const double f = std::chrono::duration<double>(now - start) / duration;
        return from + static_cast<int>(std::lround(f * (static_cast<double>(to) - from)));
    }
    // Starts a move; the finish notice to send after it.
    Reply go(int target, int speed) {
        const auto now = Clock::now();
        // Must come before to, start and duration change, as position() works from them. A move
        // that interrupts another thus starts from where the axis is now, not from the old target.
        from = position(now);
        to = target;
        start = now;
        // In 64 bits: any two int32 heights and speeds.
        const long long rate = std::max(1LL, std::llabs(speed)) * kUnitsPerSpeed;
        // From 0 to 500 at speed 10 the rate is 1000 units a second, so the move takes 500 ms.
        // Speed 0 counts as 1, and a negative speed gives the same duration as its positive one,
        // because direction comes from the target.
        duration = std::max(kMinMove, Millis{1000LL * std::llabs(static_cast<long long>(to) - from) / rate});
        return answer_after(duration,
                            "{\"command\":\"current_trajectory_state\",\"trajectory_state\":true,\"device\":" +
                                std::to_string(device) + ",\"trajectory_connect\":0}");
    }
};

}  // namespace

// The state behind both axes; the numbers given to the axes are the device numbers in their finish
// notices.
struct SimLift::Core {
    std::mutex mutex;
    Axis lift{3};
    Axis expand{4};
    SimLift::Reading reading;
    int expand_version = 1;
    int rpm_max = 3000, rpm_acc = 100, conversin_coe = 10, limit_min = -10000, limit_max = 10000;
};

namespace {

// Brings its own leading comma, so it can only follow a member already written.
std::string field(const char* key, int value) { return ",\"" + std::string(key) + "\":" + std::to_string(value); }

}  // namespace

SimLift::State SimLift::state() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    const Reading& r = core_->reading;
    State s;
    s.height = core_->lift.position(Clock::now());
    // Height 250 with fine 3 gives 250003. The 64-bit factor keeps large heights from overflowing.
    s.pos = 1000LL * s.height + r.fine;
    s.current = r.current;
    s.err_flag = r.err_flag;
    s.en_flag = r.en_flag;
    return s;
}

// Replaces the whole reading: a field the caller leaves at its default goes back to that default.
void SimLift::set_reading(const Reading& reading) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->reading = reading;
}

std::shared_ptr<SimLift> install_lift(SimController& sim) {
    auto a = std::make_shared<SimLift::Core>();
    // One handler serves both command words. A missing height reads as 0 and sends the lift there,
    // while a number that does not fit is refused before the axis is touched, so a running move
    // goes on.
    auto lift_move = [a](const Request& r) {
        Numbers n(r);
        const int height = n.whole_or("height", 0);
        const int speed = n.whole_or("speed", 0);
        if (!n.ok()) return answer_flag(r.command, "set_state", false);
        std::lock_guard<std::mutex> lock(a->mutex);
        // The verdict goes out first, joined with the finish notice that go() delays until
        // arrival.
        return answer_flag(r.command, "set_state", true) + a->lift.go(height, speed);
    };
    sim.on("set_lift_height", lift_move);
    sim.on("set_lift", lift_move);
    // Judges the numbers only; the speed is not kept and no later move uses it.
    sim.on("set_lift_speed", [](const Request& r) { return answer_held(r, "set_state"); });
    sim.on("get_lift_state", [a](const Request&) {
        std::lock_guard<std::mutex> lock(a->mutex);
        // One time for both height and mode, so that mode 0 cannot appear beside a height still on
        // its way.
        const auto now = Clock::now();
        return answer("{\"state\":\"lift_state\"" + field("height", a->lift.position(now)) +
                      field("current", a->reading.current) + field("err_flag", a->reading.err_flag) +
                      field("mode", a->lift.moving(now) ? 1 : 0) + "}");
    });
    // An extension move is answered by its finish notice only: a refused one by a failed notice.
    sim.on("expand_set_pos", [a](const Request& r) {
        Numbers n(r);
        const int pos = n.whole_or("pos", 0);
        const int speed = n.whole_or("speed", 0);
        std::lock_guard<std::mutex> lock(a->mutex);
        if (!n.ok()) return answer(finish_notice(a->expand.device, false));
        // Clamped to the extension joint's limits: a pos of 20000 goes to 10000. The lift's height
        // has no such clamp.
        return a->expand.go(std::clamp(pos, a->limit_min, a->limit_max), speed);
    });
    sim.on("expand_set_speed", [a](const Request& r) {
        Numbers n(r);
        const int speed = n.whole_or("speed", 0);
        std::lock_guard<std::mutex> lock(a->mutex);
        if (!n.ok()) return answer(finish_notice(a->expand.device, false));
        // With speed 0 the target is the position just read, which ends any running move there;
        // the finish notice still follows after the minimum time. Speed -50 from position 0 heads
        // for -10000 at 5000 units a second, taking 2000 ms.
        const int here = a->expand.position(Clock::now());
        const int target = speed > 0 ? a->limit_max : speed < 0 ? a->limit_min : here;
        return a->expand.go(target, speed);
    });
    sim.on("expand_get_state", [a](const Request&) {
        std::lock_guard<std::mutex> lock(a->mutex);
        const auto now = Clock::now();
        return answer("{\"state\":\"expand_state\"" + field("pos", a->expand.position(now)) + field("err_flag", 0) +
                      field("current", 0) + field("mode", a->expand.moving(now) ? 1 : 0) + "}");
    });
    sim.on("expand_set_version", [a](const Request& r) {
        Numbers n(r);
        const int version = n.whole_or("expand_version", 0);
        std::lock_guard<std::mutex> lock(a->mutex);
        if (n.ok()) a->expand_version = version;
        return answer_flag(r.command, "expand_version", n.ok());
    });
    sim.on("expand_get_version", [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        return answer("{\"command\":\"" + r.command + "\"" + field("expand_version", a->expand_version) + "}");
    });
    // All three values are read before the check, so one bad number changes none of them; a
    // missing one is stored as 0. They are kept for expand_get_config and do not affect how the
    // axis moves.
    sim.on("expand_config", [a](const Request& r) {
        Numbers n(r);
        const int rpm_max = n.whole_or("rpm_max", 0);
        const int rpm_acc = n.whole_or("rpm_acc", 0);
        const int conversin_coe = n.whole_or("conversin_coe", 0);
        if (!n.ok()) return answer_flag(r.command, "config_state", false);
        std::lock_guard<std::mutex> lock(a->mutex);
        a->rpm_max = rpm_max;
        a->rpm_acc = rpm_acc;
        a->conversin_coe = conversin_coe;
        return answer_flag(r.command, "config_state", true);
    });
    sim.on("expand_get_config", [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        return answer("{\"command\":\"" + r.command + "\"" + field("rpm_max", a->rpm_max) +
                      field("rpm_acc", a->rpm_acc) + field("conversin_coe", a->conversin_coe) +
                      field("limit_min", a->limit_min) + field("limit_max", a->limit_max) + "}");
    });
    // The handlers hold the same Core, so it lives on even if the caller drops this handle.
    return std::make_shared<SimLift>(a);
}

}  // namespace nq::sim
