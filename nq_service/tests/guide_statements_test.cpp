// GUIDE.md's statements about what a program meets, run against the simulated
// controller through the shipped library. Each row quotes the guide's words in
// SAYS(...); guide_test.sh fails when the guide no longer holds them, so a
// statement and its check change together. Every row runs in a process of its
// own: the library's state is process-wide.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "nq_commands.h"
#include "nq_gen2.h"
#include "nq_kinematics.h"
#include "nq_kinematics_of.h"
#include "nq_linalg.h"
#include "nq_link.h"
#include "nq_motion.h"
#include "nq_parsers_struct.h"
#include "nq_programs.h"
#include "nq_routing.h"
#include "nq_status.h"
#include "sim_arm_profile.h"
#include "sim_programs.h"
#include "stalled_socket.h"
#include "startup_profile.h"
#include "temp_folder.h"
#include "udp_stranger.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#define SAYS(words) words

// A wait for the simulator, and a call, that should end long before this have hung (a busy
// machine stretches one to seconds).
constexpr nq::sim::Millis kWait = 30000ms;
constexpr auto kHung = 60s;

// Changed the way GUIDE.md tells a program to (an atomic store, also in C++17).
void set_limit(int& limit, int ms) { __atomic_store_n(&limit, ms, __ATOMIC_SEQ_CST); }

// A connection to a simulated arm, started the way a program starts one.
struct Arm {
    explicit Arm(const nq::sim::StartupProfile& profile = {}, nq::sim::SimArmConfig config = {},
                 NQ_Callback callback = nullptr) {
        NQ_API_Init(0, callback);
        arm = nq::sim::install_default_arm(sim, profile, config);
        sock = Arm_Socket_Start("127.0.0.1", sim.port(), 5000);
    }
    ~Arm() {
        if (sock >= 32) Arm_Socket_Close(sock);
        arm.reset();
    }
    nq::sim::SimController sim;
    std::unique_ptr<nq::sim::SimArm> arm;
    int sock = -1;
};

nq::sim::StartupProfile product(const char* version, int joints) {
    nq::sim::StartupProfile p;
    p.product_version = version;
    p.joints = joints;
    return p;
}

int joint_count(int sock) { return SockInfo[Get_Socket_Idx(sock)].joint_count; }

// A controller that does not answer the query: its wait then ends soon, while the queries
// before it were waited for as long as a busy machine makes them.
nq::sim::Handler unanswered() {
    return [](const nq::sim::Request&) {
        set_limit(m_nOutTime, 300);
        return nq::sim::no_answer();
    };
}

// --- Connection probe and a lost controller --------------------------------

void probe_results() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    EXPECT_EQ(Arm_Socket_State(a.sock), NQ_OK);
    // Numbers that are not started connections: nothing is sent on them.
    const int stranger = nq::sim::connect_to(a.sim.port());
    ASSERT_GT(stranger, 0);
    const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
    const int file = ::open("/dev/null", O_WRONLY);
    for (const int sock : {stranger, unconnected, file, 0}) EXPECT_EQ(Arm_Socket_State(sock), NQ_ERR_NO_CONNECTION);
    ::close(unconnected);
    ::close(file);
    const int closed = a.sock;
    Arm_Socket_Close(a.sock);
    a.sock = -1;
    EXPECT_EQ(Arm_Socket_State(closed), NQ_ERR_NO_CONNECTION);
    // The start-up and the first probe asked; no probe went to the stranger.
    EXPECT_FALSE(a.sim.wait_request("get_joint_max_speed", 200ms, 2).has_value()) << "a probe left on a stranger";
    ::close(stranger);
}

void lost_controller() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    set_limit(m_nOutTime, 500);
    a.sim.send(0, nq::sim::close_connection());
    ASSERT_TRUE(a.sim.wait_closed(0, kWait));
    float joint[7] = {};
    EXPECT_EQ(Get_Joint_Degree(a.sock, joint), NQ_ERR_TIMEOUT);
    const int probe = Arm_Socket_State(a.sock);
    EXPECT_TRUE(probe == NQ_ERR_NO_CONNECTION || probe == NQ_ERR_SEND) << probe;
    EXPECT_NE(Arm_Socket_State(a.sock), NQ_OK);
    // The entry stays until the program closes it; then a new start reconnects.
    EXPECT_GE(Get_Socket_Idx(a.sock), 0);
    Arm_Socket_Close(a.sock);
    a.sock = Arm_Socket_Start("127.0.0.1", a.sim.port(), 5000);
    ASSERT_GE(a.sock, 32);
    EXPECT_EQ(Get_Joint_Degree(a.sock, joint), NQ_OK);
}

// --- Arm model and joints ---------------------------------------------------

void unknown_model_keeps_the_previous_one() {
    NQ_API_Init(0, nullptr);
    Pose nq41[2];
    const float bent[7] = {10, 20, 30, 40, 50, 60, 0};
    for (int i = 0; i < 2; ++i) {
        // A fresh process holds the NQ41 with -T; later, the model of the start before.
        Arm a(product(i == 0 ? "Z9" : "NQ41-T", 6));
        ASSERT_GE(a.sock, 32);
        EXPECT_EQ(joint_count(a.sock), 6);
        nq41[i] = Algo_Forward_Kinematics(bent);
    }
    EXPECT_EQ(std::memcmp(&nq41[0], &nq41[1], sizeof(Pose)), 0);
    Arm seven(product("NQ51-T", 7));
    ASSERT_GE(seven.sock, 32);
    Arm unknown(product("Z9", 7));
    ASSERT_GE(unknown.sock, 32);
    EXPECT_EQ(joint_count(unknown.sock), 7);
}

void unsupported_model() {
    NQ_API_Init(0, nullptr);
    for (const char* version : {"27-PG", "57-4H"}) {
        Arm a(product(version, std::strstr(version, "57") ? 7 : 6));
        EXPECT_EQ(a.sock, NQ_ERR_UNSUPPORTED) << version;
    }
    // A sensor the product version does not name is the previous start's.
    Arm pg(product("NQ41-PG", 6));
    ASSERT_GE(pg.sock, 32);
    Arm a(product("57", 7));
    EXPECT_EQ(a.sock, NQ_ERR_UNSUPPORTED);
}

