#include "sim_gripper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "sim_device.h"
#include "sim_json_reply.h"

namespace nq::sim {

namespace {

constexpr int kGripperDevice = 1;
constexpr int kTravel = 1000;

double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Gripper {
    std::mutex mutex;
    int min = 0;
    int max = kTravel;
    double from = kTravel;  // where the running move started
    double to = kTravel;
    double start = 0;
    double duration = 0;
    int force = 0;  // held after a pick

    // Caller holds mutex.
    double position(double t) const {
        if (duration <= 0 || t >= start + duration) return to;
        return from + (to - from) * (t - start) / duration;
    }
    bool moving(double t) const { return t < start + duration; }

    // n has read the target and force of r.
    Reply move(const Request& r, Numbers& n, int target, int force_after) {
        const int speed = std::clamp(n.whole_or("speed", 500), 1, 1000);
        if (!n.all().ok()) return answer_flag(r.command, "state", false);
        double seconds = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const double t = now_s();
            if (moving(t)) return answer_flag(r.command, "state", false);
            from = position(t);
            to = std::clamp(target, min, max);
            start = t;
            duration = std::fabs(to - from) / (speed * 10.0);
            force = force_after;
            seconds = duration;
        }
        Reply reply = answer_flag(r.command, "state", true);
        if (!waits(r)) return reply;
        const auto after = std::chrono::duration_cast<Millis>(std::chrono::duration<double>(seconds));
        return reply + answer_after(after, finish_notice(kGripperDevice, true));
    }

    Reply route(const Request& r) {
        std::lock_guard<std::mutex> lock(mutex);
        Numbers n(r);
        const int lo = n.whole_or("min", -1);
        const int hi = n.whole_or("max", -1);
        const bool ok = n.ok() && lo >= 0 && hi <= kTravel && lo < hi;
        if (ok) {
            min = lo;
            max = hi;
        }
        return answer_flag(r.command, "state", ok);
    }

    Reply state() {
        std::lock_guard<std::mutex> lock(mutex);
        const double t = now_s();
        return answer("{\"state\":\"get_gripper_state\",\"enable\":1,\"status\":1,\"error\":0,\"mode\":" +
                      std::to_string(moving(t) ? 1 : 0) +
                      ",\"current_force\":" + std::to_string(moving(t) ? 0 : force) +
                      ",\"temperature\":30,\"actpos\":" + std::to_string(std::lround(position(t))) + "}");
    }
};

}  // namespace

void install_gripper(SimController& sim) {
    auto g = std::make_shared<Gripper>();
    sim.on("set_gripper_route", [g](const Request& r) { return g->route(r); });
    sim.on("set_gripper_release", [g](const Request& r) {
        Numbers n(r);
        return g->move(r, n, kTravel, 0);
    });
    for (const char* w : {"set_gripper_pick", "set_gripper_pick_on"})
        sim.on(w, [g](const Request& r) {
            Numbers n(r);
            const int force = n.whole_or("force", 0);
            return g->move(r, n, 0, force);
        });
    sim.on("set_gripper_position", [g](const Request& r) {
        Numbers n(r);
        const int position = n.whole_or("position", 0);
        return g->move(r, n, position, 0);
    });
    sim.on("get_gripper_state", [g](const Request&) { return g->state(); });
}

}  // namespace nq::sim
