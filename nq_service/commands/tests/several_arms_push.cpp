// The one push socket serves every arm: another arm's start or close leaves an
// arm's callback running and its push arriving, a state stops being current
// by its own window whoever else sends, and push settings may change only
// "enable".
#include <cjson/cJSON.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "eventually.h"
#include "nq_realtime.h"
#include "push_socket.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"
#include "udp_stranger.h"

namespace nq::test {
namespace {

using Clock = std::chrono::steady_clock;

// What the push callback saw: how many states, and when the last came.
struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    int states = 0;
    Clock::time_point last{};
};

Seen& seen() {
    static Seen s;
    return s;
}

void on_state(RobotStatus) {
    Seen& s = seen();
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.states;
    s.last = Clock::now();
    s.changed.notify_all();
}

int states_seen() {
    std::lock_guard<std::mutex> hold(seen().lock);
    return seen().states;
}

Clock::time_point last_state() {
    std::lock_guard<std::mutex> hold(seen().lock);
    return seen().last;
}

// Whether the callback has seen n states in all within the fixture's wait.
bool states_reach(int n) {
    std::unique_lock<std::mutex> hold(seen().lock);
    return seen().changed.wait_for(hold, SeveralArms::kWait, [n] { return seen().states >= n; });
}

template <class Pred>
bool eventually(Pred pred) {
    return sim::eventually(pred, SeveralArms::kWait);
}

// An arm pushing to port every cycle × 5 ms.
sim::StartupProfile pushing(uint16_t port, int cycle) {
    sim::StartupProfile p;
    p.push_enable = true;
    p.push_port = port;
    p.push_cycle = cycle;
    return p;
}

// Push settings that change only "enable".
Realtime_Push_Config enable_only(bool enable) { return {0, enable, 0, -1, "", -1, -1, -1, -1, -1, -1}; }

// Arm a's push settings as its controller holds them, with enable.
Realtime_Push_Config switched(SimulatedArm& a, bool enable) {
    Realtime_Push_Config c{};
    EXPECT_EQ(Get_Realtime_Push(a.sock, &c), NQ_OK);
    c.enable = enable;
    return c;
}

// The nth set_realtime_push arm a's controller received, printed without spaces.
std::string push_request(SimulatedArm& a, std::size_t nth) {
    const auto r = a.sim->wait_request("set_realtime_push", SeveralArms::kWait, nth);
    if (!r || !r->json) return "none";
    char* text = cJSON_PrintUnformatted(r->json.get());
    std::string out(text);
    cJSON_free(text);
    return out;
}

// Time the getter takes to tell what scheduling adds to a wait.
constexpr auto kLate = 300ms;

// A and B push to the one port, cycle 2 and b_cycle (both at 127.0.0.1, so
// every state is judged by the longer), with or without a stranger sending
// every 5 ms; both are switched off. The getter turns to 25 at the latest the
// window plus its own wait after the last state the callback saw.
void stopped_push_turns_to_25(SeveralArms& f, int b_cycle, bool stranger) {
    const uint16_t port = sim::free_udp_port();
    SimulatedArm& a = f.started_arm(pushing(port, 2));
    SimulatedArm& b = f.started_arm(pushing(port, b_cycle));
    ASSERT_EQ(push_port(), port);
    Realtime_Arm_Joint_State(on_state);
    const int b_before = b.arm->datagrams_sent();
    ASSERT_TRUE(states_reach(states_seen() + 5));
    ASSERT_TRUE(eventually([&] { return b.arm->datagrams_sent() > b_before; }));
    std::unique_ptr<sim::UdpStranger> other;
    if (stranger) {
        other = std::make_unique<sim::UdpStranger>(port, sim::state_datagram());
        ASSERT_TRUE(other->ready());
        ASSERT_TRUE(eventually([&] { return other->sent() > 0; }));
    }
    ASSERT_EQ(Set_Realtime_Push(a.sock, switched(a, false)), NQ_OK);
    ASSERT_EQ(Set_Realtime_Push(b.sock, switched(b, false)), NQ_OK);
    const int strangers_then = other ? other->sent() : 0;

    const auto window = std::chrono::milliseconds(100 * b_cycle + 199);
    const auto limit = window + std::chrono::milliseconds(load_shared(m_nOutTime_max)) + kLate;
    const auto give_up = Clock::now() + limit + 3s;
    RobotStatus state{};
    int status = NQ_OK;
    while ((status = Get_Realtime_Arm_Joint_State(&state)) == NQ_OK && Clock::now() < give_up)
        std::this_thread::sleep_for(2ms);
    const auto turned = Clock::now();
    ASSERT_EQ(status, NQ_ERR_REALTIME) << "still current " << (stranger ? "beside a stranger" : "");
    EXPECT_LE(turned - last_state(), limit);
    if (other) {
        EXPECT_GT(other->sent() - strangers_then, 100) << "the stranger sent through the wait";
    }
}

// An arm's state callback, the datagrams of the arm that sent them and the
// push socket, while another arm starts (closing: closes, started before the
// callback was registered).
void push_goes_on_through_another_arms(SeveralArms& f, bool closing) {
    const uint16_t port = sim::free_udp_port();
    f.started_arm(pushing(port, 2));
    SimulatedArm* b = closing ? &f.started_arm() : nullptr;
    Realtime_Arm_Joint_State(on_state);
    ASSERT_TRUE(states_reach(1));
    if (closing) {
        Arm_Socket_Close(b->sock);
        b->sock = -1;
    } else {
        f.started_arm();
    }
    EXPECT_EQ(push_port(), port);
    const int after = states_seen();
    EXPECT_TRUE(states_reach(after + 5)) << "A's callback ran " << states_seen() - after << " times after";
    RobotStatus state{};
    EXPECT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_OK);
}

}  // namespace

