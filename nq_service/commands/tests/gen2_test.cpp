// Second-generation commands, the software update and the drag-teach save file.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <thread>

#include "link/router_drag_teach.h"
#include "nq_gen2.h"
#include "nq_waypoints.h"
#include "program_fixture.h"

using namespace nq::test;

using Gen2 = ProgramStoreTest;

TEST_F(Gen2, RequestsCarryTheirValuesAsTheControllerReadsThem) {
    sim_.on("set_IO_mode", nq::sim::answer("{\"command\":\"set_IO_mode\",\"set_state\":true}"));
    sim_.on("set_DO_state", nq::sim::answer("{\"command\":\"set_DO_state\",\"set_state\":true}"));
    sim_.on("set_voltage", nq::sim::answer("{\"command\":\"set_voltage\",\"state\":true}"));
    EXPECT_EQ(Set_IO_Mode_NC_E(sock_, 3, 2), NQ_OK);
    EXPECT_EQ(Set_IO_Mode_NC_E(sock_, 3, 1), NQ_OK);
    EXPECT_EQ(Set_IO_State_NC_E(sock_, 4, 5), NQ_OK);
    EXPECT_EQ(Set_Controller_Voltage_NC_E(sock_, 2, true), NQ_OK);
    // The last argument picks the request by order of arrival: mode 2 went out first as 0, mode 1
    // second as 1.
    EXPECT_EQ(int_member(*sim_.wait_request("set_IO_mode", kWait, 0), "IO_mode"), 0);
    EXPECT_EQ(int_member(*sim_.wait_request("set_IO_mode", kWait, 1), "IO_mode"), 1);
    // The state passed was 5, and it goes out as 0.
    EXPECT_EQ(int_member(*sim_.wait_request("set_DO_state", kWait), "state"), 0);
    EXPECT_TRUE(cJSON_IsTrue(sim_.wait_request("set_voltage", kWait)->member("start_enable")));
}

// Their replies carry the first-generation words and still reach them.
TEST_F(Gen2, QueriesTakeTheSharedReplyWords) {
    sim_.on("get_IO_state", nq::sim::answer("{\"state\":\"IO_state\",\"IO_Mode\":1,\"IO_state\":1}"));
    sim_.on("get_voltage", nq::sim::answer("{\"state\":\"voltage_state\",\"voltage_type\":3}"));
    // These start values differ from the scripted 1, 1 and 3, so a match below shows that the
    // replies were written through the pointers.
    int mode = -1, state = -1;
    uint8_t voltage = 0;
    const int io = Get_IO_State_NC_E(sock_, 1, &mode, &state);
    const int volt = Get_Controller_Voltage_NC_E(sock_, &voltage);
    int run_mode = 0, version = 0;
    EXPECT_EQ(Get_Arm_Run_Mode(sock_, &run_mode), NQ_OK);
    EXPECT_EQ(run_mode, 1);
    EXPECT_EQ(Get_Tool_Hardware_Version_E(sock_, &version), NQ_OK);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(Set_Arm_Run_Mode(sock_, 1), NQ_OK);
    EXPECT_EQ(Auto_Set_Joint_Limit_E(sock_, 1), NQ_ERR_CONTROLLER_FALSE);  // no automatic limits simulated
    EXPECT_EQ(Set_Online_Next_E(sock_), NQ_OK);
    EXPECT_EQ(Set_Lift_Version_E(sock_, 2), NQ_OK);
    EXPECT_EQ(Set_Sale_Version_E(sock_, 2), NQ_OK);
    EXPECT_EQ(io, NQ_OK);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(volt, NQ_OK);
    EXPECT_EQ(voltage, 3);
    EXPECT_EQ(SuspendQueue, 0);
}

