#include "sim_mobile_base.h"

#include <atomic>
#include <memory>
#include <string>

namespace nq::sim {

namespace {

struct Base {
    std::atomic<int> station_num{1};
    std::atomic<int> charging{0};
};

int integer(const Request& r, const char* key, int fallback) {
    const cJSON* v = r.member(key);
    return cJSON_IsNumber(v) ? v->valueint : fallback;
}

Reply accepted(const std::string& word, const char* key) {
    return answer("{\"command\":\"" + word + "\",\"" + key + "\":true}");
}

}  // namespace

void install_mobile_base(SimController& sim) {
    auto b = std::make_shared<Base>();
    for (const char* w : {"set_vehicle", "set_car_move"})
        sim.on(w, [](const Request& r) { return accepted(r.command, "set_state"); });
    for (const char* w : {"set_car_speed", "set_car_navigation_speed", "set_car_navigation_mode"})
        sim.on(w, [](const Request& r) { return accepted(r.command, "navigation_state"); });
    sim.on("set_car_charge", [b](const Request& r) {
        b->charging = integer(r, "charge_state", b->charging);
        return accepted(r.command, "navigation_state");
    });
    sim.on("set_car_station_num", [b](const Request& r) {
        b->station_num = integer(r, "station_num", b->station_num);
        return accepted(r.command, "navigation_state");
    });
    sim.on("get_car_state", [b](const Request& r) {
        return answer("{\"command\":\"" + r.command + "\",\"battery_volume\":87,\"voltage\":48000,\"current\":" +
                      std::to_string(b->charging ? 2000 : -500) + ",\"car_err\":0,\"car_state\":" +
                      std::to_string(b->charging.load()) + ",\"station_num\":" + std::to_string(b->station_num) + "}");
    });
}

}  // namespace nq::sim
