// Drag-teach saves on several arms: each save file holds the points of its own
// connection only, from the controller's answer on, all of them.
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "link/router_drag_teach.h"
#include "nq_gen2.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"
#include "sim_programs.h"
#include "temp_folder.h"

namespace nq::test {
namespace {

using sim::drag_teach_file;
using sim::drag_teach_save;

// Waits (bounded) until connection sock's save has ended.
void await_save_end(int sock) {
    const int idx = Get_Socket_Idx(sock);
    for (int i = 0; i < 1000 && drag_teach::is_open(idx); ++i) std::this_thread::sleep_for(10ms);
}

struct SavingArms {
    SimulatedArm& a;
    SimulatedArm& b;
};

// Two started arms whose controllers answer a save as given.
SavingArms two_saving_arms(SeveralArms& f, const sim::Reply& on_a, const sim::Reply& on_b) {
    SimulatedArm& a = f.started_arm();
    SimulatedArm& b = f.started_arm();
    a.sim->on("save_trajectory", on_a);
    b.sim->on("save_trajectory", on_b);
    return {a, b};
}

// Save_Trajectory on a thread of its own, once go (when given) is set.
std::future<int> save_on_a_thread(int sock, std::string path, const std::atomic<bool>* go = nullptr) {
    return std::async(std::launch::async, [sock, path, go] {
        while (go && !*go) std::this_thread::yield();
        int total = 0;
        return Save_Trajectory(sock, path.c_str(), &total);
    });
}

}  // namespace

void save_beside_a_streaming_save(SeveralArms& f) {
    auto [a, b] = two_saving_arms(f, drag_teach_save(200, 10ms, 1000), drag_teach_save(50, 2ms, 2000));
    ASSERT_GE(b.sock, 32);
    const sim::TempFolder dir;
    int total_a = 0, total_b = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(a.sock, dir.file("a").c_str(), &total_a), NQ_OK);
    EXPECT_EQ(total_a, 200);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Save_Trajectory(b.sock, dir.file("b").c_str(), &total_b), NQ_OK);
    EXPECT_EQ(total_b, 50);
    EXPECT_EQ(dir.read("b"), drag_teach_file(50, 2000));
    await_save_end(a.sock);
    EXPECT_EQ(dir.read("a"), drag_teach_file(200, 1000));
}

void saves_at_the_same_moment(SeveralArms& f) {
    auto [a, b] = two_saving_arms(f, drag_teach_save(25, 10ms, 1000), drag_teach_save(25, 10ms, 2000));
    ASSERT_GE(b.sock, 32);
    const sim::TempFolder dir;
    std::atomic<bool> go{false};
    auto on_a = save_on_a_thread(a.sock, dir.file("a"), &go);
    auto on_b = save_on_a_thread(b.sock, dir.file("b"), &go);
    go = true;
    EXPECT_EQ(on_a.get(), NQ_OK);
    EXPECT_EQ(on_b.get(), NQ_OK);
    EXPECT_EQ(dir.read("a"), drag_teach_file(25, 1000));
    EXPECT_EQ(dir.read("b"), drag_teach_file(25, 2000));
}

// The controller sends the rest of the first save's points before it answers
// the second save: none of them goes into the second file, nor counts there.
void second_save_after_the_first_ones_points(SeveralArms& f) {
    SimulatedArm& a = f.started_arm();
    ASSERT_GE(a.sock, 32);
    std::atomic<int> asked{0};
    a.sim->on("save_trajectory", [&](const sim::Request&) {
        return ++asked == 1 ? drag_teach_save(100, 10ms, 1000) : drag_teach_save(50, 2ms, 2000, 1000ms);
    });
    const sim::TempFolder dir;
    int total = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(a.sock, dir.file("first").c_str(), &total), NQ_OK);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Save_Trajectory(a.sock, dir.file("second").c_str(), &total), NQ_OK);
    EXPECT_EQ(total, 50);
    EXPECT_EQ(dir.read("second"), drag_teach_file(50, 2000));
}

