/*
 * Derives the gripper's motion from the clock, with no thread or timer: a move stores its start,
 * end, starting time and duration, and each query works out the position at that moment. The
 * command handlers and the SimGripper handle share one Core, whose mutex covers all of this. An
 * object changes a move by shortening its end point, while the target first asked for is kept so
 * that taking the object away can resume it.
 */
#include "sim_gripper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "sim_device.h"
#include "sim_json_reply.h"

namespace nq::sim {

namespace {

constexpr int kGripperDevice = 1;

// Seconds on the steady clock, so a change of the system time cannot make a move jump. Only
// differences between two values have a meaning.
double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct SimGripper::Core {
    mutable std::mutex mutex;
    int min = 0;
    int max = kSimGripperTravel;
    double from = kSimGripperTravel;  // where the running move started
    double to = kSimGripperTravel;    // where it ends: its target, or the object's edge
    // Seconds on the clock of now_s; the duration below is in seconds too, and 0 means the gripper
    // stands at its end point.
    double start = 0;
    double duration = 0;
    double rate = 1;                    // units per second of the last move
    int force = 0;                      // reported once the move has ended
    int object = 0;                     // width between the fingers; 0: none
    bool blocked = false;               // the last move ends on the object
    double wanted = kSimGripperTravel;  // the last move's own target
    int free_force = 0;                 // what it reports reaching that target

    // Caller holds mutex.
    double position(double t) const {
        // Returns the exact end once the time is up and keeps a zero duration out of the division.
        // Halfway example: from 1000 to 0 in 0.2 s, the position after 0.05 s is 1000 - 1000 *
        // 0.05 / 0.2 = 750.
        if (duration <= 0 || t >= start + duration) return to;
        return from + (to - from) * (t - start) / duration;
    }
    bool moving(double t) const { return t < start + duration; }
    void head_for(double target, double t) {
        // Must come first, because position() still needs the old move's values that the next
        // lines overwrite. The rate must be set before the call.
        from = position(t);
        to = target;
        start = t;
        duration = std::fabs(to - from) / rate;
    }

    // n has read the target and force of r; hold_force is what holding an object reports.
    Reply move(const Request& r, Numbers& n, int target, int force_after, int hold_force) {
        // The lower bound keeps the rate at 10 or more, so the division in head_for never meets
        // zero.
        const int speed = std::clamp(n.whole_or("speed", 500), 1, 1000);
        if (!n.all().ok()) return answer_flag(r.command, "state", false);
        double seconds = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // One instant serves the whole decision, so the running check, the starting position
            // and the new start time agree.
            const double t = now_s();
            if (moving(t)) return answer_flag(r.command, "state", false);
            const double here = position(t);
            // The travel range applies before the object is considered: with min 200 and an object
            // of 150, a pick ends at 200 and holds nothing.
            wanted = std::clamp(target, min, max);
            free_force = force_after;
            // Closing past an object that lies between the fingers stops on it.
            blocked = object > 0 && here >= object && wanted < object;
            force = blocked ? hold_force : force_after;
            rate = speed * 10.0;
            // With an object of 400, a pick from 1000 at speed 500 covers 600 units at 5000 per
            // second and ends after 0.12 s.
            head_for(blocked ? object : wanted, t);
            seconds = duration;
        }
        Reply reply = answer_flag(r.command, "state", true);
        if (!waits(r)) return reply;
        // Fixed when the move starts: removing the object later lengthens the way but does not
        // shift the notice.
        const auto after = std::chrono::duration_cast<Millis>(std::chrono::duration<double>(seconds));
        return reply + answer_after(after, finish_notice(kGripperDevice, true));
    }

    Reply route(const Request& r) {
        std::lock_guard<std::mutex> lock(mutex);
        Numbers n(r);
        const int lo = n.whole_or("min", -1);
        const int hi = n.whole_or("max", -1);
        // A missing limit reads as -1 and fails here: min by the first test, max because it is
        // then below min. Equal limits are refused as well.
        const bool ok = n.ok() && lo >= 0 && hi <= kSimGripperTravel && lo < hi;
        if (ok) {
            // The new range does not move the gripper; it takes effect with the next move.
            min = lo;
            max = hi;
        }
        return answer_flag(r.command, "state", ok);
    }

    Reply state() const {
        std::lock_guard<std::mutex> lock(mutex);
        const double t = now_s();
        // Moving goes first, so a gripper still closing on an object reports 1 and changes to 2 on
        // arrival.
        const int mode = moving(t) ? 1 : blocked ? kSimGripperHolding : 0;
        return answer("{\"state\":\"get_gripper_state\",\"enable\":1,\"status\":1,\"error\":0,\"mode\":" +
                      std::to_string(mode) + ",\"current_force\":" + std::to_string(moving(t) ? 0 : force) +
                      ",\"temperature\":30,\"actpos\":" + std::to_string(std::lround(position(t))) + "}");
    }
};

void SimGripper::place_object(int width) {
    if (width < 1 || width > kSimGripperTravel) throw std::invalid_argument("sim: gripper object width");
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->object = width;
}

void SimGripper::remove_object() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->object = 0;
    // Without a blocked move there is nothing to resume, and the gripper carries on as it was.
    if (!core_->blocked) return;
    core_->blocked = false;
    core_->force = core_->free_force;
    // Starts from where the fingers are now, whether under way or holding, at the last move's
    // rate. Held at 400 with rate 5000, closing to 0 takes another 0.08 s.
    core_->head_for(core_->wanted, now_s());
}

int SimGripper::object() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->object;
}

int SimGripper::position() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return static_cast<int>(std::lround(core_->position(now_s())));
}

bool SimGripper::holding() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->blocked && !core_->moving(now_s());
}

std::shared_ptr<SimGripper> install_gripper(SimController& sim) {
    auto g = std::make_shared<SimGripper::Core>();
    sim.on("set_gripper_route", [g](const Request& r) { return g->route(r); });
    sim.on("set_gripper_release", [g](const Request& r) {
        Numbers n(r);
        // Aims at full travel, which move() limits to the range's max.
        return g->move(r, n, kSimGripperTravel, 0, 0);
    });
    for (const char* w : {"set_gripper_pick", "set_gripper_pick_on"})
        sim.on(w, [g](const Request& r) {
            Numbers n(r);
            // Read before the call because move() judges the whole request by n, so a malformed
            // force refuses the pick before anything moves.
            const int force = n.whole_or("force", 0);
            return g->move(r, n, 0, force, force);
        });
    sim.on("set_gripper_position", [g](const Request& r) {
        Numbers n(r);
        const int position = n.whole_or("position", 0);
        // Reports no force at a free target, since only an object can resist a position move.
        return g->move(r, n, position, 0, kSimGripperHoldForce);
    });
    sim.on("get_gripper_state", [g](const Request&) { return g->state(); });
    return std::make_shared<SimGripper>(g);
}

}  // namespace nq::sim