void stopped_push_is_not_kept_current_by_a_stranger(SeveralArms& f) { stopped_push_turns_to_25(f, 4, true); }

void stopped_push_turns_stale_within_its_window(SeveralArms& f) { stopped_push_turns_to_25(f, 2, false); }

void callback_runs_on_after_another_arm_starts(SeveralArms& f) { push_goes_on_through_another_arms(f, false); }

void push_arrives_after_another_arm_closes(SeveralArms& f) { push_goes_on_through_another_arms(f, true); }

// A has a force sensor and pushes; settings that change only "enable" switch
// its push off and on again on the controller's own port, B's untouched.
void push_switched_by_enable_alone(SeveralArms& f) {
    const uint16_t port = sim::free_udp_port();
    sim::StartupProfile with_force = pushing(port, 2);
    with_force.product_version = "NQ41-PG";
    SimulatedArm& a = f.started_arm(with_force);
    SimulatedArm& b = f.started_arm();
    Realtime_Arm_Joint_State(on_state);
    ASSERT_TRUE(states_reach(1));

    ASSERT_EQ(Set_Realtime_Push(a.sock, enable_only(false)), NQ_OK);
    EXPECT_EQ(push_request(a, 0), "{\"command\":\"set_realtime_push\",\"enable\":false,\"custom\":{}}");
    Realtime_Push_Config off{};
    ASSERT_EQ(Get_Realtime_Push(a.sock, &off), NQ_OK);
    EXPECT_FALSE(off.enable);
    EXPECT_EQ(off.port, port);
    const int stopped = a.arm->datagrams_sent();

    Realtime_Push_Config back = enable_only(true);
    back.port = -1;  // also not given
    ASSERT_EQ(Set_Realtime_Push(a.sock, back), NQ_OK);
    EXPECT_EQ(push_request(a, 1), "{\"command\":\"set_realtime_push\",\"enable\":true,\"custom\":{}}");
    ASSERT_TRUE(eventually([&] { return a.arm->datagrams_sent() > stopped; }));
    const int before = states_seen();
    EXPECT_TRUE(states_reach(before + 3)) << "the push came back elsewhere";

    Realtime_Push_Config beyond = enable_only(false);
    beyond.port = 65536;
    EXPECT_EQ(Set_Realtime_Push(a.sock, beyond), NQ_ERR_ARGUMENT);
    EXPECT_EQ(a.sim->requests("set_realtime_push").size(), 2u);
    EXPECT_TRUE(b.sim->requests("set_realtime_push").empty());
}

}  // namespace nq::test
