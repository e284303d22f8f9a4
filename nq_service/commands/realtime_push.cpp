// The controller's real-time push settings.
#include <cstring>

#include "commands/family.h"
#include "link/arm_facts.h"
#include "link/push_callbacks.h"
#include "link/realtime.h"
#include "nq_commands.h"

using namespace nq::cmd;

namespace {

constexpr int kLastPort = 65535;

// sensor: the end sensor of the connection's arm (force_coordinate only with one).
Request push_request(const Realtime_Push_Config& cfg, int sensor) {
    Request r("set_realtime_push");
    if (cfg.cycle > 0) r.integer("cycle", cfg.cycle);
    r.flag("enable", cfg.enable);
    // 0 or less: not given, the controller keeps its port.
    if (cfg.port > 0) r.integer("port", cfg.port);
    if (sensor != 0 && cfg.force_coordinate >= 0) r.integer("force_coordinate", cfg.force_coordinate);
    // A text of another length is not given: the controller keeps its address.
    const std::size_t ip_len = strnlen(cfg.ip, sizeof(cfg.ip));
    if (ip_len >= 7 && ip_len <= 15) {
        char ip[16];
        std::memcpy(ip, cfg.ip, ip_len);
        ip[ip_len] = '\0';
        r.address("ip", ip);
    }
    // Optional blocks: a negative flag leaves the key out.
    const struct {
        const char* key;
        int value;
    } blocks[] = {{"joint_speed", cfg.joint_speed},
                  {"lift_state", cfg.lift_state},
                  {"expand_state", cfg.expand_state},
                  {"arm_current_status", cfg.arm_current_status},
                  {"hand", cfg.hand},
                  {"aloha_state", cfg.aloha_state}};
    Request custom = Request::empty();
    for (const auto& b : blocks)
        if (b.value >= 0) custom.flag(b.key, b.value > 0);
    r.object("custom", std::move(custom));
    return r;
}

}  // namespace

int Set_Realtime_Push_Block(int sock, Realtime_Push_Config config) {
    // A port the controller would cut to another one is never sent.
    if (config.port > kLastPort) return NQ_ERR_ARGUMENT;
    Conn asked;
    const int st = ack(sock, Set_Realtime_Push_Cmd, [&](const Conn& c) {
        asked = c;
        return push_request(config, nq::arm::sensor(c.idx));
    });
    // The freshness window and the origin follow what the controller now pushes.
    if (st == NQ_OK && asked.current()) nq::arm::set_push(asked.idx, config.cycle, config.port);
    return st;
}
int Set_Realtime_Push(int sock, Realtime_Push_Config config) {
    return ask(sock, [&] { return Set_Realtime_Push_Block(sock, config); });
}

int Get_Realtime_Push_Block(int sock, Realtime_Push_Config* config) {
    return whole_query(sock, Get_Realtime_Push_Cmd, "get_realtime_push", config, Take::consume_clear);
}
int Get_Realtime_Push(int sock, Realtime_Push_Config* config) {
    return ask(
        sock, [&] { return Get_Realtime_Push_Block(sock, config); }, config);
}

void Realtime_Arm_Joint_State(void (*callback)(RobotStatus)) {
    nq::push::replace_callback(nq::g_robot_status_callback, callback);
}

void Realtime_Arm_Joint_State_Origin(NQ_RobotStatusOriginCallback cb) {
    nq::push::replace_callback(nq::g_robot_status_origin_callback, cb);
}

// The latest pushed state, once it is current (within its sender's window).
int Get_Realtime_Arm_Joint_State(RobotStatus* state) {
    if (state == nullptr) return NQ_ERR_ARGUMENT;
    constexpr int kFreshPollMs = 5;
    const int start = Get_Program_Runtime();
    while (!nq::state_is_current()) {
        if (since(start) >= out_time_max().ms()) return NQ_ERR_REALTIME;
        sleep_cp(kFreshPollMs);
    }
    nq::copy_robot_status(state);
    return NQ_OK;
}