void joint_count_of_the_connection() {
    NQ_API_Init(0, nullptr);
    const struct {
        const char* version;
        int joints;
    } rows[] = {{"NQ41-T", 6}, {"NQ51-T", 7}, {"57-T", 7}, {"ZEV28-T", 6}};
    for (const auto& r : rows) {
        Arm a(product(r.version, r.joints), [&] {
            nq::sim::SimArmConfig c;
            c.joints = r.joints;
            return c;
        }());
        ASSERT_GE(a.sock, 32) << r.version;
        EXPECT_EQ(joint_count(a.sock), r.joints) << r.version;
        // The per-joint arrays are filled that far.
        float joint[7];
        std::fill(joint, joint + 7, -999.0f);
        ASSERT_EQ(Get_Joint_Degree(a.sock, joint), NQ_OK) << r.version;
        EXPECT_EQ(joint[6] == -999.0f, r.joints == 6) << r.version;
    }
}

void joints_count_from_one() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    EXPECT_EQ(Set_Joint_EN_State(a.sock, 1, true, true), NQ_OK);
    EXPECT_EQ(Set_Joint_EN_State(a.sock, 6, true, true), NQ_OK);
    EXPECT_EQ(Set_Joint_EN_State(a.sock, 0, true, true), NQ_ERR_CONTROLLER_FALSE);
    EXPECT_EQ(Set_Joint_EN_State(a.sock, 7, true, true), NQ_ERR_CONTROLLER_FALSE);
    // The number goes out as given.
    ASSERT_EQ(Set_Joint_Speed(a.sock, 3, 60.0f, true), NQ_OK);
    const auto sent = a.sim.wait_request("set_joint_max_speed", kWait);
    ASSERT_TRUE(sent);
    EXPECT_EQ(cJSON_GetArrayItem(sent->member("joint_max_speed"), 0)->valueint, 3);
}

void arm_state_fills_no_quaternion() {
    nq::sim::SimArmConfig config;
    config.joint = nq::sim::Joints{1, 2, 3, 4, 5, 6, 0};
    Arm a({}, config);
    ASSERT_GE(a.sock, 32);
    float joint[7] = {};
    Pose pose{};
    pose.quaternion = {9, 9, 9, 9};
    uint16_t err[NQ_ERROR_CODE_CAPACITY];
    std::fill(err, err + NQ_ERROR_CODE_CAPACITY, 77);
    uint8_t count = 0;
    ASSERT_EQ(Get_Current_Arm_State(a.sock, joint, &pose, err, &count), NQ_OK);
    EXPECT_FLOAT_EQ(joint[5], 6.0f);
    Pose fk{};
    ASSERT_EQ(Algo_Forward_Kinematics_Of(a.sock, joint, &fk), NQ_OK);
    EXPECT_NEAR(pose.position[2], fk.position[2], 1e-4f);
    EXPECT_EQ(pose.quaternion.w, 9.0f);
    EXPECT_EQ(pose.quaternion.z, 9.0f);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(err[0], 0);
}

// --- Moves and waits ----------------------------------------------------------

void move_acceptance_is_a_fixed_100ms() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    set_limit(m_nOutTime, 600000);
    // The controller took the move and has not accepted it yet.
    a.sim.on("movej", nq::sim::no_answer());
    const float target[7] = {5, 0, 0, 0, 0, 0, 0};
    for (bool block : {false, true}) {
        auto move = std::async(std::launch::async, [&] { return Movej_Cmd(a.sock, target, 50, 0, 0, block); });
        ASSERT_EQ(move.wait_for(kHung), std::future_status::ready) << block;
        EXPECT_EQ(move.get(), NQ_ERR_TIMEOUT) << block;
    }
    EXPECT_EQ(a.sim.requests("movej").size(), 2u);
}

void move_ends_on_the_earlier_moves_notice() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    // 20 degrees at 2 % of 180 deg/s take 5.6 s, so the second move is sent while
    // the first runs, however busy the machine; its 10 degrees at 1 % take 5.5 s more.
    const float first[7] = {20, 0, 0, 0, 0, 0, 0};
    const float second[7] = {30, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(Movej_Cmd(a.sock, first, 2, 0, 0, false), NQ_OK);
    ASSERT_EQ(Movej_Cmd(a.sock, second, 1, 0, 0, true), NQ_OK);
    EXPECT_LT(a.arm->joints()[0], 29.0);
    // Blended, only the last move's notice ends a wait.
    const float third[7] = {0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(Move_Stop_Cmd(a.sock, true), NQ_OK);
    ASSERT_EQ(Movej_Cmd(a.sock, first, 100, 0, 1, true), NQ_OK);
    ASSERT_EQ(Movej_Cmd(a.sock, third, 100, 0, 0, true), NQ_OK);
    EXPECT_EQ(a.arm->joints()[0], 0.0);
}

void lowered_limit_ends_a_running_wait() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    set_limit(m_nOutTime, 600000);
    a.sim.on("get_joint_degree", nq::sim::no_answer());
    float joint[7] = {};
    auto query = std::async(std::launch::async, [&] { return Get_Joint_Degree(a.sock, joint); });
    ASSERT_TRUE(a.sim.wait_request("get_joint_degree", kWait));
    set_limit(m_nOutTime, 100);
    ASSERT_EQ(query.wait_for(kHung), std::future_status::ready);
    EXPECT_EQ(query.get(), NQ_ERR_TIMEOUT);
}

// --- Threads ------------------------------------------------------------------

void connections_in_parallel() {
    Arm a, b;
    ASSERT_GE(a.sock, 32);
    ASSERT_GE(b.sock, 32);
    auto many = [](int sock) {
        int failed = 0;
        for (int i = 0; i < 10; ++i) {
            float joint[7] = {};
            Pose pose{};
            uint16_t err[NQ_ERROR_CODE_CAPACITY] = {};
            uint8_t count = 0;
            if (Get_Current_Arm_State(sock, joint, &pose, err, &count) != NQ_OK) ++failed;
            if (Get_Joint_Degree(sock, joint) != NQ_OK) ++failed;
        }
        return failed;
    };
    auto first = std::async(std::launch::async, many, a.sock);
    auto second = std::async(std::launch::async, many, b.sock);
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
}