// A close ends the save of its connection at once (a save waiting on it
// returns 5, as every wait a close ends); another connection's save goes on to
// its last point.
void close_ends_only_its_own_save(SeveralArms& f) {
    auto [a, b] = two_saving_arms(f, drag_teach_save(100, 10ms, 1000), drag_teach_save(50, 10ms, 2000));
    ASSERT_GE(b.sock, 32);
    const sim::TempFolder dir;
    int total_b = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(b.sock, dir.file("b").c_str(), &total_b), NQ_OK);
    auto on_a = save_on_a_thread(a.sock, dir.file("a"));
    const int idx_a = Get_Socket_Idx(a.sock);
    for (int i = 0; i < 300 && drag_teach::count(idx_a) < 5; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GE(drag_teach::count(idx_a), 5);
    Arm_Socket_Close(a.sock);
    EXPECT_FALSE(drag_teach::is_open(idx_a));
    EXPECT_EQ(on_a.get(), NQ_ERR_NO_CONNECTION);
    a.sock = -1;
    const std::string kept = dir.read("a");
    EXPECT_GE(kept.size(), drag_teach_file(5, 1000).size());
    EXPECT_EQ(kept, drag_teach_file(100, 1000).substr(0, kept.size()));  // its own points, in order
    await_save_end(b.sock);
    EXPECT_EQ(dir.read("b"), drag_teach_file(50, 2000));
}

}  // namespace nq::test

namespace nq::test {

// Three arms save into one path at the same moment: one save takes the file,
// the others get 22 before their controller is asked, and the file holds all
// the points of the save that took it and no other's. While a save runs, a
// save into its file under another name (a hard link) is refused alike; once
// it ended, the file may be saved into again.
void save_into_a_file_another_save_writes(SeveralArms& f) {
    SimulatedArm* arms[3] = {};
    for (int i = 0; i < 3; ++i) {
        arms[i] = &f.started_arm();
        ASSERT_GE(arms[i]->sock, 32);
        arms[i]->sim->on("save_trajectory", drag_teach_save(30, 10ms, 1000 * (i + 1)));
    }
    const sim::TempFolder dir;
    std::atomic<bool> go{false};
    std::future<int> saves[3];
    for (int i = 0; i < 3; ++i) saves[i] = save_on_a_thread(arms[i]->sock, dir.file("one"), &go);
    go = true;
    int took = -1;
    for (int i = 0; i < 3; ++i) {
        const int st = saves[i].get();
        if (st == NQ_OK) {
            EXPECT_EQ(took, -1) << "two saves took one file";
            took = i;
        } else {
            EXPECT_EQ(st, NQ_ERR_SAVE_FILE) << "arm " << i;
            EXPECT_TRUE(arms[i]->sim->requests("save_trajectory").empty()) << "arm " << i << "'s controller was asked";
        }
    }
    ASSERT_GE(took, 0) << "no save took the file";
    EXPECT_EQ(dir.read("one"), drag_teach_file(30, 1000 * (took + 1)));

    SimulatedArm& a = *arms[0];
    SimulatedArm& b = *arms[1];
    a.sim->on("save_trajectory", drag_teach_save(100, 10ms, 5000));
    int total = 0;
    ASSERT_EQ(Save_Drag_Teach_File_NonBlock(a.sock, dir.file("two").c_str(), &total), NQ_OK);
    ASSERT_EQ(::link(dir.file("two").c_str(), dir.file("two-link").c_str()), 0);
    const std::size_t b_asked = b.sim->requests("save_trajectory").size();
    EXPECT_EQ(Save_Trajectory(b.sock, dir.file("two-link").c_str(), &total), NQ_ERR_SAVE_FILE);
    EXPECT_EQ(b.sim->requests("save_trajectory").size(), b_asked);
    await_save_end(a.sock);
    EXPECT_EQ(dir.read("two"), drag_teach_file(100, 5000));
    EXPECT_EQ(Save_Trajectory(b.sock, dir.file("two-link").c_str(), &total), NQ_OK);
    EXPECT_EQ(dir.read("two"), drag_teach_file(30, 2000));
}

}  // namespace nq::test
