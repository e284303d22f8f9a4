// The simulated arm tells one truth: through the library, its Cartesian moves
// move its joints, the tool keeps to its line or arc in every state it pushes,
// each pushed pose is the library's forward kinematics of the pushed joints
// (with the connection's tool frame), and a move out of reach is refused
// before anything moves.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nq_commands.h"
#include "nq_kinematics.h"
#include "nq_kinematics_of.h"
#include "nq_link.h"
#include "nq_motion.h"
#include "nq_status.h"
#include "sim_arm_profile.h"
#include "sim_json_reply.h"
#include "sim_kinematics.h"
#include "sim_test_client.h"

namespace nq::sim {
namespace {

using namespace std::chrono_literals;
using Vec = std::array<double, 3>;

constexpr double kOnPath = 0.001;    // m: the tool's largest distance from its line or arc
constexpr double kSamePlace = 1e-4;  // m
constexpr double kSameTurn = 1e-3;   // rad

struct Pushed {
    Joints joints{};
    Pose6 pose{};
};

// The arm's pushed states, received on a port of the test's own (the
// library's connection keeps its push off).
class PushRecorder {
public:
    PushRecorder() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any);
        socklen_t len = sizeof any;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&any), &len);
        port_ = ntohs(any.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~PushRecorder() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    uint16_t port() const { return port_; }
    std::vector<Pushed> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(states_, {});
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return states_.size();
    }