void same_reply_kind_on_one_connection() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    set_limit(m_nOutTime, 5000);
    // The first query is answered late: the second thread asks only once the
    // first has its answer, and each gets its own.
    std::atomic<int> asked{0};
    a.sim.on("get_joint_degree", [&](const nq::sim::Request&) {
        return ++asked == 1 ? nq::sim::answer_after(300ms, "{\"state\":\"joint_degree\",\"joint\":[1000,0,0,0,0,0]}")
                            : nq::sim::answer("{\"state\":\"joint_degree\",\"joint\":[2000,0,0,0,0,0]}");
    });
    float one[7] = {}, two[7] = {};
    auto first = std::async(std::launch::async, [&] { return Get_Joint_Degree(a.sock, one); });
    ASSERT_TRUE(a.sim.wait_request("get_joint_degree", kWait));
    auto second = std::async(std::launch::async, [&] { return Get_Joint_Degree(a.sock, two); });
    EXPECT_EQ(first.get(), NQ_OK);
    EXPECT_EQ(second.get(), NQ_OK);
    EXPECT_FLOAT_EQ(one[0], 1.0f);
    EXPECT_FLOAT_EQ(two[0], 2.0f);
}

std::atomic<bool> g_callback_elsewhere{false};
std::promise<void> g_in_callback;
std::once_flag g_first_call;
std::atomic<bool> g_hold_callback{true};
std::thread::id g_caller;

void stream_callback_thread() {
    g_caller = std::this_thread::get_id();
    Arm a({}, {}, [](CallbackData) {
        std::call_once(g_first_call, [] {
            g_callback_elsewhere = std::this_thread::get_id() != g_caller;
            g_in_callback.set_value();
        });
        g_hold_callback.wait(true);
    });
    ASSERT_GE(a.sock, 32);
    const float joint[7] = {1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(Movej_CANFD(a.sock, joint, false, 0), NQ_OK);
    ASSERT_EQ(g_in_callback.get_future().wait_for(kHung), std::future_status::ready);
    EXPECT_TRUE(g_callback_elsewhere);
    // No reply is routed while the callback holds the receive thread.
    set_limit(m_nOutTime, 300);
    float degrees[7] = {};
    EXPECT_EQ(Get_Joint_Degree(a.sock, degrees), NQ_ERR_TIMEOUT);
    g_hold_callback = false;
    g_hold_callback.notify_all();
    set_limit(m_nOutTime, 3000);
    EXPECT_EQ(Get_Joint_Degree(a.sock, degrees), NQ_OK);
}

// --- Several arms -------------------------------------------------------------

constexpr const char* kSaveOfThree = R"({"command":"save_trajectory","save_state":true,"total_num":3})";

// Waits (bounded) until the save file holds text.
bool file_reaches(const nq::sim::TempFolder& dir, const char* name, const std::string& text) {
    const auto end = Clock::now() + kWait;
    while (dir.read(name) != text && Clock::now() < end) std::this_thread::sleep_for(10ms);
    return dir.read(name) == text;
}

// Two started arms and a folder for their saves: A's controller streams a
// save's 40 points 10 ms apart, B's sends 10 at once.
struct SavingArms {
    SavingArms() {
        a.sim.on("save_trajectory", nq::sim::drag_teach_save(40, 10ms, 1000));
        b.sim.on("save_trajectory", nq::sim::drag_teach_save(10, 0ms, 2000));
    }
    bool started() const { return a.sock >= 32 && b.sock >= 32; }
    Arm a, b;
    const nq::sim::TempFolder dir;
};

void saves_side_by_side() {
    SavingArms arms;
    ASSERT_TRUE(arms.started());
    auto& [a, b, dir] = arms;
    int total = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(a.sock, dir.file("a").c_str(), &total), NQ_OK);
    std::this_thread::sleep_for(100ms);  // while a's points come in
    EXPECT_EQ(Save_Trajectory(b.sock, dir.file("b").c_str(), &total), NQ_OK);
    EXPECT_EQ(dir.read("b"), nq::sim::drag_teach_file(10, 2000));
    EXPECT_TRUE(file_reaches(dir, "a", nq::sim::drag_teach_file(40, 1000))) << dir.read("a");
}

void points_before_the_answer_go_nowhere() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    std::atomic<int> asked{0};
    // The second save is answered only after the rest of the first one's points.
    a.sim.on("save_trajectory", [&](const nq::sim::Request&) {
        return ++asked == 1 ? nq::sim::drag_teach_save(40, 10ms, 1000) : nq::sim::drag_teach_save(5, 0ms, 2000, 600ms);
    });
    const nq::sim::TempFolder dir;
    int total = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(a.sock, dir.file("first").c_str(), &total), NQ_OK);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Save_Trajectory(a.sock, dir.file("second").c_str(), &total), NQ_OK);
    EXPECT_EQ(dir.read("second"), nq::sim::drag_teach_file(5, 2000));
}

// The save waiting on the closed connection ends with 5 at once, not with 0
// after m_nOutTime without points.
void close_ends_the_connections_save() {
    Arm a, b;
    ASSERT_GE(a.sock, 32);
    ASSERT_GE(b.sock, 32);
    set_limit(m_nOutTime, 5000);
    // Three points announced, two sent.
    a.sim.on("save_trajectory", nq::sim::answer(kSaveOfThree) + nq::sim::answer(nq::sim::drag_teach_point(1000)) +
                                    nq::sim::answer(nq::sim::drag_teach_point(1001)));
    b.sim.on("save_trajectory", nq::sim::drag_teach_save(2, 300ms, 2000));
    const nq::sim::TempFolder dir;
    int total = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(b.sock, dir.file("b").c_str(), &total), NQ_OK);
    auto on_a = std::async(std::launch::async, [&, path = dir.file("a")] {
        int n = 0;
        return Save_Trajectory(a.sock, path.c_str(), &n);
    });
    ASSERT_TRUE(file_reaches(dir, "a", nq::sim::drag_teach_file(2, 1000)));
    Arm_Socket_Close(a.sock);
    a.sock = -1;
    EXPECT_EQ(on_a.get(), NQ_ERR_NO_CONNECTION);
    EXPECT_TRUE(file_reaches(dir, "b", nq::sim::drag_teach_file(2, 2000))) << dir.read("b");
}

