#include "sim_hand.h"

#include "sim_device.h"
#include "sim_json_reply.h"

namespace nq::sim {

namespace {

constexpr int kHandDevice = 2;
constexpr int kPostures = 40;
constexpr int kSequences = 10;
constexpr Millis kPostureTime{150};
constexpr Millis kSequenceTime{300};

Reply stored_move(const Request& r, const char* key, int count, Millis takes) {
    Numbers n(r);
    n.whole(key, whole_in(1, count));
    const bool ok = n.all().ok();
    Reply reply = answer_flag(r.command, "set_state", ok);
    if (!ok || !waits(r)) return reply;
    return reply + answer_after(takes, finish_notice(kHandDevice, true));
}

Reply six_fingers(const Request& r, const char* key) {
    const cJSON* a = r.member(key);
    Numbers n(r);
    for (const cJSON* e = cJSON_IsArray(a) ? a->child : nullptr; e; e = e->next) n.whole(e);
    const bool ok = n.all().ok() && cJSON_IsArray(a) && cJSON_GetArraySize(a) == 6;
    return answer_flag(r.command, "set_state", ok);
}

Reply in_range(const Request& r, const char* key) {
    Numbers n(r);
    n.whole(key, whole_in(1, 1000));
    return answer_flag(r.command, "set_state", n.all().ok());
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