private:
    void run() {
        char buf[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            const ssize_t n = recv(fd_, buf, sizeof buf - 1, 0);
            if (n <= 0) continue;
            buf[n] = '\0';
            Json root(cJSON_Parse(buf), cJSON_Delete);
            const cJSON* joints =
                cJSON_GetObjectItem(cJSON_GetObjectItem(root.get(), "joint_status"), "joint_position");
            const cJSON* waypoint = cJSON_GetObjectItem(root.get(), "waypoint");
            Pushed s;
            for (int i = 0; i < cJSON_GetArraySize(joints) && i < 7; ++i)
                s.joints[static_cast<std::size_t>(i)] = cJSON_GetArrayItem(joints, i)->valuedouble / 1000.0;
            for (int i = 0; i < 3; ++i) {
                s.pose[static_cast<std::size_t>(i)] =
                    cJSON_GetArrayItem(cJSON_GetObjectItem(waypoint, "position"), i)->valuedouble / 1e6;
                s.pose[static_cast<std::size_t>(i + 3)] =
                    cJSON_GetArrayItem(cJSON_GetObjectItem(waypoint, "euler"), i)->valuedouble / 1e3;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            states_.push_back(s);
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Pushed> states_;
};

Vec position(const Pose6& p) { return {p[0], p[1], p[2]}; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The angle of the rotation between two orientations.
double turn_between(const Pose6& a, const Pose6& b) {
    const Transform d = inverse(transform_of(a)) * transform_of(b);
    return std::acos(std::clamp((d.r[0][0] + d.r[1][1] + d.r[2][2] - 1) / 2, -1.0, 1.0));
}

double off_segment(const Vec& p, const Vec& a, const Vec& b) {
    const Vec ab = sub(b, a);
    const double t = std::clamp(dot(sub(p, a), ab) / dot(ab, ab), 0.0, 1.0);
    return norm(sub(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
}

// Distance from the circle through a, b and c (the arc's own stretch is not
// told apart: the rows' arcs are short of half a turn, and a cut across would
// leave the circle).
double off_circle(const Vec& p, const Vec& a, const Vec& b, const Vec& c) {
    const Vec u = sub(b, a), v = sub(c, a), n = cross(u, v);
    const Vec w = cross(sub({u[0] * dot(v, v), u[1] * dot(v, v), u[2] * dot(v, v)},
                            {v[0] * dot(u, u), v[1] * dot(u, u), v[2] * dot(u, u)}),
                        n);
    const double k = 1 / (2 * dot(n, n));
    const Vec centre{a[0] - w[0] * k, a[1] - w[1] * k, a[2] - w[2] * k};
    const Vec unit_n{n[0] / norm(n), n[1] / norm(n), n[2] / norm(n)};
    const Vec r = sub(p, centre);
    const double out_of_plane = dot(r, unit_n);
    const Vec in_plane = sub(r, {unit_n[0] * out_of_plane, unit_n[1] * out_of_plane, unit_n[2] * out_of_plane});
    return std::hypot(out_of_plane, norm(in_plane) - norm(sub(a, centre)));
}

Pose pose_of(const Pose6& p) {
    Pose out{};
    for (int i = 0; i < 3; ++i) out.position[i] = static_cast<float>(p[static_cast<std::size_t>(i)]);
    out.euler = {static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])};
    out.quaternion = Algo_Euler2Quaternion(out.euler);
    return out;
}

Pose6 pose6_of(const Pose& p) {
    return {p.position[0], p.position[1], p.position[2], p.euler.rx, p.euler.ry, p.euler.rz};
}

struct ArmCase {
    const char* name;
    const char* product;
    int joints;
    double tool_z;  // a tool frame this far along the flange's z, 0: none
};

void PrintTo(const ArmCase& c, std::ostream* out) { *out << c.name; }

class SimKinematicsMoves : public ::testing::TestWithParam<ArmCase> {
protected:
    void SetUp() override {
        NQ_API_Init(0, nullptr);
        StartupProfile profile;
        profile.product_version = GetParam().product;
        profile.joints = GetParam().joints;
        arm_ = install_default_arm(sim_, profile);
        sock_ = Arm_Socket_Start("127.0.0.1", sim_.port(), 5000);
        ASSERT_GT(sock_, 0);
        if (GetParam().tool_z != 0) {
            Pose tool{};
            tool.position[2] = static_cast<float>(GetParam().tool_z);
            tool.quaternion = {1, 0, 0, 0};
            ASSERT_EQ(Manual_Set_Tool_Frame(sock_, "grip", tool, 0, 0, 0, 0, true), NQ_OK);
            ASSERT_EQ(Change_Tool_Frame(sock_, "grip", true), NQ_OK);
        }
        // The push, turned on over a connection of the test's own.
        const std::string push = "{\"command\":\"set_realtime_push\",\"cycle\":1,\"enable\":true,\"port\":" +
                                 std::to_string(recorder_.port()) + ",\"ip\":\"127.0.0.1\"}\r\n";
        ASSERT_TRUE(test::send_text(pusher_.fd(), push));
        ASSERT_TRUE(eventually([&] { return recorder_.count() > 0; }, 30s));
    }
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
    }

    // Where the arm stands, from the library: its joints and their forward kinematics.
    Pose6 here(Joints* joints = nullptr) {
        float q[7] = {};
        EXPECT_EQ(Get_Joint_Degree(sock_, q), NQ_OK);
        Pose p{};
        EXPECT_EQ(Algo_Forward_Kinematics_Of(sock_, q, &p), NQ_OK);
        if (joints)
            for (int i = 0; i < 7; ++i) (*joints)[static_cast<std::size_t>(i)] = q[i];
        return pose6_of(p);
    }

    // Every pushed state's pose is the library's forward kinematics of its joints, and lies on
    // the path (distance given by off); returns how many states the move pushed.
    template <class Off>
    std::size_t check_states(const std::vector<Pushed>& states, Off off) {
        std::size_t moving = 0;
        for (const Pushed& s : states) {
            float q[7];
            for (int i = 0; i < 7; ++i) q[i] = static_cast<float>(s.joints[static_cast<std::size_t>(i)]);
            Pose fk{};
            EXPECT_EQ(Algo_Forward_Kinematics_Of(sock_, q, &fk), NQ_OK);
            EXPECT_LE(norm(sub(position(s.pose), position(pose6_of(fk)))), kSamePlace);
            EXPECT_LE(turn_between(s.pose, pose6_of(fk)), kSameTurn);
            EXPECT_LE(off(position(s.pose)), kOnPath);
            ++moving;
        }
        return moving;
    }

    // The arm ended at an inverse-kinematics answer of goal: the tool there, and the
    // library's solver, seeded with the joints, answers those joints.
    void expect_at(const Pose6& goal) {
        Joints end{};
        const Pose6 at = here(&end);
        EXPECT_LE(norm(sub(position(at), position(goal))), kSamePlace);
        EXPECT_LE(turn_between(at, goal), kSameTurn);
        float seed[7], solved[7] = {};
        for (int i = 0; i < 7; ++i) seed[i] = static_cast<float>(end[static_cast<std::size_t>(i)]);
        const Pose target = pose_of(goal);
        ASSERT_EQ(Algo_Inverse_Kinematics_Of(sock_, seed, &target, solved, 1), NQ_OK);
        for (int i = 0; i < GetParam().joints; ++i) EXPECT_NEAR(solved[i], seed[i], 0.05) << "joint " << i + 1;
    }

    SimController sim_;
    std::unique_ptr<SimArm> arm_;
    int sock_ = -1;
    test::Client pusher_{sim_.port()};
    PushRecorder recorder_;
};

TEST_P(SimKinematicsMoves, LinearMoveMovesTheJointsAlongTheLine) {
    Joints before{};
    const Pose6 start = here(&before);
    Pose6 goal = start;
    goal[0] += 0.05;
    goal[1] -= 0.05;
    goal[2] += 0.05;
    goal[5] += 0.2;
    recorder_.take();
    ASSERT_EQ(Movel_Cmd(sock_, pose_of(goal), 30, 0, 0, true), NQ_OK);
    expect_at(goal);
    Joints after{};
    here(&after);
    EXPECT_NE(after, before);
    const auto states = recorder_.take();
    EXPECT_GT(check_states(states, [&](const Vec& p) { return off_segment(p, position(start), position(goal)); }), 10u);
}

TEST_P(SimKinematicsMoves, CircularMoveMovesTheJointsAlongTheArc) {
    const Pose6 start = here();
    Pose6 via = start, goal = start;
    via[0] += 0.04;
    via[1] += 0.04;
    goal[1] += 0.08;
    recorder_.take();
    ASSERT_EQ(Movec_Cmd(sock_, pose_of(via), pose_of(goal), 30, 0, 0, 0, true), NQ_OK);
    expect_at(goal);
    const auto states = recorder_.take();
    EXPECT_GT(check_states(states,
                           [&](const Vec& p) { return off_circle(p, position(start), position(via), position(goal)); }),
              10u);
}

// A Cartesian step moves the tool along an axis of the work frame, or turns it
// about one where it stands.
TEST_P(SimKinematicsMoves, StepsMoveTheToolAlongAWorkAxis) {
    const Pose6 start = here();
    ASSERT_EQ(Pos_Step_Cmd(sock_, POS_TEACH_Y, 0.02f, 50, true), NQ_OK);
    Pose6 want = start;
    want[1] += 0.02;
    const Pose6 moved = here();
    EXPECT_LE(norm(sub(position(moved), position(want))), kSamePlace);
    EXPECT_LE(turn_between(moved, want), kSameTurn);
    ASSERT_EQ(Ort_Step_Cmd(sock_, ORT_TEACH_RZ, 0.1f, 50, true), NQ_OK);
    Transform turned = transform_of({0, 0, 0, 0, 0, 0.1}) * transform_of(moved);
    turned.t = {moved[0], moved[1], moved[2]};
    const Pose6 now = here();
    EXPECT_LE(norm(sub(position(now), position(moved))), kSamePlace);
    EXPECT_LE(turn_between(now, pose_of(turned)), kSameTurn);
}

// A jog moves the tool along its line until stopped, or until the arm can go no further that way.
TEST_P(SimKinematicsMoves, JogsMoveTheToolUntilStoppedOrAtTheEdge) {
    const Pose6 start = here();
    recorder_.take();
    ASSERT_EQ(Pos_Teach_Cmd(sock_, POS_TEACH_X, 0, 5, true), NQ_OK);
    ASSERT_TRUE(eventually([&] { return arm_->pose()[0] < start[0] - 0.01; }, 30s));
    ASSERT_EQ(Teach_Stop_Cmd(sock_, true), NQ_OK);
    EXPECT_EQ(arm_->trajectory(), "none");
    const Vec far{start[0] - 1, start[1], start[2]};
    check_states(recorder_.take(), [&](const Vec& p) { return off_segment(p, position(start), far); });
    const Pose6 stopped = here();
    EXPECT_LT(stopped[0], start[0] - 0.01);
    EXPECT_LE(turn_between(stopped, start), kSameTurn);

    ASSERT_EQ(Pos_Teach_Cmd(sock_, POS_TEACH_Z, 1, 100, true), NQ_OK);
    EXPECT_TRUE(eventually([&] { return arm_->pose()[2] > stopped[2] + 0.01; }, 30s));
    EXPECT_TRUE(eventually([&] { return arm_->trajectory() == "none"; }, 30s));
    const Pose6 edge = here();
    EXPECT_GT(edge[2], stopped[2] + 0.05);
    EXPECT_EQ(Pos_Teach_Cmd(sock_, POS_TEACH_Z, 1, 100, true), NQ_ERR_CONTROLLER_FALSE);
}

TEST_P(SimKinematicsMoves, AMoveOutOfReachIsRefusedWithNothingMoved) {
    Joints before{};
    const Pose6 start = here(&before);
    const struct {
        const char* name;
        Vec by;
    } rows[] = {{"two metres out", {2, 0, 0}}, {"past the wrist's limit on the way up", {0, 0, 0.25}}};
    for (const auto& row : rows) {
        Pose6 goal = start;
        for (std::size_t i = 0; i < 3; ++i) goal[i] += row.by[i];
        EXPECT_EQ(Movel_Cmd(sock_, pose_of(goal), 50, 0, 0, true), NQ_ERR_CONTROLLER_FALSE) << row.name;
        EXPECT_EQ(arm_->trajectory(), "none") << row.name;
        Joints after{};
        here(&after);
        EXPECT_EQ(after, before) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Arms, SimKinematicsMoves,
                         ::testing::Values(ArmCase{"six_joints", "NQ41-T", 6, 0},
                                           ArmCase{"seven_joints", "NQ51-T", 7, 0},
                                           ArmCase{"six_joints_with_a_tool", "NQ41-T", 6, 0.1},
                                           ArmCase{"seven_joints_with_a_tool", "NQ51-T", 7, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nq::sim