ino_t inode_of(FILE* file) {
    struct stat st {};
    return file != nullptr && ::fstat(fileno(file), &st) == 0 ? st.st_ino : 0;
}

ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Saves whose points never come: only the library's calls here change the pair.
void exported_save_is_the_latest_open() {
    Arm a, b;
    ASSERT_GE(a.sock, 32);
    ASSERT_GE(b.sock, 32);
    a.sim.on("save_trajectory", nq::sim::answer(kSaveOfThree));
    b.sim.on("save_trajectory", nq::sim::answer(kSaveOfThree));
    const nq::sim::TempFolder dir;
    int total = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(a.sock, dir.file("a").c_str(), &total), NQ_OK);
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(b.sock, dir.file("b").c_str(), &total), NQ_OK);
    EXPECT_EQ(inode_of(F_SaveDragTeach), inode_of(dir.file("b")));
    Arm_Socket_Close(b.sock);
    b.sock = -1;
    EXPECT_EQ(inode_of(F_SaveDragTeach), inode_of(dir.file("a")));
    EXPECT_EQ(drag_teach_count, 0);
    Arm_Socket_Close(a.sock);
    a.sock = -1;
    EXPECT_EQ(F_SaveDragTeach, nullptr);
}

// --- What the library prints -----------------------------------------------

void start_before_init_prints() {
    nq::sim::SimController sim;
    nq::sim::install_startup_profile(sim);
    testing::internal::CaptureStdout();
    const int st = Arm_Socket_Start("127.0.0.1", sim.port(), 5000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, NQ_ERR_TIMEOUT);
    EXPECT_EQ(out.rfind("enqueue socket:", 0), 0u) << out;
    EXPECT_GE(std::stoi(out.substr(std::strlen("enqueue socket:"))), 32) << out;
    EXPECT_TRUE(out.ends_with("\r\n")) << out;
}

void printed_lines() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    const std::string dir = testing::TempDir();
    const std::string missing = dir + "/no_such_trajectory.txt";
    const struct {
        const char* what;
        std::function<void()> call;
        bool to_stderr;
        std::vector<std::string> expected;  // in this order
    } rows[] = {
        {"a saved copy of a path without a folder",
         [&] { (void)Send_TrajectoryFile_Block(a.sock, 0, 0, "plain.txt", 9, 50, 0, 0, nullptr, 1); },
         false,
         {"Save As: [plain", ".txt]\n", "File name check error!\n"}},
        {"a saved copy of a missing file",
         [&] {
             (void)Send_TrajectoryFile_Block(a.sock, 0, 0, missing.c_str(), static_cast<int>(missing.size()), 50, 0, 0,
                                             nullptr, 1);
         },
         false,
         {"Failed to open file: " + missing}},
        {"a refused upload",
         [] { (void)Parser_SendFile_E(const_cast<char*>("{\"project_state\":false}")); },
         false,
         {"Parser_SendFile: {\"project_state\":false}"}},
        {"the force sensor parser",
         [] { (void)Parser_Set_Force_Sensor_E(const_cast<char*>("{}")); },
         false,
         {" >>>>>>> Parser_Set_Force_Sensor:{}"}},
        {"a software update",
         [&] { (void)Run_Update_Software_Block_E(a.sock, "update.bin", 10, 100); },
         false,
         {"Run_Update_Software_Block: {\"command\":\"update_software\""}},
        {"the determinant of a non-square matrix",
         [] { (void)mat_det(mat_zeros(2, 3)); },
         true,
         {"A is not a square matrix."}},
        {"a matrix printed", [] { mat_print(mat_eye(1, 1)); }, false, {"Mat = \n\t1.000000,\t\n"}},
    };
    set_limit(m_nOutTime, 300);
    for (const auto& r : rows) {
        if (r.to_stderr)
            testing::internal::CaptureStderr();
        else
            testing::internal::CaptureStdout();
        r.call();
        std::fflush(stdout);
        const std::string out =
            r.to_stderr ? testing::internal::GetCapturedStderr() : testing::internal::GetCapturedStdout();
        std::size_t at = 0;
        for (const std::string& text : r.expected) {
            at = out.find(text, at);
            EXPECT_NE(at, std::string::npos) << r.what << ": " << text << " not in " << out;
            if (at == std::string::npos) break;
        }
    }
}

// A query that waits on a silent controller, closed from another thread after
// 200 ms; its status and how long it took.
struct ClosedQuery {
    int status = -100;
    float values[7] = {};
    Clock::duration after_close{};  // from the close to the query's end
};

ClosedQuery query_closed_while_waiting(Arm& a, const std::function<void()>& after_close = {}) {
    a.sim.on("get_joint_max_pos", nq::sim::no_answer());
    ClosedQuery q;
    const int sock = a.sock;
    Clock::time_point ended{};
    std::thread query([&] {
        q.status = Get_Joint_Max_Pos(sock, q.values);
        ended = Clock::now();
    });
    // The start asked once; the second request is the query's, which then waits.
    EXPECT_TRUE(a.sim.wait_request("get_joint_max_pos", kWait, 1).has_value());
    Arm_Socket_Close(sock);
    const Clock::time_point closed = Clock::now();
    a.sock = -1;
    if (after_close) after_close();
    query.join();
    q.after_close = ended - closed;
    return q;
}

void close_ends_every_wait() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    // The query would wait a minute by itself; a busy machine holds its end up for seconds at most.
    set_limit(m_nOutTime, 60000);
    const ClosedQuery q = query_closed_while_waiting(a);
    EXPECT_EQ(q.status, NQ_ERR_NO_CONNECTION);
    EXPECT_LT(q.after_close, 5s);
    EXPECT_EQ(q.values[0], 0.0f);
}

void next_connection_keeps_its_replies() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    set_limit(m_nOutTime, 8000);
    const int entry = Get_Socket_Idx(a.sock);
    nq::sim::StartupProfile wider;
    wider.joint_max_pos = 150000;
    std::unique_ptr<Arm> b;
    const ClosedQuery q = query_closed_while_waiting(a, [&] { b = std::make_unique<Arm>(wider); });
    EXPECT_EQ(q.status, NQ_ERR_NO_CONNECTION);
    ASSERT_GE(b->sock, 32);
    EXPECT_EQ(Get_Socket_Idx(b->sock), entry);
    float v[7] = {};
    ASSERT_EQ(Get_Joint_Max_Pos(b->sock, v), NQ_OK);
    EXPECT_FLOAT_EQ(v[0], 150.0f);
}

// --- Descriptors and push ports ---------------------------------------------

nq::sim::StartupProfile pushing_to(int port) {
    nq::sim::StartupProfile p;
    p.push_enable = true;
    p.push_port = port;
    return p;
}

