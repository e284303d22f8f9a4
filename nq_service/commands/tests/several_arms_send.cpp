// The send path and uploads: an arm whose controller stops reading, or which
// receives a file, holds back only its own commands; uploads side by side or
// in one second each send and keep their own file.
#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nq_motion.h"
#include "nq_programs.h"
#include "nq_routing.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"
#include "sim_programs.h"
#include "stalled_socket.h"

namespace nq::test {
namespace {

namespace fs = std::filesystem;

sim::StartupProfile seven_joints() {
    sim::StartupProfile p;
    p.product_version = "NQ51-T";
    p.joints = 7;
    return p;
}

// A folder of this test's own, removed at the end.
struct Folder {
    fs::path dir = fs::temp_directory_path() / ("nq_several_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }
    // Every file but the one named.
    std::vector<fs::path> others_than(const std::string& name) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != name) out.push_back(e.path());
        return out;
    }
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns just after the wall clock's second changed, so what follows runs
// within one second (the resolution of the copy's time stamp).
void start_of_a_second() {
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now) std::this_thread::sleep_for(1ms);
}

std::string header_of(int joints, int lines) {
    return "{\"file\":" + std::to_string(joints) +
           "}\r\n{\"name\":\"Folder\",\"num\":1,\"type\":" + std::to_string(lines) +
           ",\"enabled\":true,\"parent_number\":0}\r\n";
}

int upload_copy(const SimulatedArm& a, const std::string& path) {
    return Send_TrajectoryFile_Block(a.sock, 0, 0, path.c_str(), static_cast<int>(path.size()), 50, 0, 0, nullptr, 1);
}

// A 6-joint and a 7-joint arm, each with its own program store, and one file
// both upload with a kept copy.
struct TwoUploads {
    TwoUploads(SeveralArms& f, const std::string& file_content)
        : content(file_content), a(f.add_arm()), b(f.add_arm(seven_joints())) {
        store_a = sim::install_program_store(*a.sim);
        store_b = sim::install_program_store(*b.sim);
        EXPECT_GE(f.start(a), 32);
        EXPECT_GE(f.start(b), 32);
        path = folder.write("traj.txt", content);
    }

    // Each arm's store got one body: its own header (its joint count) and the
    // file; each kept copy holds what its arm got.
    void expect_own_bodies() const {
        std::vector<std::string> bodies;
        for (const auto& [store, joints] : {std::pair{store_a, 6}, std::pair{store_b, 7}}) {
            const auto programs = store->programs();
            ASSERT_EQ(programs.size(), 1u);
            EXPECT_EQ(programs[0].body, header_of(joints, 2) + content) << joints << " joints";
            bodies.push_back(programs[0].body);
        }
        std::vector<std::string> copies;
        for (const fs::path& p : folder.others_than("traj.txt")) copies.push_back(read_file(p));
        std::sort(copies.begin(), copies.end());
        std::sort(bodies.begin(), bodies.end());
        EXPECT_EQ(copies, bodies);
    }

    std::string content;
    SimulatedArm& a;
    SimulatedArm& b;
    std::shared_ptr<sim::ProgramStore> store_a;
    std::shared_ptr<sim::ProgramStore> store_b;
    Folder folder;
    std::string path;
};

}  // namespace

void uploads_at_once(SeveralArms& f) {
    TwoUploads up(f, "{\"point\":1}\r\n{\"point\":2}\r\n");
    start_of_a_second();
    std::atomic<int> from_b{-1};
    std::thread other([&] { from_b = upload_copy(up.b, up.path); });
    EXPECT_EQ(upload_copy(up.a, up.path), NQ_OK);
    other.join();
    EXPECT_EQ(from_b, NQ_OK);
    up.expect_own_bodies();
    // The run requests named the two copies, each its own.
    const auto run_a = up.a.sim->wait_request("run_project", SeveralArms::kWait);
    const auto run_b = up.b.sim->wait_request("run_project", SeveralArms::kWait);
    ASSERT_TRUE(run_a && run_b);
    EXPECT_NE(std::string(cJSON_GetStringValue(run_a->member("project_name"))),
              std::string(cJSON_GetStringValue(run_b->member("project_name"))));
}

