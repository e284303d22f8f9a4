#include "sim_mobile_base.h"

#include <atomic>
#include <memory>
#include <string>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

struct Base {
    std::atomic<int> station_num{1};
    std::atomic<int> charging{0};
};

}  // namespace

void install_mobile_base(SimController& sim) {
    auto b = std::make_shared<Base>();
    for (const char* w : {"set_vehicle", "set_car_move"})
        sim.on(w, [](const Request& r) { return answer_flag(r.command, "set_state", true); });
    for (const char* w : {"set_car_speed", "set_car_navigation_speed", "set_car_navigation_mode"})
        sim.on(w, [](const Request& r) { return answer_flag(r.command, "navigation_state", true); });
    sim.on("set_car_charge", [b](const Request& r) {
        b->charging = int_member(r, "charge_state", b->charging);
        return answer_flag(r.command, "navigation_state", true);
    });
    sim.on("set_car_station_num", [b](const Request& r) {
        b->station_num = int_member(r, "station_num", b->station_num);
        return answer_flag(r.command, "navigation_state", true);
    });
    sim.on("get_car_state", [b](const Request& r) {
        return answer("{\"command\":\"" + r.command + "\",\"battery_volume\":87,\"voltage\":48000,\"current\":" +
                      std::to_string(b->charging ? 2000 : -500) + ",\"car_err\":0,\"car_state\":" +
                      std::to_string(b->charging.load()) + ",\"station_num\":" + std::to_string(b->station_num) + "}");
    });
}

}  // namespace nq::sim
