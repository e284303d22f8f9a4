// The push sockets serve every arm: each arm's push port is received, with
// its origin; another arm's start or close leaves an arm's callback running
// and its push arriving; a state stops being current by its own window,
// whoever else sends and whatever the callback does; and push settings may
// change only "enable".
#include <cjson/cJSON.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Never destroyed: the UDP thread may call back while the process exits.
Seen& seen() {
    static Seen& s = *new Seen;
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

// What scheduling on a busy machine may add to the getter's wait and this thread's looks. Each
// row's fault keeps a state current far longer: for ever, or 5 s and more.
constexpr auto kLate = 1500ms;

// How long after its last state the getter may still answer 0 or wait: the
// window of a cycle, the getter's own wait, and scheduling.
std::chrono::milliseconds stale_limit(int cycle) {
    return std::chrono::milliseconds(100 * cycle + 199 + load_shared(m_nOutTime_max)) + kLate;
}

// Asks the getter until it answers 25, or give_up passes; when it stopped.
Clock::time_point when_stale(Clock::time_point give_up) {
    RobotStatus state{};
    int status = NQ_OK;
    while ((status = Get_Realtime_Arm_Joint_State(&state)) == NQ_OK && Clock::now() < give_up)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(status, NQ_ERR_REALTIME) << "still current";
    return Clock::now();
}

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

    const auto limit = stale_limit(b_cycle);
    EXPECT_LE(when_stale(Clock::now() + limit + 3s) - last_state(), limit);
    if (other) {
        // Every 5 ms, however much of that a busy machine lets it.
        EXPECT_GT(other->sent() - strangers_then, 20) << "the stranger sent through the wait";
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

// A callback that takes its time, as one that draws or logs.
void on_state_slowly(RobotStatus s) {
    std::this_thread::sleep_for(50ms);
    on_state(s);
}

// A state and where it came from, as the origin callback saw them.
struct Origin {
    RobotStatusOrigin origin;
    float joint1;
};

struct Origins {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Origin> seen;
};

Origins& origins() {
    static Origins& o = *new Origins;
    return o;
}

void on_origin(RobotStatus s, RobotStatusOrigin o) {
    std::lock_guard<std::mutex> hold(origins().lock);
    origins().seen.push_back({o, s.joint_position[0]});
    origins().changed.notify_all();
}

// How many states came from socket's connection.
int from_connection(const std::vector<Origin>& seen, int socket) {
    return static_cast<int>(
        std::count_if(seen.begin(), seen.end(), [socket](const Origin& o) { return o.origin.socket == socket; }));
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

// A pushes every 500 ms; set to every 5 ms and switched off, its state turns
// stale by the window of the cycle it has now, not the one its start read.
void push_cycle_set_after_the_start(SeveralArms& f) {
    SimulatedArm& a = f.started_arm(pushing(sim::free_udp_port(), 100));
    Realtime_Push_Config faster = enable_only(true);
    faster.cycle = 1;
    ASSERT_EQ(Set_Realtime_Push(a.sock, faster), NQ_OK);
    Realtime_Arm_Joint_State(on_state);
    ASSERT_TRUE(states_reach(5));
    ASSERT_EQ(Set_Realtime_Push(a.sock, enable_only(false)), NQ_OK);
    const auto off = Clock::now();
    const auto limit = stale_limit(1);
    EXPECT_LE(when_stale(off + limit + 3s) - off, limit);
}

// A pushes every 5 ms to a callback that takes 50 ms, so datagrams wait for
// the UDP thread; A is switched off once a hundred wait. Its state turns stale by
// its window from when they reached the computer, not from when they were read.
void slow_callback_leaves_no_waiting_state_current(SeveralArms& f) {
    constexpr int kWaiting = 100;  // 5 s of callbacks
    SimulatedArm& a = f.started_arm(pushing(sim::free_udp_port(), 1));
    const int sent_before = a.arm->datagrams_sent();
    Realtime_Arm_Joint_State(on_state_slowly);
    ASSERT_TRUE(eventually([&] { return a.arm->datagrams_sent() - sent_before - states_seen() >= kWaiting; }));
    ASSERT_EQ(Set_Realtime_Push(a.sock, enable_only(false)), NQ_OK);
    const auto off = Clock::now();
    const auto limit = stale_limit(1);
    EXPECT_LE(when_stale(off + limit + 5s) - off, limit);
}

// A pushes every 10 ms, and cut-off text comes from A's controller's address
// every 5 ms: once A is switched off its state turns stale by its window.
void cut_off_text_from_the_controller_marks_nothing(SeveralArms& f) {
    const uint16_t port = sim::free_udp_port();
    SimulatedArm& a = f.started_arm(pushing(port, 2));
    Realtime_Arm_Joint_State(on_state);
    ASSERT_TRUE(states_reach(1));
    const std::string whole = sim::state_datagram();
    const sim::UdpStranger cut(port, whole.substr(0, whole.size() / 2), "127.0.0.1");
    ASSERT_TRUE(cut.ready());
    ASSERT_TRUE(eventually([&] { return cut.sent() > 0; }));
    ASSERT_EQ(Set_Realtime_Push(a.sock, enable_only(false)), NQ_OK);
    const auto off = Clock::now();
    const int cut_then = cut.sent();
    const auto limit = stale_limit(2);
    EXPECT_LE(when_stale(off + limit + 3s) - off, limit);
    EXPECT_GT(cut.sent() - cut_then, 20) << "the cut-off text came through the wait";
}

// A pushes to port P and B to port Q: each arm's states arrive, each with the
// port it came to, its sender and its own connection.
void second_push_port_is_received(SeveralArms& f) {
    const uint16_t p = sim::free_udp_port();
    uint16_t q = sim::free_udp_port();
    while (q == p) q = sim::free_udp_port();
    sim::SimArmConfig at10;
    at10.joint = sim::Joints{10};
    sim::SimArmConfig at20;
    at20.joint = sim::Joints{20};
    SimulatedArm& a = f.started_arm(pushing(p, 1), at10);
    SimulatedArm& b = f.started_arm(pushing(q, 1), at20);
    Realtime_Arm_Joint_State_Origin(on_origin);
    std::unique_lock<std::mutex> hold(origins().lock);
    const bool both = origins().changed.wait_for(hold, SeveralArms::kWait, [&] {
        return from_connection(origins().seen, a.sock) >= 3 && from_connection(origins().seen, b.sock) >= 3;
    });
    EXPECT_TRUE(both) << "states from A: " << from_connection(origins().seen, a.sock)
                      << ", from B: " << from_connection(origins().seen, b.sock);
    for (const Origin& o : origins().seen) {
        const bool from_a = o.joint1 == 10.0f;
        EXPECT_TRUE(from_a || o.joint1 == 20.0f) << o.joint1;
        EXPECT_EQ(o.origin.socket, from_a ? a.sock : b.sock) << o.joint1;
        EXPECT_EQ(o.origin.port, from_a ? p : q) << o.joint1;
        EXPECT_STREQ(o.origin.sender, "127.0.0.1");
    }
}

}  // namespace nq::test
