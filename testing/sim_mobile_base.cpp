/*
 * Answers the mobile base's commands without simulating any motion: drive and navigation commands
 * are only checked for numbers that fit, while the charge state and station number are kept and
 * shown in the state report.
 */
#include "sim_mobile_base.h"

#include <atomic>
#include <memory>
#include <string>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

// Shared by the handlers that outlive install_mobile_base; atomics stand in for a mutex.
struct Base {
    std::atomic<int> station_num{1};
    std::atomic<int> charging{0};
};

}  // namespace

void install_mobile_base(SimController& sim) {
    auto b = std::make_shared<Base>();
    for (const char* w : {"set_vehicle", "set_car_move"})
        sim.on(w, [](const Request& r) { return answer_held(r, "set_state"); });
    for (const char* w : {"set_car_speed", "set_car_navigation_speed", "set_car_navigation_mode"})
        sim.on(w, [](const Request& r) { return answer_held(r, "navigation_state"); });
    // A setting kept in one of the base's numbers.
    auto keep = [b](std::atomic<int> Base::*kept, const char* key) {
        return [b, kept, key](const Request& r) {
            Numbers n(r);
            // The current value is the fallback, so a request without the key changes nothing and
            // is still accepted.
            const int value = n.whole_or(key, ((*b).*kept).load());
            if (n.ok()) ((*b).*kept).store(value);
            return answer_flag(r.command, "navigation_state", n.ok());
        };
    };
    sim.on("set_car_charge", keep(&Base::charging, "charge_state"));
    sim.on("set_car_station_num", keep(&Base::station_num, "station_num"));
    // Battery and voltage are fixed; the current is 2000 for any nonzero charge state and -500 for
    // 0.
    sim.on("get_car_state", [b](const Request& r) {
        return answer("{\"command\":\"" + r.command + "\",\"battery_volume\":87,\"voltage\":48000,\"current\":" +
                      std::to_string(b->charging ? 2000 : -500) + ",\"car_err\":0,\"car_state\":" +
                      std::to_string(b->charging.load()) + ",\"station_num\":" + std::to_string(b->station_num) + "}");
    });
}

}  // namespace nq::sim
