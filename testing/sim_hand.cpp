/*
 * Checks the hand commands and keeps the finger state in a Core that the handlers share with the
 * SimHand handle under one mutex. Angles and positions are stored for the arm's push to read;
 * postures and sequences are judged by their number and timed, without touching the stored
 * fingers. Speed and force values are checked but not kept.
 */
#include "sim_hand.h"

#include <mutex>

#include "sim_device.h"
#include "sim_json_reply.h"

namespace nq::sim {

struct SimHand::Core {
    mutable std::mutex mutex;
    State state;
};

SimHand::State SimHand::state() const {
    // Copies the whole state under the lock, so the caller gets fingers and error from one moment.
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->state;
}

void SimHand::set_status(const std::array<int, 6>& finger_state, int err) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->state.state = finger_state;
    core_->state.err = err;
}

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
    // A refused number, such as posture 41 of 40, gets no finish notice even when the caller asked
    // to wait.
    if (!ok || !waits(r)) return reply;
    return reply + answer_after(takes, finish_notice(kHandDevice, true));
}

// Six well-formed values go into *fingers.
Reply six_fingers(const Request& r, const char* key, SimHand::Core& hand, std::array<int, 6> SimHand::State::*fingers) {
    const cJSON* a = r.member(key);
    Numbers n(r);
    std::array<int, 6> values{};
    std::size_t k = 0;
    // Walks every element, even past the sixth, so that each is checked; the bound on k keeps
    // extra ones out of the array. Seven values are then refused by the size test, and a member
    // that is no array skips the loop and is refused too.
    for (const cJSON* e = cJSON_IsArray(a) ? a->child : nullptr; e; e = e->next, ++k) {
        const int v = n.whole(e);
        if (k < values.size()) values[k] = v;
    }
    const bool ok = n.all().ok() && cJSON_IsArray(a) && cJSON_GetArraySize(a) == 6;
    if (ok) {
        // All six values are written together or not at all, so a reader never sees a mix of two
        // commands.
        std::lock_guard<std::mutex> lock(hand.mutex);
        hand.state.*fingers = values;
    }
    return answer_flag(r.command, "set_state", ok);
}

Reply in_range(const Request& r, const char* key) {
    Numbers n(r);
    n.whole(key, whole_in(1, 1000));
    return answer_flag(r.command, "set_state", n.all().ok());
}

}  // namespace

std::shared_ptr<SimHand> install_hand(SimController& sim) {
    auto h = std::make_shared<SimHand::Core>();
    sim.on("set_hand_posture", [](const Request& r) { return stored_move(r, "posture_num", kPostures, kPostureTime); });
    sim.on("set_hand_seq", [](const Request& r) { return stored_move(r, "seq_num", kSequences, kSequenceTime); });
    // Both commands write the same field. The member pointer lets one function serve angles and
    // positions.
    for (const char* w : {"set_hand_angle", "hand_follow_angle"})
        sim.on(w, [h](const Request& r) { return six_fingers(r, "hand_angle", *h, &SimHand::State::angle); });
    sim.on("hand_follow_pos", [h](const Request& r) { return six_fingers(r, "hand_pos", *h, &SimHand::State::pos); });
    sim.on("set_hand_speed", [](const Request& r) { return in_range(r, "hand_speed"); });
    sim.on("set_hand_force", [](const Request& r) { return in_range(r, "hand_force"); });
    return std::make_shared<SimHand>(h);
}

}  // namespace nq::sim