void uploads_in_sequence(SeveralArms& f) {
    TwoUploads up(f, "a\r\nlast line without end");
    start_of_a_second();
    ::testing::internal::CaptureStdout();
    const int first = upload_copy(up.a, up.path);
    const int second = upload_copy(up.b, up.path);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, NQ_OK);
    EXPECT_EQ(second, NQ_OK);
    up.expect_own_bodies();
    // Each "Save As:" line names the copy that was kept.
    for (const fs::path& p : up.folder.others_than("traj.txt"))
        EXPECT_NE(printed.find("Save As: [" + p.filename().string() + "]\n"), std::string::npos) << printed;
}

void stalled_controller_holds_back_only_its_arm(SeveralArms& f) {
    SimulatedArm& a = f.add_arm();
    a.sim->limit_receive_buffer(4096);
    SimulatedArm& b = f.started_arm();
    ASSERT_GE(f.start(a), 32);
    ASSERT_GE(b.sock, 32);
    // A's controller stops reading and A's socket is full.
    a.sim->pause_reading(true);
    const sim::StalledSocket full(a.sock);
    // Queued texts for A: each would hold a single send path for half a second.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Move_Stop_Cmd(a.sock, false), NQ_OK);
    // And a stream on A whose set-points each wait half a second for room,
    // holding A's send path all that time.
    const float joints[7] = {1, 2, 3, 4, 5, 6, 0};
    std::atomic<bool> streaming{true};
    std::atomic<int> set_points{0};
    std::thread stream([&] {
        while (streaming) {
            ++set_points;
            Movej_CANFD(a.sock, joints, false, 0);
        }
    });
    while (set_points < 2) std::this_thread::sleep_for(1ms);  // the first set-point waited for room

    // B's move is accepted within its window, and B's query answers within its limit.
    EXPECT_EQ(Movej_Cmd(b.sock, joints, 20, 0, 0, false), NQ_OK);
    EXPECT_TRUE(b.sim->wait_request("movej", SeveralArms::kWait).has_value());
    float got[7] = {};
    EXPECT_EQ(Get_Joint_Degree(b.sock, got), NQ_OK);
    streaming = false;
    stream.join();
    a.sim->pause_reading(false);
}

void upload_beside_a_stop(SeveralArms& f) {
    // A's controller takes the run request and then stops reading the body.
    SimulatedArm& a = f.arm_that_stalls_uploads();
    SimulatedArm& b = f.started_arm();
    ASSERT_GE(f.start(a), 32);
    ASSERT_GE(b.sock, 32);
    Folder folder;
    const std::string path = folder.write("big.txt", std::string(4 << 20, 'z'));
    Send_Project_Params params{};
    path.copy(params.project_path, sizeof params.project_path - 1);
    params.project_path_len = static_cast<int>(path.size());

    std::atomic<bool> upload_ended{false};
    std::atomic<int> upload = -1;
    std::thread uploading([&] {
        upload = Send_TrajectoryFile(a.sock, params, nullptr);
        upload_ended = true;
    });
    ASSERT_TRUE(a.sim->wait_request("run_project", SeveralArms::kWait).has_value());
    const sim::StalledSocket full(a.sock);
    std::this_thread::sleep_for(100ms);  // the body is stalled by now
    EXPECT_EQ(load_shared(IsSendFile), 1);
    EXPECT_EQ(Move_Stop_Cmd(b.sock, true), NQ_OK);
    EXPECT_EQ(Arm_Socket_State(b.sock), NQ_OK);
    const bool stopped_during_upload = !upload_ended;
    EXPECT_TRUE(b.sim->wait_request("set_arm_stop", SeveralArms::kWait).has_value());
    // A itself stays held: its dispatchers and its probe refuse.
    float got[7] = {};
    EXPECT_EQ(Get_Joint_Degree(a.sock, got), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Arm_Socket_State(a.sock), NQ_ERR_FILE_TRANSFER);
    store_shared(m_nOutTime, 0);  // ends the stalled body's wait, which had all the time above
    uploading.join();
    EXPECT_TRUE(stopped_during_upload);
    EXPECT_EQ(upload, NQ_ERR_SEND);  // the stalled body ran into its limit
    EXPECT_EQ(load_shared(IsSendFile), 0);
    a.sim->pause_reading(false);
}

}  // namespace nq::test