TEST_F(Gen2, NullPointersAndPopupWithoutAnswer) {
    EXPECT_EQ(Get_Controller_Voltage_NC_E(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Controller_IP_NC_E(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Save_Trajectory(sock_, nullptr, nullptr), NQ_ERR_ARGUMENT);
    // This has to come before the popup call, whose own request would otherwise be counted.
    EXPECT_FALSE(sim_.wait_requests(1, 100ms));
    EXPECT_EQ(Set_Popup_NonBlock_E(sock_), NQ_OK);
    EXPECT_TRUE(cJSON_IsTrue(sim_.wait_request("popup", kWait)->member("popup_result")));
    Set_Popup_State_E(1, 7);
    int shown = 0, pos = 0;
    EXPECT_EQ(Get_Popup_State_E(&shown, &pos), 0);
    EXPECT_EQ(pos, 7);
}

// The exported send-and-wait forms have no dispatcher in front of them when
// called directly: a null out-record or path is refused before anything is sent.
TEST_F(Gen2, SendAndWaitFormsRefuseNullPointersUnsent) {
    sim_.on_other([](const nq::sim::Request&) { return nq::sim::answer("{\"state\":\"ok\"}"); });
    int n = 0;
    // Wrapping the calls in lambdas gives differing signatures one type, so a single loop can
    // check them. The index in the failure message tells which entry broke.
    const std::function<int()> calls[] = {
        [&] { return Get_Program_Trajectory_List_Block(sock_, nullptr); },
        [&] { return Get_Program_Run_State_Block(sock_, nullptr); },
        [&] { return Get_Default_run_program_Block(sock_, nullptr); },
        [&] { return Given_Global_Waypoint_Block(sock_, "home", nullptr); },
        [&] { return Get_Global_Point_List_Block(sock_, nullptr); },
        [&] { return Get_IO_State_NC_Block_E(sock_, 1, &n, nullptr); },
        [&] { return Get_Controller_Voltage_Block_NC_E(sock_, nullptr); },
        [&] { return Get_Arm_Run_Mode_Block_NC_E(sock_, nullptr); },
        [&] { return Get_Tool_Hardware_Version_Block_E(sock_, nullptr); },
        [&] { return Save_Drag_Teach_File_Block_NC_E(sock_, nullptr, &n); },
        [&] { return Save_Drag_Teach_File_NonBlock(sock_, "/tmp/x", nullptr); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), NQ_ERR_ARGUMENT) << "call " << i;
    EXPECT_FALSE(sim_.wait_requests(1, 100ms));
    // The last two entries belong to the save file. The final one has a usable path and lacks only
    // the count pointer, so it must be refused before the file is opened.
    EXPECT_FALSE(nq::drag_teach::is_open());
}

TEST_F(Gen2, UpdateSendsTheFileAndItsEscapedName) {
    const std::string image(150000, '\x5a');
    // The quotes in the name must be escaped in the JSON request. Parsing undoes the escaping, so
    // the member read back below equals the plain name.
    const std::string path = write_file("fw \"v2\".bin", image);
    // A value left over from an earlier update. Starting from 5 makes the final check for 0 prove
    // a reset.
    nq::store_shared(m_update_scale, 5);
    EXPECT_EQ(UpdataSoftWare_Block_E(sock_, path.c_str(), static_cast<int>(path.size())), NQ_OK);
    auto run = sim_.wait_request("update_software", kWait);
    ASSERT_TRUE(run && run->json);
    EXPECT_STREQ(cJSON_GetStringValue(run->member("update_name")), "fw \"v2\".bin");
    EXPECT_EQ(int_member(*run, "file_size"), 150000);
    // The comparison is exact, in order as well as content: an added, missing or moved member
    // fails it.
    EXPECT_EQ(run->members, (std::vector<std::string>{"command", "file_size", "update_name"}));
    EXPECT_EQ(run->raw.find('\n'), std::string::npos);  // one compact line
    EXPECT_EQ(store_->last_update_body(), image);
    EXPECT_EQ(m_update_scale, 0);
    EXPECT_EQ(IsSendFile, 0);
}

TEST_F(Gen2, UpdateRefusalsBeforeAnythingIsSent) {
    const std::string empty = write_file("empty.bin", "");
    const std::string image = write_file("fw.bin", "data");
    // 240 characters still fit the usual limit of 255 for one file name, so the file can be
    // created and the refusal is not caused by a missing file.
    const std::string long_name = write_file(std::string(240, 'n'), "data");
    const struct {
        const char* what;
        std::string path;
        // Passed separately from the path and not always its real size: the row for a length above
        // 300 gives a short, existing path with 301, so the limit is applied to this argument.
        int len;
        int status;
    } cases[] = {
        {"empty file", empty, static_cast<int>(empty.size()), NQ_ERR_FILE},
        {"missing file", image + ".gone", static_cast<int>(image.size()) + 5, NQ_ERR_FILE},
        {"no separator", "fw.bin", 6, NQ_ERR_PATH_INVALID},
        {"length above 300", image, 301, NQ_ERR_PATH_TOO_LONG},
        {"name too long for the request", long_name, static_cast<int>(long_name.size()), NQ_ERR_PATH_TOO_LONG},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdataSoftWare_Block_E(sock_, c.path.c_str(), c.len), c.status) << c.what;
    // Must stand before the last case, which does send a request.
    EXPECT_FALSE(sim_.wait_requests(1, 100ms));
    // Here the request goes out and the controller turns it down, which comes back as the same
    // status as a path without a separator.
    sim_.on("update_software", nq::sim::answer("{\"command\":\"run_update_software\",\"update_state\":false}"));
    EXPECT_EQ(UpdataSoftWare_Block_E(sock_, image.c_str(), static_cast<int>(image.size())), NQ_ERR_PATH_INVALID);
}

TEST_F(Gen2, SaveFileReceivesTheAnnouncedPointsThenCloses) {
    const std::string path = (dir_ / "drag.txt").string();
    int total = 0;
    ASSERT_EQ(Save_Trajectory(sock_, path.c_str(), &total), NQ_OK);
    EXPECT_EQ(total, 3);
    // The call returns before the points are all in, so this polls for up to 3 seconds (300 times
    // 10 ms). Nothing here closes the file: the save does so itself after the third announced
    // point.
    for (int i = 0; i < 300 && nq::drag_teach::is_open(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(nq::drag_teach::is_open());
    EXPECT_EQ(read_file(path), "{\"point\":[0,0,0,0,0,0]}\n{\"point\":[1,0,0,0,0,0]}\n{\"point\":[2,0,0,0,0,0]}\n");
}

TEST_F(Gen2, FailedSaveLeavesNoFileOpen) {
    int total = -1;
    // A bare name without a separator is refused, and the next check makes sure that nothing was
    // created in the working directory.
    EXPECT_EQ(Save_Trajectory(sock_, "drag.txt", &total), NQ_ERR_PATH_INVALID);
    EXPECT_FALSE(std::filesystem::exists("drag.txt"));
    const std::string path = (dir_ / "refused.txt").string();
    sim_.on("save_trajectory",
            nq::sim::answer("{\"command\":\"save_trajectory\",\"save_state\":false,\"total_num\":0}"));
    EXPECT_EQ(Save_Trajectory(sock_, path.c_str(), &total), NQ_ERR_SAVE_REFUSED);
    EXPECT_FALSE(nq::drag_teach::is_open());
    // With no reply at all the send ends in a time-out, and the file must be closed on that way
    // out too.
    sim_.on("save_trajectory", nq::sim::no_answer());
    EXPECT_EQ(Save_Drag_Teach_File_NonBlock(sock_, path.c_str(), &total), NQ_ERR_TIMEOUT);
    EXPECT_FALSE(nq::drag_teach::is_open());
}

// A save that replaces one still waiting for points gets its own full count.
TEST_F(Gen2, NewSaveAfterAnUnfinishedOneCountsAfresh) {
    // Three points are announced but only one is sent, so this save stays open at one of three.
    sim_.on("save_trajectory",
            nq::sim::answer("{\"command\":\"save_trajectory\",\"save_state\":true,\"total_num\":3}") +
                nq::sim::answer("{\"point\":[9,9,9,9,9,9]}"));
    int total = 0;
    const std::string first = (dir_ / "first.txt").string();
    ASSERT_EQ(Save_Trajectory(sock_, first.c_str(), &total), NQ_OK);
    // Waits until the first save has counted its point. Without this the second save could begin
    // with nothing to carry over, and the test would prove little.
    for (int i = 0; i < 300 && nq::drag_teach::count(Get_Socket_Idx(sock_)) < 1; ++i) std::this_thread::sleep_for(10ms);
    store_ = nq::sim::install_program_store(sim_);  // the default answer: three points
    const std::string second = (dir_ / "second.txt").string();
    ASSERT_EQ(Save_Trajectory(sock_, second.c_str(), &total), NQ_OK);
    for (int i = 0; i < 300 && nq::drag_teach::is_open(); ++i) std::this_thread::sleep_for(10ms);
    // A count carried over from the first save would reach three after two new points and close
    // the file without the last line. A point of nines would mean that data of the first save got
    // in.
    EXPECT_EQ(read_file(second), "{\"point\":[0,0,0,0,0,0]}\n{\"point\":[1,0,0,0,0,0]}\n{\"point\":[2,0,0,0,0,0]}\n");
}

// A file system that fills up during a save (a file size limit here): the
// point that does not fit is not kept, not even in part, the save ends there,
// and the save's result says so. Later points are not written.
TEST_F(Gen2, SaveThatCannotWriteAPointEndsWithTheSaveFileStatus) {
    // Numbers from 10 to 49 keep all points equally long: 24 characters, 25 with the newline.
    // Eight points take 200 bytes, so a limit of 205 leaves 5 bytes for the start of the ninth.
    std::vector<std::string> points;
    for (int i = 10; i < 50; ++i) points.push_back("{\"point\":[" + std::to_string(i) + ",0,0,0,0,0]}");
    nq::sim::Reply reply = nq::sim::answer("{\"command\":\"save_trajectory\",\"save_state\":true,\"total_num\":40}");
    for (const std::string& p : points) reply = reply + nq::sim::answer(p);
    sim_.on("save_trajectory", reply);
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += points[static_cast<std::size_t>(i)] + "\n";
    const struct {
        const char* what;
        rlim_t room;
        std::string kept;
    } cases[] = {
        {"room for eight points and the start of the ninth", eight.size() + 5, eight},
        {"room for the start of the first point only", 5, ""},
    };

    // Both cases use the same path. The second expects an empty file, so the eight points kept by
    // the first must be gone as well.
    const std::string path = (dir_ / "drag.txt").string();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    for (const auto& c : cases) {
        int total = 0;
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
        // process can raise the soft one again.
        small.rlim_cur = c.room;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int st = Save_Trajectory(sock_, path.c_str(), &total);
        // The limit applies to the whole process, so it is lifted right after the save, before
        // other code writes files.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(st, NQ_ERR_SAVE_FILE) << c.what;
        // The total is still the announced 40, not the number of points kept, so a caller has to
        // go by the status.
        EXPECT_EQ(total, 40) << c.what;
        EXPECT_FALSE(nq::drag_teach::is_open()) << c.what;
        // By the time this is answered the 40 points have been received, so one written after the
        // failure would show up in the file read next.
        ASSERT_EQ(Set_Plan_Speed(sock_, 50, true), NQ_OK);  // answered after the last point
        EXPECT_EQ(read_file(path), c.kept) << c.what;
    }
}

// The receive thread serves every connection and writes the points: a FIFO that
// nobody reads, or a device, could hold it in a write. A path that names no
// regular file is refused before the controller is asked, by every save form.
TEST_F(Gen2, SaveToAPathThatIsNoRegularFileIsRefusedUnasked) {
    // More points than a pipe holds, so a FIFO would fill if it were taken.
    nq::sim::Reply reply = nq::sim::answer("{\"command\":\"save_trajectory\",\"save_state\":true,\"total_num\":3000}");
    // Written out with newlines, these points come to 79890 bytes, above the 65536 that a Linux
    // pipe holds by default.
    for (int i = 0; i < 3000; ++i) {
        const nq::sim::Reply point = nq::sim::answer("{\"point\":[" + std::to_string(i) + ",0,0,0,0,0]}");
        reply.insert(reply.end(), point.begin(), point.end());
    }
    sim_.on("save_trajectory", reply);
    const std::string fifo = (dir_ / "drag.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    using Save = int (*)(int, const char*, int*);
    // The three forms share one signature, so each of them is tried on a FIFO, a character device
    // and a directory: nine calls.
    const Save forms[] = {Save_Trajectory, Save_Drag_Teach_File_Block_NC_E, Save_Drag_Teach_File_NonBlock};
    for (const std::string& path : {fifo, std::string("/dev/null"), dir_.string()}) {
        for (Save save : forms) {
            int total = -1;
            EXPECT_EQ(save(sock_, path.c_str(), &total), NQ_ERR_FILE) << path;
            // A refusal leaves the caller's total untouched.
            EXPECT_EQ(total, -1) << path;
            EXPECT_FALSE(nq::drag_teach::is_open()) << path;
        }
    }
    // A request queued before this one would have arrived first.
    ASSERT_EQ(Set_Plan_Speed(sock_, 50, true), NQ_OK);
    EXPECT_TRUE(sim_.requests("save_trajectory").empty());

    // A second connection shows that the receive thread is still serving: were it held in a write,
    // this command would get no answer.
    const int other = nq::sim::connect_to(sim_.port());
    ASSERT_GT(other, 0);
    ASSERT_GE(nq::register_socket(other), 0);
    EXPECT_EQ(Set_Plan_Speed(other, 50, true), NQ_OK);
    Arm_Socket_Close(other);
}
