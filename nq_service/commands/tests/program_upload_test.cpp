// Trajectory file uploads against the simulated controller's program store.
#include <atomic>
#include <thread>

#include "program_fixture.h"
#include "text_shape.h"

using namespace nq::test;

namespace {

// Uploads files from the scratch directory and compares what the controller's store received with
// what was written. An upload first sends a run_project request announcing name and size, and the
// body follows only if the answer accepts it. With save_copy set, a time-stamped copy with two
// header lines is written beside the file and sent in its place. IsSendFile marks an upload in
// progress, so tests check that it is back at 0 after success and failure alike. string_member
// gives an empty string for a member that is absent or not text.
std::string string_member(const nq::sim::Request& r, const char* key) {
    const cJSON* v = r.member(key);
    return cJSON_IsString(v) ? v->valuestring : "";
}

}  // namespace

using Upload = ProgramStoreTest;

TEST_F(Upload, FileAsItIsUnderItsBaseName) {
    const std::string content = "{\"point\":1}\r\n{\"point\":2}\r\n";
    const std::string path = write_file("traj.txt", content);
    // Starts at -1 so that the 0 expected afterwards proves the upload wrote it.
    int err_line = -1;
    ASSERT_EQ(Send_TrajectoryFile(sock_, params(path), &err_line), NQ_OK);
    EXPECT_EQ(err_line, 0);
    auto run = sim_.wait_request("run_project", kWait);
    ASSERT_TRUE(run);
    EXPECT_EQ(string_member(*run, "project_name"), "traj");
    EXPECT_EQ(int_member(*run, "file_size"), static_cast<int>(content.size()));
    // Before any connection start-up the run request carries only these.
    EXPECT_EQ(run->members, (std::vector<std::string>{"command", "project_name", "file_size", "plan_speed"}));
    ASSERT_EQ(store_->programs().size(), 1u);
    EXPECT_EQ(store_->programs()[0].body, content);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no copy written
    EXPECT_EQ(IsSendFile, 0);
}

TEST_F(Upload, TimeStampedCopyWithHeaderLines) {
    // With this set, the run request carries four more members, auto_start to only_save, after the
    // four that the plain upload sends.
    g_is_robot_type_i = 1;
    const std::string content = "a\r\nb\r\nlast line without end";
    const std::string path = write_file("traj.txt", content);
    ASSERT_EQ(Send_TrajectoryFile(sock_, params(path, 1), nullptr), NQ_OK);

    std::filesystem::path copy;
    // The copy's name holds the time and cannot be known beforehand, so it is found as the one
    // file that is not the original.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().filename() != "traj.txt") copy = e.path();
    const std::string name = copy.filename().string();
    EXPECT_TRUE(has_shape(name, "traj9999-99-99 99_99_99.txt")) << name;
    const std::string expected =
        "{\"file\":6}\r\n"
        "{\"name\":\"Folder\",\"num\":1,\"type\":3,\"enabled\":true,\"parent_number\":0}\r\n" +
        content;
    EXPECT_EQ(read_file(copy), expected);

    auto run = sim_.wait_request("run_project", kWait);
    ASSERT_TRUE(run);
    // The copy is announced by its full file name, extension included, whereas the plain upload
    // above announced "traj" without one.
    EXPECT_EQ(string_member(*run, "project_name"), name);
    // The size announced is the copy's, header lines included; the original's size would not match
    // the body that follows.
    EXPECT_EQ(int_member(*run, "file_size"), static_cast<int>(expected.size()));
    EXPECT_EQ(run->members, (std::vector<std::string>{"command", "project_name", "file_size", "plan_speed",
                                                      "auto_start", "step_flag", "save_id", "only_save"}));
    EXPECT_EQ(store_->programs().at(0).body, expected);
}

TEST_F(Upload, CopyNeedsADirectory) {
    write_file("traj.txt", "x\n");
    // A bare name has no directory part in which to place the copy. The second call has a
    // directory but no file there and gets a different status; neither may reach the run request.
    const std::string relative = "traj.txt";
    EXPECT_EQ(Send_TrajectoryFile(sock_, params(relative, 1), nullptr), NQ_ERR_UNSUPPORTED);
    EXPECT_EQ(Send_TrajectoryFile(sock_, params((dir_ / "missing.txt").string()), nullptr), NQ_ERR_FILE);
    EXPECT_TRUE(sim_.requests("run_project").empty());
    EXPECT_EQ(IsSendFile, 0);
}

TEST_F(Upload, LineCountsThroughTheLineBuffer) {
    // A line longer than the buffer is counted once per piece: 2500 characters and the line feed
    // are 2501 bytes, read as 1023, 1023 and 455, which makes 3. A last line without an end counts
    // as well.
    const struct {
        const char* name;
        std::string content;
        int lines;
    } cases[] = {
        {"empty", "", 0},
        {"last line without end", "a\nb", 2},
        {"long line in pieces of 1023", std::string(2500, 'x') + "\n", 3},
        {"many lines",
         [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "line " + std::to_string(i) + "\r\n";
             return s;
         }(),
         5000},
    };
    for (const auto& c : cases) EXPECT_EQ(countLinesInFile(write_file("f.txt", c.content).c_str()), c.lines) << c.name;
    // A file that cannot be opened gives -1, which keeps it apart from the 0 of an empty file.
    EXPECT_EQ(countLinesInFile((dir_ / "missing").string().c_str()), -1);
}

