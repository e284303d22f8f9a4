/*
 * Answers the force commands from two stores: a SimForceSensor, which holds the six-axis reading
 * and zero under its own lock, and a Sensors object, which holds the one-axis zero and the
 * progress of manual calibration under another. The handlers share the Sensors object through
 * captured pointers. Force-position control is kept apart from both as an atomic flag, which the
 * installer hands back to its caller.
 */
#include "sim_force.h"

#include <cmath>
#include <mutex>
#include <string>
#include <utility>

#include "sim_device.h"

namespace nq::sim {

namespace {

constexpr Millis kCalibrationTime{100};

// The reading as a JSON array in wire units: the default reading gives
// [1500,-2000,10250,100,-200,300].
std::string array6(const SimForceSensor::Reading& v) {
    const auto wire = SimForceSensor::wire(v);
    std::string out = "[";
    for (int i = 0; i < 6; ++i) {
        if (i) out += ',';
        out += std::to_string(wire[static_cast<std::size_t>(i)]);
    }
    return out + "]";
}

// count numbers the arm holds (range) in an array.
bool numbers(const cJSON* a, int count, Range range = kFraction) {
    // A missing member arrives as null, which cJSON does not count as an array, so it is refused
    // here before its children are walked.
    if (!cJSON_IsArray(a) || cJSON_GetArraySize(a) != count) return false;
    Numbers n;
    for (const cJSON* e = a->child; e; e = e->next) n.fraction(e, range);
    return n.ok();
}

// The mutex guards zero_fz and taught. The sensor locks itself, and the flag is atomic, so neither
// needs this mutex.
struct Sensors {
    Sensors(int joint_count, std::shared_ptr<SimForceSensor> sensor) : joints(joint_count), six(std::move(sensor)) {}

    std::mutex mutex;
    const int joints;
    const std::shared_ptr<SimForceSensor> six;
    // In thousandths, like kSimFz. It stays 0 until "clear_Fz" sets it to 5125, after which the
    // zeroed force reads 5125 - 5125 = 0.
    int zero_fz = 0;
    int taught = 0;  // manual calibration poses received in order
    // Owned separately from this struct so that the arm can keep and read it without the mutex.
    std::shared_ptr<std::atomic<bool>> holding = std::make_shared<std::atomic<bool>>(false);

    Reply force_data() {
        // One sample feeds all four arrays, so a reading set meanwhile cannot pair a new raw value
        // with an old zeroed one.
        const SimForceSensor::Sample now = six->sample();
        const std::string zeroed = array6(now.zeroed);
        return answer("{\"command\":\"get_force_data\",\"force_data\":" + array6(now.reading) +
                      ",\"zero_force_data\":" + zeroed + ",\"work_zero_force_data\":" + zeroed +
                      ",\"tool_zero_force_data\":" + zeroed + "}");
    }

    Reply fz() {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string zeroed = std::to_string(kSimFz - zero_fz);
        return answer("{\"command\":\"get_Fz\",\"Fz\":" + std::to_string(kSimFz) + ",\"zero_Fz\":" + zeroed +
                      ",\"work_zero_Fz\":" + zeroed + ",\"tool_zero_Fz\":" + zeroed + "}");
    }

    Reply clear(const Request& r) {
        std::lock_guard<std::mutex> lock(mutex);
        if (r.command == "clear_Fz") {
            zero_fz = kSimFz;
            return answer_flag(r.command, "set_state", true);
        }
        // Takes the sensor's lock while this object's mutex is held. The sensor never takes this
        // mutex in return, so the two cannot deadlock.
        six->take_zero();
        return answer_flag(r.command, "clear_state", true);
    }

    Reply manual_pose(const Request& r, int n) {
        std::lock_guard<std::mutex> lock(mutex);
        const bool ok = numbers(r.member("joint"), joints) && taught == n - 1;
        // A pose counts only directly after the one before it; a wrong or malformed pose, and the
        // fourth in any case, sets the count back to 0. For poses 1, 2, 4 the count goes 1, 2,
        // then 4 finds 2 instead of 3 and fails.
        taught = ok && n < 4 ? n : 0;
        // The first three poses get no answer even when they are refused; the caller learns of it
        // from the verdict on the fourth.
        if (n < 4) return no_answer();
        return answer_after(kCalibrationTime, verdict("set_force_sensor", "set_state", ok));
    }