void descriptors_close_on_exec() {
    Arm a(pushing_to(nq::sim::free_udp_port()));
    ASSERT_GE(a.sock, 32);
    const int udp = std::atomic_ref<int>(g_udp_socket).load();
    for (int fd : {a.sock, udp}) {
        ASSERT_GT(fd, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
    }
}

void push_port_out_of_range() {
    Arm a(pushing_to(70000));
    ASSERT_GE(a.sock, 32);
    EXPECT_TRUE(std::atomic_ref<int>(g_udp_socket).load() <= 0);
    set_limit(m_nOutTime_max, 100);
    RobotStatus state{};
    EXPECT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_ERR_REALTIME);
    Realtime_Push_Config push{};
    ASSERT_EQ(Get_Realtime_Push(a.sock, &push), NQ_OK);
    push.port = 70000;
    EXPECT_EQ(Set_Realtime_Push(a.sock, push), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Arm_Socket_Start("127.0.0.1", a.sim.port() + 65536, 5000), NQ_ERR_ARGUMENT);
}

// --- The push shared by every connection ------------------------------------

std::atomic<int> g_pushed_states{0};
std::atomic<long long> g_last_state_ms{0};

long long steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

void count_state(RobotStatus) {
    g_last_state_ms = steady_ms();
    ++g_pushed_states;
}

// Whether n more states than `from` reached the callback within kWait.
bool states_come(int from, int n = 3) {
    const auto until = Clock::now() + kWait;
    while (g_pushed_states.load() < from + n) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

bool push_socket_open() { return std::atomic_ref<int>(g_udp_socket).load() > 0; }

void push_outlives_the_other_connections() {
    std::unique_ptr<Arm> a(new Arm(pushing_to(nq::sim::free_udp_port())));
    ASSERT_GE(a->sock, 32);
    Realtime_Arm_Joint_State(count_state);
    ASSERT_TRUE(states_come(0, 1));
    {
        Arm b;
        ASSERT_GE(b.sock, 32);
        EXPECT_TRUE(states_come(g_pushed_states.load())) << "B's start cleared A's callback";
    }
    EXPECT_TRUE(push_socket_open()) << "B's close closed the push socket";
    EXPECT_TRUE(states_come(g_pushed_states.load())) << "no push after B's close";
    a.reset();
    EXPECT_FALSE(push_socket_open()) << "the last close left the push socket";
    // Registered while no connection is open: the next start clears it.
    Arm c(pushing_to(nq::sim::free_udp_port()));
    ASSERT_GE(c.sock, 32);
    const int before = g_pushed_states.load();
    RobotStatus state{};
    ASSERT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_OK);
    EXPECT_EQ(g_pushed_states.load(), before) << "the callback outlived a start with no other connection";
}

Realtime_Push_Config enable_only(bool enable) { return {0, enable, 0, -1, "", -1, -1, -1, -1, -1, -1}; }

// Switched off with settings that change only "enable", while another host
// sends to the push port every 5 ms.
void pushed_state_is_current_for_its_window() {
    const uint16_t port = nq::sim::free_udp_port();
    nq::sim::StartupProfile p = pushing_to(port);
    p.push_cycle = 2;  // a window of 399 ms
    Arm a(p);
    ASSERT_GE(a.sock, 32);
    Realtime_Arm_Joint_State(count_state);
    ASSERT_TRUE(states_come(0, 1));
    set_limit(m_nOutTime_max, 0);  // no wait: 0 only for a current state
    RobotStatus state{};
    // A busy machine may let the state go stale between two of A's: asked again after the next.
    int current = NQ_ERR_REALTIME;
    for (int asked = 0; current != NQ_OK && asked < 20; ++asked) {
        ASSERT_TRUE(states_come(g_pushed_states.load(), 1));
        current = Get_Realtime_Arm_Joint_State(&state);
    }
    EXPECT_EQ(current, NQ_OK);
    set_limit(m_nOutTime_max, 1000);
    const nq::sim::UdpStranger stranger(port, nq::sim::state_datagram());
    ASSERT_TRUE(stranger.ready());
    ASSERT_EQ(Set_Realtime_Push(a.sock, enable_only(false)), NQ_OK);
    const int strangers_then = stranger.sent();
    const auto give_up = Clock::now() + 5s;
    int status = NQ_OK;
    while ((status = Get_Realtime_Arm_Joint_State(&state)) == NQ_OK && Clock::now() < give_up)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(status, NQ_ERR_REALTIME);
    // The window, the getter's own wait and what a busy machine adds to them.
    EXPECT_LE(steady_ms() - g_last_state_ms.load(), 399 + 1000 + 1500);
    // It sent through the wait (every 5 ms, however much of that a busy machine lets it).
    EXPECT_GT(stranger.sent() - strangers_then, 20);
}

void push_port_not_given() {
    const uint16_t port = nq::sim::free_udp_port();
    Arm a(pushing_to(port));
    ASSERT_GE(a.sock, 32);
    ASSERT_EQ(Set_Realtime_Push(a.sock, enable_only(false)), NQ_OK);
    const auto r = a.sim.wait_request("set_realtime_push", kWait);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->member("port"), nullptr);
    Realtime_Push_Config now{};
    ASSERT_EQ(Get_Realtime_Push(a.sock, &now), NQ_OK);
    EXPECT_EQ(now.port, port);
    EXPECT_FALSE(now.enable);
    Realtime_Push_Config beyond = enable_only(true);
    beyond.port = 65536;
    EXPECT_EQ(Set_Realtime_Push(a.sock, beyond), NQ_ERR_ARGUMENT);
    EXPECT_EQ(a.sim.requests("set_realtime_push").size(), 1u);
}

const float kBent[7] = {10, -20, 30, 5, 60, -15, 0};

// An NQ41 standing at kBent with a tool of tool_um along z on a base turned install_y about y.
Arm* tooled(const char* version, int tool_um, double install_y) {
    nq::sim::StartupProfile p = product(version, 6);
    p.tool_pose = {0, 0, tool_um, 0, 0, 0};
    p.install = {0, install_y, 0};
    nq::sim::SimArmConfig c;
    c.joint.emplace();
    for (int i = 0; i < 7; ++i) (*c.joint)[i] = kBent[i];
    return new Arm(p, c);
}