TEST_F(Upload, EmptyFileAndManyLinesArriveWhole) {
    ASSERT_EQ(Send_TrajectoryFile(sock_, params(write_file("empty.txt", "")), nullptr), NQ_OK);
    std::string many;
    // Runs until the text passes 300000 bytes, so the body is far longer than one line buffer.
    for (int i = 0; many.size() < 300000; ++i) many += "{\"point\":[" + std::to_string(i) + ",1,2,3,4,5]}\r\n";
    many.push_back('\0');  // bytes are sent as they are, a zero included
    many += "tail";
    ASSERT_EQ(Send_TrajectoryFile(sock_, params(write_file("many.txt", many)), nullptr), NQ_OK);
    const auto programs = store_->programs();
    // The empty file counts as a program too: it is announced, accepted and stored with an empty
    // body.
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].body, "");
    EXPECT_EQ(programs[1].body, many);
}

TEST_F(Upload, RefusedRunRequestSendsNoBody) {
    sim_.on("run_project", nq::sim::answer("{\"command\":\"run_project\",\"project_state\":false}"));
    const std::string path = write_file("traj.txt", "abc\r\n");
    EXPECT_EQ(Send_TrajectoryFile(sock_, params(path), nullptr), NQ_ERR_PATH_INVALID);
    // Gives a body sent in spite of the refusal time to arrive before its absence is checked.
    std::this_thread::sleep_for(100ms);
    const std::string received = sim_.received(0);
    EXPECT_EQ(received.find("abc"), std::string::npos);
    EXPECT_EQ(IsSendFile, 0);
}

TEST_F(Upload, RefusedBodyNamesItsLine) {
    const std::string path = write_file("traj.txt", "ok\nok\nreject this\nok\n");
    int err_line = 0;
    EXPECT_EQ(Send_TrajectoryFile(sock_, params(path), &err_line), NQ_ERR_PATH_INVALID);
    // Lines are numbered from 1: two good lines come first, so the refused one is 3. The refusal
    // covers the whole file, and the good lines are not stored either.
    EXPECT_EQ(err_line, 3);
    EXPECT_TRUE(store_->programs().empty());
}

// The delay of 150 ms on answers keeps an upload open long enough for calls from the main thread
// to fall inside it.
class SlowUpload : public Upload {
protected:
    void SetUp() override {
        config_.answer_delay_ms = 150;
        Upload::SetUp();
    }
};

// While one upload waits for its answers, a second upload and the dispatchers
// are turned away, and a request another thread queues meanwhile reaches the
// controller only after the body.
TEST_F(SlowUpload, HoldsTheConnectionForItsWholeDuration) {
    const std::string body = std::string(200000, 'b') + "END-OF-BODY";
    const std::string path = write_file("traj.txt", body);
    std::atomic<int> first{-1};
    std::thread upload([&] { first = Send_TrajectoryFile(sock_, params(path), nullptr); });
    // The run request's arrival shows that the upload has taken the connection; without this wait
    // the calls below could run before it started.
    ASSERT_TRUE(sim_.wait_request("run_project", kWait));
    EXPECT_EQ(Set_Plan_Speed_NonBlock(sock_, 77), NQ_OK);  // queued by this thread during the upload
    EXPECT_EQ(Send_TrajectoryFile(sock_, params(path), nullptr), NQ_ERR_FILE_TRANSFER);
    ProgramRunState state{};
    EXPECT_EQ(Get_Program_Run_State(sock_, &state), NQ_ERR_FILE_TRANSFER);
    upload.join();
    EXPECT_EQ(first, NQ_OK);
    ASSERT_TRUE(sim_.wait_request("plan_speed", kWait));
    const std::string received = sim_.received(0);
    const auto body_end = received.find("END-OF-BODY");
    ASSERT_NE(body_end, std::string::npos);
    // The opening quote matters: the run request's "plan_speed" does not match, only the queued
    // request's own member does. The wait for that request above is needed too, because a failed
    // find returns npos, which is greater than any position.
    EXPECT_GT(received.find("\"speed\":"), body_end);
    EXPECT_EQ(store_->programs().at(0).body, body);
}

// A controller that stops reading mid-body: the upload gives up with 6
// instead of waiting for room that never comes.
TEST_F(Upload, ControllerThatStopsReadingEndsTheUpload) {
    sim_.on("run_project", [this](const nq::sim::Request&) {
        // Paused from within the handler, so the request is accepted but reading stops before the
        // body is sent.
        sim_.pause_reading(true);
        return nq::sim::answer("{\"command\":\"run_project\",\"project_state\":true}");
    });
    // 48 MiB, meant to be more than the socket buffers take while nobody reads, so that the send
    // really stalls.
    const std::string path = write_file("big.txt", std::string(48 << 20, 'z'));
    EXPECT_EQ(Send_TrajectoryFile(sock_, params(path), nullptr), NQ_ERR_SEND);
    EXPECT_EQ(IsSendFile, 0);
    sim_.pause_reading(false);
}
