#include "sim_hand.h"

#include "sim_device.h"

namespace nq::sim {

namespace {

constexpr int kHandDevice = 2;
constexpr int kPostures = 40;
constexpr int kSequences = 10;
constexpr Millis kPostureTime{150};
constexpr Millis kSequenceTime{300};

Reply stored_move(const Request& r, const char* key, int count, Millis takes) {
    const int n = int_member(r, key, 0);
    const bool ok = n >= 1 && n <= count;
    Reply reply = answer_flag(r.command, "set_state", ok);
    if (!ok || !waits(r)) return reply;
    return reply + answer_after(takes, finish_notice(kHandDevice, true));
}

Reply six_fingers(const Request& r, const char* key) {
    const cJSON* a = r.member(key);
    bool ok = cJSON_IsArray(a) && cJSON_GetArraySize(a) == 6;
    for (const cJSON* e = ok ? a->child : nullptr; e; e = e->next) ok = ok && cJSON_IsNumber(e);
    return answer_flag(r.command, "set_state", ok);
}

Reply in_range(const Request& r, const char* key) {
    const int v = int_member(r, key, 0);
    return answer_flag(r.command, "set_state", v >= 1 && v <= 1000);
}

}  // namespace

void install_hand(SimController& sim) {
    sim.on("set_hand_posture", [](const Request& r) { return stored_move(r, "posture_num", kPostures, kPostureTime); });
    sim.on("set_hand_seq", [](const Request& r) { return stored_move(r, "seq_num", kSequences, kSequenceTime); });
    sim.on("set_hand_angle", [](const Request& r) { return six_fingers(r, "hand_angle"); });
    sim.on("hand_follow_angle", [](const Request& r) { return six_fingers(r, "hand_angle"); });
    sim.on("hand_follow_pos", [](const Request& r) { return six_fingers(r, "hand_pos"); });
    sim.on("set_hand_speed", [](const Request& r) { return in_range(r, "hand_speed"); });
    sim.on("set_hand_force", [](const Request& r) { return in_range(r, "hand_force"); });
}

}  // namespace nq::sim
