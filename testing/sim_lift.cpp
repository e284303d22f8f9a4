#include "sim_lift.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

constexpr int kUnitsPerSpeed = 100;  // per second
constexpr Millis kMinMove{100};

// One axis: where it was, where it goes, and when.
struct Axis {
    int device;
    int from = 0;
    int to = 0;
    Clock::time_point start{};
    Millis duration{0};

    bool moving(Clock::time_point now) const { return now < start + duration; }
    int position(Clock::time_point now) const {
        if (!moving(now)) return to;
        const double f = std::chrono::duration<double>(now - start) / duration;
        return from + static_cast<int>(std::lround(f * (to - from)));
    }
    // Starts a move; the finish notice to send after it.
    Reply go(int target, int speed) {
        const auto now = Clock::now();
        from = position(now);
        to = target;
        start = now;
        const int rate = std::max(1, std::abs(speed)) * kUnitsPerSpeed;
        duration = std::max(kMinMove, Millis{1000LL * std::abs(to - from) / rate});
        return answer_after(duration,
                            "{\"command\":\"current_trajectory_state\",\"trajectory_state\":true,\"device\":" +
                                std::to_string(device) + ",\"trajectory_connect\":0}");
    }
};

struct Axes {
    std::mutex mutex;
    Axis lift{3};
    Axis expand{4};
    int expand_version = 1;
    int rpm_max = 3000, rpm_acc = 100, conversin_coe = 10, limit_min = -10000, limit_max = 10000;
};

std::string field(const char* key, int value) { return ",\"" + std::string(key) + "\":" + std::to_string(value); }

}  // namespace

void install_lift(SimController& sim) {
    auto a = std::make_shared<Axes>();
    auto lift_move = [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        return answer_flag(r.command, "set_state", true) + a->lift.go(int_member(r, "height"), int_member(r, "speed"));
    };
    sim.on("set_lift_height", lift_move);
    sim.on("set_lift", lift_move);
    sim.on("set_lift_speed", [](const Request& r) { return answer_flag(r.command, "set_state", true); });
    sim.on("get_lift_state", [a](const Request&) {
        std::lock_guard<std::mutex> lock(a->mutex);
        const auto now = Clock::now();
        return answer("{\"state\":\"lift_state\"" + field("height", a->lift.position(now)) + field("current", 0) +
                      field("err_flag", 0) + field("mode", a->lift.moving(now) ? 1 : 0) + "}");
    });
    sim.on("expand_set_pos", [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        const int pos = std::clamp(int_member(r, "pos"), a->limit_min, a->limit_max);
        return a->expand.go(pos, int_member(r, "speed"));
    });
    sim.on("expand_set_speed", [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        const int speed = int_member(r, "speed");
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
        std::lock_guard<std::mutex> lock(a->mutex);
        a->expand_version = int_member(r, "expand_version");
        return answer_flag(r.command, "expand_version", true);
    });
    sim.on("expand_get_version", [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        return answer("{\"command\":\"" + r.command + "\"" + field("expand_version", a->expand_version) + "}");
    });
    sim.on("expand_config", [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        a->rpm_max = int_member(r, "rpm_max");
        a->rpm_acc = int_member(r, "rpm_acc");
        a->conversin_coe = int_member(r, "conversin_coe");
        return answer_flag(r.command, "config_state", true);
    });
    sim.on("expand_get_config", [a](const Request& r) {
        std::lock_guard<std::mutex> lock(a->mutex);
        return answer("{\"command\":\"" + r.command + "\"" + field("rpm_max", a->rpm_max) +
                      field("rpm_acc", a->rpm_acc) + field("conversin_coe", a->conversin_coe) +
                      field("limit_min", a->limit_min) + field("limit_max", a->limit_max) + "}");
    });
}

}  // namespace nq::sim