void derived_moves_use_their_own_arm() {
    std::unique_ptr<Arm> a(tooled("NQ41-T", 100000, 0));
    ASSERT_GE(a->sock, 32);
    const Pose target = Algo_Cartesian_Tool(kBent, 0, 0, 0.01f);
    std::unique_ptr<Arm> b(tooled("NQ41-T", 250000, 90));
    ASSERT_GE(b->sock, 32);
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(Get_Install_Pose(b->sock, &x, &y, &z), NQ_OK);
    ASSERT_EQ(MoveCartesianTool_Cmd(a->sock, nullptr, 0, 0, 0.01f, 0, 10, 0, 0, false), NQ_OK);
    const auto movel = a->sim.wait_request("movel", kWait);
    ASSERT_TRUE(movel && movel->member("pose"));
    const float want[6] = {target.position[0] * 1e6f, target.position[1] * 1e6f, target.position[2] * 1e6f,
                           target.euler.rx * 1e3f,    target.euler.ry * 1e3f,    target.euler.rz * 1e3f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(cJSON_GetArrayItem(movel->member("pose"), i)->valuedouble, want[i], 1.0) << i;
}

void push_settings_use_their_own_sensor() {
    std::unique_ptr<Arm> force(tooled("NQ41-PG", 0, 0));
    std::unique_ptr<Arm> plain(tooled("NQ41-T", 0, 0));
    const Realtime_Push_Config cfg{1, false, 8090, 1, "", -1, -1, -1, -1, -1, -1};
    for (Arm* arm : {force.get(), plain.get()}) {
        ASSERT_EQ(Set_Realtime_Push(arm->sock, cfg), NQ_OK);
        const auto r = arm->sim.wait_request("set_realtime_push", kWait);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->member("force_coordinate") != nullptr, arm == force.get());
    }
}

void failed_start_closes_only_its_connection() {
    nq::sim::StartupProfile pushing;
    pushing.push_enable = true;
    pushing.push_port = nq::sim::free_udp_port();
    Arm a(pushing);
    ASSERT_GE(a.sock, 32);
    const int udp = std::atomic_ref<int>(g_udp_socket).load();
    ASSERT_GT(udp, 0);
    const Pose before = Algo_Forward_Kinematics(kBent);
    {
        Arm unknown(product("57-4H", 7));
        EXPECT_EQ(unknown.sock, NQ_ERR_UNSUPPORTED);
    }
    nq::sim::SimController silent;
    nq::sim::install_startup_profile(silent, product("NQ51-T", 7));
    silent.on("get_joint_max_pos", unanswered());
    EXPECT_EQ(Arm_Socket_Start("127.0.0.1", silent.port(), 5000), NQ_ERR_TIMEOUT);
    set_limit(m_nOutTime, static_cast<int>(kWait.count()));
    EXPECT_EQ(std::atomic_ref<int>(g_udp_socket).load(), udp);
    const Pose after = Algo_Forward_Kinematics(kBent);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(Pose)), 0);
    float joint[7] = {};
    EXPECT_EQ(Get_Joint_Degree(a.sock, joint), NQ_OK);
}

void algo_functions_hold_the_last_started_arm() {
    std::unique_ptr<Arm> a(tooled("NQ41-T", 0, 0));
    std::unique_ptr<Arm> b(tooled("NQ41-T", 0, 90));
    float x = 0, y = 0, z = 0;
    Algo_Get_Angle(&x, &y, &z);
    EXPECT_NEAR(y, 90.0f, 1e-3f);
    ASSERT_EQ(Get_Install_Pose(a->sock, &x, &y, &z), NQ_OK);
    EXPECT_NEAR(y, 0.0f, 1e-3f);
    Algo_Get_Angle(&x, &y, &z);
    EXPECT_NEAR(y, 90.0f, 1e-3f);
}

// Arm A's controller stops reading with A's socket full and requests queued for
// A; arm B's requests go on.
void stalled_controller_holds_back_its_own() {
    nq::sim::SimController sim_a;
    sim_a.limit_receive_buffer(4096);
    NQ_API_Init(0, nullptr);
    const auto arm_a = nq::sim::install_default_arm(sim_a, {}, {});
    const int a = Arm_Socket_Start("127.0.0.1", sim_a.port(), 5000);
    ASSERT_GE(a, 32);
    Arm b;
    ASSERT_GE(b.sock, 32);
    sim_a.pause_reading(true);
    {
        const nq::sim::StalledSocket full(a);
        // Were they on a path B's requests take too, each would hold it for half a second:
        // 10 s in all, twice what B's answers are given, which is ample on a busy machine.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(Move_Stop_Cmd(a, false), NQ_OK);
        set_limit(m_nOutTime, 5000);
        EXPECT_EQ(Move_Stop_Cmd(b.sock, true), NQ_OK);
        float joint[7] = {};
        EXPECT_EQ(Get_Joint_Degree(b.sock, joint), NQ_OK);
    }
    Arm_Socket_Close(a);
}

// An upload waits for a slow controller's answer: its own connection is held,
// another's is not; a flag a program raises holds both.
void upload_holds_its_own_connection() {
    Arm a;
    Arm b;
    ASSERT_GE(a.sock, 32);
    ASSERT_GE(b.sock, 32);
    // The controller answers once the calls below are made, however long a busy machine takes.
    set_limit(m_nOutTime, 600000);
    std::promise<void> answer;
    a.sim.on("run_project", [done = answer.get_future().share()](const nq::sim::Request&) {
        done.wait_for(kHung);
        return nq::sim::answer("{\"command\":\"run_project\",\"project_state\":false}");
    });
    const std::string path = testing::TempDir() + "/held_connection.txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x\n", f);
    std::fclose(f);
    Send_Project_Params params{};
    std::strncpy(params.project_path, path.c_str(), sizeof params.project_path - 1);
    params.project_path_len = static_cast<int>(path.size());
    auto upload = std::async(std::launch::async, [&] { return Send_TrajectoryFile(a.sock, params, nullptr); });
    ASSERT_TRUE(a.sim.wait_request("run_project", kWait).has_value());
    float joint[7] = {};
    EXPECT_EQ(IsSendFile, 1);
    EXPECT_EQ(Get_Joint_Degree(a.sock, joint), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Arm_Socket_State(a.sock), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Get_Joint_Degree(b.sock, joint), NQ_OK);
    EXPECT_EQ(Arm_Socket_State(b.sock), NQ_OK);
    EXPECT_EQ(upload.wait_for(0s), std::future_status::timeout);  // all of it while the upload ran
    answer.set_value();
    EXPECT_EQ(upload.get(), NQ_ERR_PATH_INVALID);
    EXPECT_EQ(IsSendFile, 0);

    std::atomic_ref<int>(IsSendFile).store(1);
    EXPECT_EQ(Get_Joint_Degree(a.sock, joint), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Get_Joint_Degree(b.sock, joint), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Send_TrajectoryFile(b.sock, params, nullptr), NQ_ERR_FILE_TRANSFER);
    std::atomic_ref<int>(IsSendFile).store(0);
    EXPECT_EQ(Get_Joint_Degree(b.sock, joint), NQ_OK);
    std::remove(path.c_str());
}

