// Each connection keeps its own arm's facts: another arm's failed start,
// query, frame change or start leaves the pose a derived move sends, the
// pushed state and the push settings of a connection as they were.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "eventually.h"
#include "nq_kinematics.h"
#include "nq_motion.h"
#include "nq_realtime.h"
#include "push_socket.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"
#include "several_arms_moves.h"

namespace nq::test {
namespace {

// Arm A: a 0.10 m tool on an upright base; pushing to port when it is not 0.
sim::StartupProfile arm_a(uint16_t port = 0, int cycle = 2) {
    sim::StartupProfile p;
    p.tool_name = "Short";
    p.tool_pose = {0, 0, 100000, 0, 0, 0};
    p.push_enable = port != 0;
    p.push_port = port;
    p.push_cycle = cycle;
    return p;
}

// Arm B: a 0.25 m tool on a base turned 90 degrees about y.
sim::StartupProfile arm_b() {
    sim::StartupProfile p;
    p.tool_name = "Long";
    p.tool_pose = {0, 0, 250000, 0, 0, 0};
    p.install = {0, 90, 0};
    return p;
}

// The derived move on a sends target; nth: the how-manieth movel of a.
void expect_move(SimulatedArm& a, const std::string& target, std::size_t nth = 0) {
    ASSERT_EQ(MoveCartesianTool_Cmd(a.sock, nullptr, 0, 0, kShift, 0, 10, 0, 0, false), NQ_OK);
    EXPECT_EQ(sent_pose(a, nth), target);
}

// After another arm's failed start: the push socket still stands on a's port
// and a's push still arrives, the process-wide kinematics still hold a model,
// and a's move goes where a's facts say.
void expect_arm_as_it_was(SimulatedArm& a, const std::string& target) {
    EXPECT_EQ(push_port(), a.profile.push_port);
    const int sent = a.arm->datagrams_sent();
    ASSERT_TRUE(sim::eventually([&] { return a.arm->datagrams_sent() > sent; }, SeveralArms::kWait));
    RobotStatus state{};
    EXPECT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_OK);
    const Pose fk = Algo_Forward_Kinematics(kJoints);
    EXPECT_TRUE(std::isfinite(fk.position[0]) && std::isfinite(fk.euler.rx));
    expect_move(a, target);
}

}  // namespace

void failed_start_unknown_model_leaves_the_other_arm(SeveralArms& f) {
    SimulatedArm& a = f.started_arm(arm_a(sim::free_udp_port()), standing());
    const std::string target = target_now();
    sim::StartupProfile b;
    b.product_version = "57-4H";  // no kinematic model
    b.joints = 7;
    EXPECT_EQ(f.start(f.add_arm(b)), NQ_ERR_UNSUPPORTED);
    expect_arm_as_it_was(a, target);
}

void failed_start_unanswered_query_leaves_the_other_arm(SeveralArms& f) {
    SimulatedArm& a = f.started_arm(arm_a(sim::free_udp_port()), standing());
    const std::string target = target_now();
    SimulatedArm& b = f.add_arm(arm_b(), standing());
    b.sim->on("get_joint_max_speed", [](const sim::Request&) {  // after B's frames and install angles
        store_shared(m_nOutTime, 300);                          // this one unanswered ends the start soon
        return sim::no_answer();
    });
    EXPECT_EQ(f.start(b), NQ_ERR_TIMEOUT);
    store_shared(m_nOutTime, static_cast<int>(SeveralArms::kWait.count()));
    expect_arm_as_it_was(a, target);
}

// A started last; a query on B and then moves on both: each its own facts.
void query_on_one_arm_leaves_the_others_moves(SeveralArms& f) {
    SimulatedArm& b = f.started_arm(arm_b(), standing());
    const std::string b_target = target_now();
    SimulatedArm& a = f.started_arm(arm_a(), standing());
    const std::string a_target = target_now();
    ASSERT_NE(a_target, b_target);
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(Get_Install_Pose(b.sock, &x, &y, &z), NQ_OK);
    EXPECT_FLOAT_EQ(y, 90.0f);
    expect_move(a, a_target);
    expect_move(b, b_target);
}

// B switches its tool, started last and then with A started again after
// it: either way A's move keeps A's tool (its own facts; then the process-wide
// kinematics, which B's switch must leave alone).
void frame_change_on_one_arm_leaves_the_others_moves(SeveralArms& f) {
    SimulatedArm& a = f.started_arm(arm_a(), standing());
    const std::string a_target = target_now();
    SimulatedArm& b = f.started_arm(arm_b(), standing());
    ASSERT_EQ(Change_Tool_Frame(b.sock, "Long", true), NQ_OK);
    expect_move(a, a_target);
    Arm_Socket_Close(a.sock);
    ASSERT_GE(f.start(a), 32);
    ASSERT_EQ(Change_Tool_Frame(b.sock, "Long", true), NQ_OK);
    expect_move(a, a_target, 1);
}

// A pushes every 500 ms: each state is current for 10,199 ms. B starts with a
// 5 ms cycle and pushes nothing. The getter, asked not to wait, tells whether
// the state is current at that moment.
void start_of_a_fast_arm_leaves_a_slow_push_fresh(SeveralArms& f) {
    SimulatedArm& a = f.started_arm(arm_a(sim::free_udp_port(), 100), standing());
    RobotStatus state{};
    ASSERT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_OK);
    // A's last state before B's start, with none after it: B's start leaves it current.
    Realtime_Push_Config push{};
    ASSERT_EQ(Get_Realtime_Push(a.sock, &push), NQ_OK);
    push.enable = false;
    ASSERT_EQ(Set_Realtime_Push(a.sock, push), NQ_OK);
    sim::StartupProfile b = arm_b();
    b.push_cycle = 1;
    f.started_arm(b, standing());
    store_shared(m_nOutTime_max, 0);
    EXPECT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_OK) << "B's start ended A's current state";
    // A's states after B's start keep A's window, over three of A's cycles.
    push.enable = true;
    ASSERT_EQ(Set_Realtime_Push(a.sock, push), NQ_OK);
    const int sent = a.arm->datagrams_sent();
    ASSERT_TRUE(sim::eventually([&] { return a.arm->datagrams_sent() > sent; }, SeveralArms::kWait));
    int stale = 0;
    for (const auto until = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < until;) {
        stale += Get_Realtime_Arm_Joint_State(&state) == NQ_OK ? 0 : 1;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(stale, 0) << "judged by B's cycle";
}

// A has a force sensor, B none, B started last.
void push_settings_follow_the_connections_sensor(SeveralArms& f) {
    sim::StartupProfile with_force = arm_a();
    with_force.product_version = "NQ41-PG";
    SimulatedArm& a = f.started_arm(with_force, standing());
    SimulatedArm& b = f.started_arm(arm_b(), standing());
    Realtime_Push_Config cfg{1, false, 8090, 1, "", -1, -1, -1, -1, -1, -1};
    for (SimulatedArm* arm : {&a, &b}) {
        ASSERT_EQ(Set_Realtime_Push(arm->sock, cfg), NQ_OK);
        const auto r = arm->sim->wait_request("set_realtime_push", SeveralArms::kWait);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->member("force_coordinate") != nullptr, arm == &a);
    }
}

}  // namespace nq::test
