// Arms started, closed and commanded from several threads at once. The
// process-wide frame values (the kinematics' frames, their exported caches and
// matrices) always hold one connection's frames, each arm's moves keep its own
// facts, and the store's owner is a connection, not the table entry it had.
// Run under ThreadSanitizer, these rows also show that no process-wide value
// is written by two threads without a common lock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "link/connection_table.h"
#include "nq_commands.h"
#include "nq_kinematics.h"
#include "nq_motion.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"
#include "several_arms_moves.h"

namespace nq::test {
namespace {

// Arm n (1, 2, 3, ...): a tool n × 0.1 m long and a work frame n m along x,
// so every process-wide frame value tells whose it is.
sim::StartupProfile numbered_arm(int n, int joints = 6) {
    sim::StartupProfile p;
    if (joints == 7) p.product_version = "NQ51-T";
    p.joints = joints;
    p.tool_name = "Tool" + std::to_string(n);
    p.tool_pose = {0, 0, n * 100000, 0, 0, 0};
    p.work_name = "Work" + std::to_string(n);
    p.work_pose = {n * 1000000, 0, 0, 0, 0, 0};
    return p;
}

// The arm number each process-wide frame value names, 0 when none.
int arm_of_tool(float z) { return static_cast<int>(std::lround(z * 10.0f)); }
int arm_of_work(float x) { return static_cast<int>(std::lround(x)); }

// All process-wide frame values name one arm: the kinematics' tool and work
// frames, their caches and the exported matrices. Returns that arm's number.
int expect_one_arm_in_the_process() {
    FRAME tool{};
    FRAME work{};
    Algo_Get_Curr_ToolFrame(&tool);
    Algo_Get_Curr_WorkFrame(&work);
    const int n = arm_of_tool(tool.pose.position[2]);
    EXPECT_EQ(arm_of_work(work.pose.position[0]), n) << "the kinematics' work frame is another arm's";
    EXPECT_EQ(arm_of_tool(g_tool_pose.position[2]), n) << "g_tool_pose is another arm's";
    EXPECT_EQ(arm_of_work(g_work_pose.position[0]), n) << "g_work_pose is another arm's";
    EXPECT_EQ(arm_of_tool(Tool_Matrix.data[2][3]), n) << "Tool_Matrix is another arm's";
    EXPECT_EQ(arm_of_work(Frame_Matrix.data[0][3]), n) << "Frame_Matrix is another arm's";
    return n;
}

// Runs each of fns on a thread of its own, all released at the same moment; the threads spin
// rather than sleep on a latch, so that none is still waking when another has begun.
template <class... F>
void at_once_spinning(F&&... fns) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    auto launch = [&](auto& fn) {
        threads.emplace_back([&] {
            ++ready;
            while (!go) std::this_thread::yield();
            fn();
        });
    };
    (launch(fns), ...);
    while (ready < static_cast<int>(sizeof...(fns))) std::this_thread::yield();
    go = true;
    for (auto& t : threads) t.join();
}

// How many of the ports some socket holds.
int held_ports(const uint16_t (&ports)[3]) {
    int held = 0;
    for (uint16_t port : ports) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(port);
        held += ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ? 1 : 0;
        ::close(fd);
    }
    return held;
}

}  // namespace

// Six-, seven- and six-joint arms start at the same moment, round after
// round, each with the push on to a port of its own: each port is received,
// and the closes at the same moment let go of every one.
void three_starts_at_once(SeveralArms& f) {
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        sim::StartupProfile profiles[] = {numbered_arm(1), numbered_arm(2, 7), numbered_arm(3)};
        uint16_t ports[3] = {};
        for (int i = 0; i < 3; ++i) {
            ports[i] = sim::free_udp_port();
            profiles[i].push_enable = true;
            profiles[i].push_port = ports[i];
        }
        SimulatedArm& a = f.add_arm(profiles[0]);
        SimulatedArm& b = f.add_arm(profiles[1]);
        SimulatedArm& c = f.add_arm(profiles[2]);
        // The push settings come to all three at once: their push sockets are
        // opened at the same moment.
        std::atomic<int> asked{0};
        for (SimulatedArm* arm : {&a, &b, &c}) {
            arm->sim->on("get_realtime_push", [&asked, arm](const sim::Request&) {
                ++asked;
                for (auto from = std::chrono::steady_clock::now();
                     asked < 3 && std::chrono::steady_clock::now() - from < 2s;)
                    std::this_thread::yield();
                return sim::answer(sim::realtime_push_reply(arm->profile));
            });
        }
        at_once_spinning([&] { f.start(a); }, [&] { f.start(b); }, [&] { f.start(c); });
        EXPECT_EQ(held_ports(ports), 3) << "round " << round;
        SimulatedArm* arms[] = {&a, &b, &c};
        const int joints[] = {6, 7, 6};
        for (int i = 0; i < 3; ++i) {
            ASSERT_GE(arms[i]->sock, 32) << "round " << round << ", arm " << i + 1;
            EXPECT_EQ(SockInfo[Get_Socket_Idx(arms[i]->sock)].joint_count, joints[i]);
        }
        const int owner = expect_one_arm_in_the_process();
        EXPECT_TRUE(owner >= 1 && owner <= 3) << "round " << round;
        at_once_spinning([&] { close_arm(a); }, [&] { close_arm(b); }, [&] { close_arm(c); });
        // A socket goes once the UDP thread's wait on it has ended (within 100 ms).
        EXPECT_TRUE(sim::eventually([&] { return held_ports(ports) == 0; }, SeveralArms::kWait)) << "round " << round;
    }
}