// Two copies of one file in one second: two names, both printed, neither written over.
void kept_copies_have_their_own_names() {
    Arm a;
    ASSERT_GE(a.sock, 32);
    const std::string dir = testing::TempDir() + "/kept_copies_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string path = dir + "/traj.txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x\n", f);
    std::fclose(f);
    const std::time_t second = std::time(nullptr);
    while (std::time(nullptr) == second) std::this_thread::sleep_for(1ms);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            Send_TrajectoryFile_Block(a.sock, 0, 0, path.c_str(), static_cast<int>(path.size()), 50, 0, 0, nullptr, 1),
            NQ_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    const auto first = out.find("Save As: [traj");
    ASSERT_NE(first, std::string::npos) << out;
    const std::string name = out.substr(first + 10, out.find(']', first) - first - 10);
    const std::string second_name = name.substr(0, name.size() - 4) + "_2.txt";
    EXPECT_NE(out.find("Save As: [" + second_name + "]"), std::string::npos) << out;
    for (const std::string& n : {name, second_name}) {
        const std::string copy = dir + "/" + n;
        EXPECT_EQ(::access(copy.c_str(), R_OK), 0) << copy;
        std::remove(copy.c_str());
    }
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
}

// --- Starts, closes and saves on several threads -----------------------------

// While arm A's save runs, arm B saves into A's file under another spelling of
// its path; once A's save has ended, B's save into it goes on.
void save_into_another_saves_file() {
    SavingArms arms;
    ASSERT_TRUE(arms.started());
    auto& [a, b, dir] = arms;
    const std::string same_file = dir.path + "/./a";
    int total = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(a.sock, dir.file("a").c_str(), &total), NQ_OK);
    EXPECT_EQ(Save_Trajectory(b.sock, same_file.c_str(), &total), NQ_ERR_SAVE_FILE);
    EXPECT_TRUE(b.sim.requests("save_trajectory").empty());
    EXPECT_TRUE(file_reaches(dir, "a", nq::sim::drag_teach_file(40, 1000))) << dir.read("a");
    for (int i = 0; i < 1000 && std::atomic_ref<FILE*>(F_SaveDragTeach).load() != nullptr; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(Save_Trajectory(b.sock, same_file.c_str(), &total), NQ_OK);
    EXPECT_EQ(dir.read("a"), nq::sim::drag_teach_file(10, 2000));
}

// Whether some socket holds the UDP port.
bool port_held(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    const bool held = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
    ::close(fd);
    return held;
}

// Three arms (tools 0.1, 0.2 and 0.3 m long, work frames 1, 2 and 3 m along
// x), each pushing to a port of its own, start at the same moment.
void starts_at_once_leave_one_arms_frames() {
    NQ_API_Init(0, nullptr);
    nq::sim::SimController sims[3];
    uint16_t ports[3] = {};
    for (int i = 0; i < 3; ++i) {
        nq::sim::StartupProfile p = i == 1 ? product("NQ51-T", 7) : product("NQ41-T", 6);
        p.tool_pose = {0, 0, (i + 1) * 100000, 0, 0, 0};
        p.work_pose = {(i + 1) * 1000000, 0, 0, 0, 0, 0};
        p.push_enable = true;
        p.push_port = ports[i] = nq::sim::free_udp_port();
        nq::sim::install_startup_profile(sims[i], p);
    }
    std::atomic<bool> go{false};
    int socks[3] = {};
    std::vector<std::thread> starts;
    for (int i = 0; i < 3; ++i)
        starts.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            socks[i] = Arm_Socket_Start("127.0.0.1", sims[i].port(), 5000);
        });
    go = true;
    for (auto& t : starts) t.join();
    for (int s : socks) EXPECT_GE(s, 32);
    FRAME tool{};
    FRAME work{};
    Algo_Get_Curr_ToolFrame(&tool);
    Algo_Get_Curr_WorkFrame(&work);
    const float arm = std::round(tool.pose.position[2] * 10.0f);
    EXPECT_TRUE(arm >= 1.0f && arm <= 3.0f) << arm;
    EXPECT_NEAR(work.pose.position[0], arm, 1e-4f);
    EXPECT_NEAR(g_tool_pose.position[2], arm / 10.0f, 1e-4f);
    EXPECT_NEAR(g_work_pose.position[0], arm, 1e-4f);
    EXPECT_NEAR(Tool_Matrix.data[2][3], arm / 10.0f, 1e-4f);
    EXPECT_NEAR(Frame_Matrix.data[0][3], arm, 1e-4f);
    int held = 0;
    for (uint16_t port : ports) held += port_held(port) ? 1 : 0;
    EXPECT_EQ(held, 3);
    for (int s : socks)
        if (s >= 32) Arm_Socket_Close(s);
}

// The arm started last closes; a start that fails once it has read its frames
// and install angles takes its table entry: the kinematics keep the closed
// arm's facts.
void closed_owner_is_not_its_entrys_next_connection() {
    std::unique_ptr<Arm> a(tooled("NQ41-T", 100000, 0));
    ASSERT_GE(a->sock, 32);
    const Pose target = Algo_Cartesian_Tool(kBent, 0, 0, 0.01f);
    Arm_Socket_Close(a->sock);
    a->sock = -1;
    nq::sim::StartupProfile other = product("NQ41-T", 6);
    other.tool_pose = {0, 0, 250000, 0, 0, 0};
    other.install = {0, 90, 0};
    nq::sim::SimController late;
    nq::sim::install_startup_profile(late, other);
    late.on("get_joint_max_speed", unanswered());
    EXPECT_EQ(Arm_Socket_Start("127.0.0.1", late.port(), 5000), NQ_ERR_TIMEOUT);
    const Pose now = Algo_Cartesian_Tool(kBent, 0, 0, 0.01f);
    EXPECT_EQ(std::memcmp(&target, &now, sizeof(Pose)), 0);
}