    Reply manual_fz(const Request& r) {
        const bool ok = numbers(r.member("pose1"), joints) && numbers(r.member("pose2"), joints);
        return answer_after(kCalibrationTime, verdict(r.command, "set_state", ok));
    }

    Reply start_force_position(const Request& r) {
        Numbers n(r);
        n.whole("sensor");
        n.whole("mode");
        n.whole_or("direction", 0);
        // The first form gives a force N, the second one per axis.
        if (r.member("N")) n.whole("N");
        // With N present the per-axis arrays are not looked at. Without it all three must hold six
        // numbers, and those of control_mode must fit kWhole.
        const bool ok = n.ok() && (r.member("N") ||
                                   (numbers(r.member("desired_force"), 6) &&
                                    numbers(r.member("control_mode"), 6, kWhole) && numbers(r.member("limit_vel"), 6)));
        // A refused request leaves the flag as it was, so control that is already running goes on.
        if (ok) holding->store(true);
        return answer_flag(r.command, "set_state", ok);
    }

    Reply stop_force_position(const Request& r) {
        holding->store(false);
        return answer_flag(r.command, "stop_state", true);
    }
};

}  // namespace

SimForceSensor::SimForceSensor() {
    // Dividing by 1000.0 keeps the fraction: 1500 becomes 1.5, where integer division would give
    // 1.
    for (std::size_t i = 0; i < 6; ++i) reading_[i] = kSimForce[i] / 1000.0;
}

void SimForceSensor::set_reading(const Reading& reading) {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = reading;
}

SimForceSensor::Sample SimForceSensor::sample() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Sample out{reading_, {}};
    // Computed under the same lock as the copy of the reading, so both parts of the sample belong
    // to one zero.
    for (std::size_t i = 0; i < 6; ++i) out.zeroed[i] = reading_[i] - zero_[i];
    return out;
}

void SimForceSensor::take_zero() {
    std::lock_guard<std::mutex> lock(mutex_);
    zero_ = reading_;
}

std::array<long long, 6> SimForceSensor::wire(const Reading& values) {
    std::array<long long, 6> out{};
    // Rounds to the nearest thousandth instead of cutting off, so a product that lands just below
    // a whole number, as binary fractions can, does not lose one unit.
    for (std::size_t i = 0; i < 6; ++i) out[i] = std::llround(values[i] * 1000.0);
    return out;
}

std::shared_ptr<const std::atomic<bool>> install_force(SimController& sim, int joints,
                                                       std::shared_ptr<SimForceSensor> sensor) {
    // A caller that passes its own sensor keeps a handle on the one the handlers read, and can
    // change the reading while they run.
    if (!sensor) sensor = std::make_shared<SimForceSensor>();
    auto s = std::make_shared<Sensors>(joints, std::move(sensor));
    sim.on("get_force_data", [s](const Request&) { return s->force_data(); });
    sim.on("get_Fz", [s](const Request&) { return s->fz(); });
    for (const char* w : {"clear_force_data", "clear_Fz"}) sim.on(w, [s](const Request& r) { return s->clear(r); });
    for (const char* w : {"set_force_sensor", "auto_set_Fz"})
        sim.on(w,
               [](const Request& r) { return answer_after(kCalibrationTime, verdict(r.command, "set_state", true)); });
    // Each handler holds its own copy of n, which tells it the pose it stands for.
    for (int n = 1; n <= 4; ++n)
        sim.on("manual_set_force_pose" + std::to_string(n), [s, n](const Request& r) { return s->manual_pose(r, n); });
    sim.on("manual_set_Fz", [s](const Request& r) { return s->manual_fz(r); });
    sim.on("stop_set_force_sensor", [s](const Request& r) {
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            // Teaching must begin again at pose 1.
            s->taught = 0;
        }
        return answer_flag(r.command, "stop_state", true);
    });
    sim.on("set_force_position", [s](const Request& r) { return s->start_force_position(r); });
    sim.on("stop_force_position", [s](const Request& r) { return s->stop_force_position(r); });
    // Converted to a pointer to const: the caller can watch the flag, but only the two
    // force-position handlers change it.
    return s->holding;
}

}  // namespace nq::sim