// While B and C start and close again and again, and their frames are asked
// for on the way, A's frames are asked for and A moves: every move of A
// keeps A's facts, and the process-wide frames stay one arm's.
void starts_closes_and_commands_at_once(SeveralArms& f) {
    SimulatedArm& a = f.started_arm(numbered_arm(1), standing());
    ASSERT_GE(a.sock, 32);
    const std::string a_target = target_now();
    std::atomic<bool> done{false};
    int moves = 0;
    std::thread on_a([&] {
        while (!done) {
            FRAME frame{};
            EXPECT_EQ(Get_Current_Tool_Frame(a.sock, &frame), NQ_OK);
            EXPECT_EQ(Get_Current_Work_Frame(a.sock, &frame), NQ_OK);
            EXPECT_EQ(MoveCartesianTool_Cmd(a.sock, nullptr, 0, 0, kShift, 0, 10, 0, 0, false), NQ_OK);
            ++moves;
        }
    });
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        SimulatedArm& b = f.add_arm(numbered_arm(2, 7), standing());
        SimulatedArm& c = f.add_arm(numbered_arm(3), standing());
        at_once_spinning([&] { f.start(b); }, [&] { f.start(c); });
        EXPECT_GE(b.sock, 32);
        EXPECT_GE(c.sock, 32);
        // Commands on B and C while they close: each ends, with 5 once its
        // connection is gone.
        const int b_sock = b.sock;
        const int c_sock = c.sock;
        at_once_spinning([&] { close_arm(b); }, [&] { close_arm(c); },
                         [&] {
                             FRAME frame{};
                             const int st = Get_Current_Tool_Frame(b_sock, &frame);
                             EXPECT_TRUE(st == NQ_OK || st == NQ_ERR_NO_CONNECTION) << st;
                         },
                         [&] {
                             float v[7] = {};
                             const int st = Get_Joint_Max_Pos(c_sock, v);
                             EXPECT_TRUE(st == NQ_OK || st == NQ_ERR_NO_CONNECTION) << st;
                         });
    }
    done = true;
    on_a.join();
    ASSERT_GT(moves, 0);
    for (int i = 0; i < moves; ++i) EXPECT_EQ(sent_pose(a, i), a_target) << "move " << i;
    expect_one_arm_in_the_process();
}

// A started last and closed; B starts in A's entry and fails once it has read
// its frames and install angles. The process-wide kinematics still hold the
// facts of the start that succeeded last, A's: B is not their owner for
// having A's entry.
void failed_start_in_the_owners_entry(SeveralArms& f) {
    SimulatedArm& a = f.started_arm(numbered_arm(1), standing());
    ASSERT_GE(a.sock, 32);
    const int a_idx = Get_Socket_Idx(a.sock);
    const std::string a_target = target_now();
    close_arm(a);
    sim::StartupProfile b_profile = numbered_arm(2);
    b_profile.install = {0, 90, 0};
    SimulatedArm& b = f.add_arm(b_profile, standing());
    std::atomic<int> b_idx{-1};
    b.sim->on("get_joint_max_speed", [&](const sim::Request&) {  // after B's frames and install angles
        for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i)
            if (entry_socket(i) > 0) b_idx = i;
        store_shared(m_nOutTime, 300);  // this one unanswered ends the start soon
        return sim::no_answer();
    });
    EXPECT_EQ(f.start(b), NQ_ERR_TIMEOUT);
    ASSERT_EQ(b_idx, a_idx) << "B's start did not take A's entry";
    EXPECT_EQ(target_now(), a_target);
    EXPECT_EQ(expect_one_arm_in_the_process(), 1);
}

}  // namespace nq::test