// --- The table ----------------------------------------------------------------

struct Statement {
    const char* name;
    const char* guide;  // the guide's words, as they stand there
    void (*check)();
};

const Statement kStatements[] = {
    {"ProbeResults",
     SAYS("5 for a socket of 0 or less or one that is not a started connection (nothing is sent on it)"),
     probe_results},
    {"LostController", SAYS("A lost controller shows only in results"), lost_controller},
    {"UnknownModel", SAYS("keeps the model and sensor of the last start that succeeded"),
     unknown_model_keeps_the_previous_one},
    {"UnsupportedModel", SAYS("-4 comes only for 27 and 57"), unsupported_model},
    {"JointCount", SAYS("`SockInfo[Get_Socket_Idx(sock)].joint_count`"), joint_count_of_the_connection},
    {"JointsFromOne", SAYS("number joints from 1"), joints_count_from_one},
    {"ArmState", SAYS("the quaternion of `pose` is left as it was"), arm_state_fills_no_quaternion},
    {"MoveAcceptance", SAYS("a fixed 100 ms, whatever `m_nOutTime`"), move_acceptance_is_a_fixed_100ms},
    {"MoveNotice", SAYS("can end on the finish notice of a move sent before it"),
     move_ends_on_the_earlier_moves_notice},
    {"LimitReadDuringWait", SAYS("A wait reads `m_nOutTime` again while it runs"), lowered_limit_ends_a_running_wait},
    {"ConnectionsInParallel", SAYS("Commands on different connections may run in parallel"), connections_in_parallel},
    {"CloseEndsWaits", SAYS("A close ends every wait on its connection at once"), close_ends_every_wait},
    {"NextConnectionKeepsItsReplies", SAYS("never reaches a command that waited before the close"),
     next_connection_keeps_its_replies},
    {"SharedReplyKind", SAYS("then asks, and each gets the answer to its own request"),
     same_reply_kind_on_one_connection},
    {"StreamCallbackThread", SAYS("runs on the library's receive thread"), stream_callback_thread},
    {"SavesSideBySide", SAYS("Saves on different arms run at the same time, each into its own file"),
     saves_side_by_side},
    {"PointsBeforeTheAnswer", SAYS("go into no file and do not count against the new save's total"),
     points_before_the_answer_go_nowhere},
    {"CloseEndsTheSave",
     SAYS("ends the drag-teach save of its connection and leaves the other connections' saves running"),
     close_ends_the_connections_save},
    {"ExportedSave", SAYS("show the save opened last among those still open"), exported_save_is_the_latest_open},
    {"StartBeforeInit", SAYS("`Arm_Socket_Start` before `NQ_API_Init` prints it"), start_before_init_prints},
    {"PrintedLines", SAYS("The library prints these lines"), printed_lines},
    {"CloseOnExec", SAYS("Every descriptor the library opens (connections, the push sockets, files) is close-on-exec"),
     descriptors_close_on_exec},
    {"PushPortRange", SAYS("A push port outside 1..65535 binds nothing"), push_port_out_of_range},
    {"OwnArmFacts", SAYS("computes its target with its own connection's"), derived_moves_use_their_own_arm},
    {"OwnSensor", SAYS("only when its own connection's arm has a force sensor"), push_settings_use_their_own_sensor},
    {"FailedStart", SAYS("closes the new connection again, and only it"), failed_start_closes_only_its_connection},
    {"AlgoOfTheLastStart", SAYS("hold the facts of the connection whose start succeeded last"),
     algo_functions_hold_the_last_started_arm},
    {"StalledConnection", SAYS("holds back only that connection's requests"), stalled_controller_holds_back_its_own},
    {"PacingPerConnection", SAYS("leaves within one 20 ms step"), stalled_controller_holds_back_its_own},
    {"UploadHoldsItsConnection", SAYS("holds its own connection only"), upload_holds_its_own_connection},
    {"ProgramFlagHoldsAll", SAYS("holds every connection: every dispatcher returns 18"),
     upload_holds_its_own_connection},
    {"KeptCopyNames", SAYS("gets a name of its own and is never written over"), kept_copies_have_their_own_names},
    {"SaveIntoAnotherSavesFile", SAYS("is refused with 22 (`NQ_ERR_SAVE_FILE`) before the controller is asked"),
     save_into_another_saves_file},
    {"FramesOfOneArm", SAYS("all of them hold the frames of one arm, never a mix of two"),
     starts_at_once_leave_one_arms_frames},
    {"OnePushSocket", SAYS("Starts at the same moment each receive their own push port"),
     starts_at_once_leave_one_arms_frames},
    {"ClosedOwner", SAYS("a later connection in its table entry is not taken for it"),
     closed_owner_is_not_its_entrys_next_connection},

    // The push shared by every connection.
    {"PushOutlivesOtherConnections",
     SAYS("a close closes a push port's socket only when no other open connection's push settings name that port"),
     push_outlives_the_other_connections},
    {"LastCloseEndsThePush", SAYS("When no other connection is open, it also closes the process's UDP push socket"),
     push_outlives_the_other_connections},
    {"StartWithNoOtherClearsTheCallback", SAYS("An `Arm_Socket_Start` while no other connection is open clears it"),
     push_outlives_the_other_connections},
    {"CurrentStateAtOnce", SAYS("While it is current, `Get_Realtime_Arm_Joint_State` returns 0 with it at once"),
     pushed_state_is_current_for_its_window},
    {"StoppedPushTurnsTo25", SAYS("at the latest the window plus 1000 ms after the last state"),
     pushed_state_is_current_for_its_window},
    {"StrangersChangeNothing", SAYS("any other sender's change nothing"), pushed_state_is_current_for_its_window},
    {"PushPortNotGiven", SAYS("`Set_Realtime_Push` takes a `port` of 0 or less as not given"), push_port_not_given},
};

// Names the row in test names and messages.
void PrintTo(const Statement& s, std::ostream* os) { *os << s.name; }

class Guide : public ::testing::TestWithParam<Statement> {};

TEST_P(Guide, Holds) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(Statements, Guide, ::testing::ValuesIn(kStatements),
                         [](const ::testing::TestParamInfo<Statement>& info) { return info.param.name; });

}  // namespace
