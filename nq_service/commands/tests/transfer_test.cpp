// File bodies on the connection, for both senders (trajectory upload and
// software update): a body that cannot leave whole ends the connection for
// writing, and a path that names no regular file is refused before anything
// is held or sent.
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <future>

#include "link/connection_table.h"
#include "nq_gen2.h"
#include "program_fixture.h"

using namespace nq::test;

namespace {

struct Sender {
    const char* name;
    const char* run_word;  // the request that announces the body
    const char* accepted;  // the controller's yes to it
};

void PrintTo(const Sender& s, std::ostream* os) { *os << s.name; }

const Sender kSenders[] = {
    {"TrajectoryUpload", "run_project", "{\"command\":\"run_project\",\"project_state\":true}"},
    {"SoftwareUpdate", "update_software", "{\"command\":\"run_update_software\",\"update_state\":true}"},
};

class Body : public ProgramStoreTest, public ::testing::WithParamInterface<Sender> {
protected:
    int send(const std::string& path) {
        if (GetParam().run_word == std::string("run_project")) return Send_TrajectoryFile(sock_, params(path), nullptr);
        return UpdataSoftWare_Block_E(sock_, path.c_str(), static_cast<int>(path.size()));
    }

    // The controller takes the announced size as body, stops reading and says yes.
    void accept_then_stop_reading() {
        sim_.on(GetParam().run_word, [this](const nq::sim::Request& r) {
            const cJSON* size = r.member("file_size");
            sim_.expect_body(r.connection, static_cast<std::size_t>(size->valuedouble),
                             [](std::string) { return nq::sim::no_answer(); });
            sim_.pause_reading(true);
            return nq::sim::answer(GetParam().accepted);
        });
    }

    // Bytes the library has queued that the controller's side has not taken.
    int unacknowledged() const {
        int n = 0;
        return ioctl(sock_, SIOCOUTQ, &n) == 0 ? n : 0;
    }

    // The connection ended for writing: the controller sees its end after the
    // bytes that left, and a later command's text never reaches it as body.
    void expect_connection_ended_for_writing() {
        EXPECT_TRUE(sim_.wait_closed(0, kWait)) << "still open, waiting for the rest of the body";
        nq::store_shared(m_nOutTime, 100);
        EXPECT_NE(Set_Plan_Speed(sock_, 77, true), NQ_OK);
        EXPECT_EQ(sim_.received(0).find("\"speed\""), std::string::npos);
        EXPECT_EQ(IsSendFile, 0);
    }
};

INSTANTIATE_TEST_SUITE_P(Senders, Body, ::testing::ValuesIn(kSenders),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is cut to 1 MB while its 32 MB body is on the way.
TEST_P(Body, FileCutWhileItIsSentEndsTheConnection) {
    nq::store_shared(m_nOutTime, 3000);  // the stall below is not the failure
    const std::string path = write_file("big.bin", std::string(32 << 20, 'z'));
    accept_then_stop_reading();
    auto result = std::async(std::launch::async, [&] { return send(path); });
    // Bytes wait in the library's socket once the controller's buffer is full:
    // the body has started.
    for (int i = 0; i < 300 && unacknowledged() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GT(unacknowledged(), 0);
    ASSERT_EQ(truncate(path.c_str(), 1 << 20), 0);
    sim_.pause_reading(false);
    EXPECT_EQ(result.get(), NQ_ERR_FILE);
    expect_connection_ended_for_writing();
}

// A controller played by the test on a local socket pair: unlike loopback TCP,
// whose buffers make room again after a while, a full socket here stays full
// until its peer reads, so a stall can be placed exactly between two pieces.
class PieceBoundary : public ::testing::TestWithParam<Sender> {
protected:
    void SetUp() override {
        NQ_API_Init(0, nullptr);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        lib_ = fds[0];
        ctl_ = fds[1];
        ASSERT_GE(nq::register_socket(lib_), 0);
        ASSERT_EQ(Init_Socket_Joint(0, lib_), 0);
        nq::store_shared(m_nOutTime, 300);
        path_ = std::filesystem::temp_directory_path() / ("nq_body_" + std::to_string(::getpid()) + ".bin");
        std::ofstream(path_, std::ios::binary) << std::string(1 << 20, 'z');
    }
    void TearDown() override {
        Arm_Socket_Close(lib_);
        ::close(ctl_);
        std::filesystem::remove(path_);
    }

    int send() {
        const std::string path = path_.string();
        if (GetParam().run_word == std::string("run_project")) {
            Send_Project_Params p{};
            path.copy(p.project_path, sizeof p.project_path - 1);
            p.project_path_len = static_cast<int>(path.size());
            return Send_TrajectoryFile(lib_, p, nullptr);
        }
        return UpdataSoftWare_Block_E(lib_, path.c_str(), static_cast<int>(path.size()));
    }

    // What the controller's side reads within limit, up to and including the
    // text until; *ended tells whether the library's side ended writing.
    std::string read_controller(const std::string& until, std::chrono::milliseconds limit, bool* ended = nullptr) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (!until.empty() && got.find(until) != std::string::npos) break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{ctl_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[65536];
            const ssize_t n = ::recv(ctl_, buf, sizeof buf, 0);
            if (n <= 0) {
                if (ended) *ended = n == 0;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    int lib_ = -1;
    int ctl_ = -1;
    std::filesystem::path path_;
};

INSTANTIATE_TEST_SUITE_P(Senders, PieceBoundary, ::testing::ValuesIn(kSenders),
                         [](const auto& info) { return std::string(info.param.name); });

// The connection is full when the body's first piece should go: no byte of it
// leaves, yet the controller already waits for the body.
TEST_P(PieceBoundary, StallBeforeAPieceEndsTheConnection) {
    auto result = std::async(std::launch::async, [&] { return send(); });
    ASSERT_NE(read_controller("\r\n", kWait).find(GetParam().run_word), std::string::npos);
    const std::string filler(4096, ' ');
    while (::send(lib_, filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
    const std::string yes = std::string(GetParam().accepted) + "\r\n";
    ASSERT_EQ(::write(ctl_, yes.data(), yes.size()), static_cast<ssize_t>(yes.size()));
    EXPECT_EQ(result.get(), NQ_ERR_SEND);

    bool ended = false;
    const std::string after = read_controller("", 30s, &ended);  // to its end, once the filler is read
    EXPECT_TRUE(ended) << "still open, waiting for the rest of the body";
    EXPECT_EQ(after.find_first_not_of(' '), std::string::npos) << "no body byte left";
    EXPECT_NE(Set_Plan_Speed(lib_, 77, true), NQ_OK);
    EXPECT_EQ(read_controller("speed", 200ms).find("speed"), std::string::npos);
    EXPECT_EQ(IsSendFile, 0);
}

// A piece stalls halfway on a controller that stopped reading: a stopping
// program's lowered m_nOutTime ends its wait, not the limit the piece began with.
TEST_P(PieceBoundary, LoweredReplyLimitEndsAStalledPiece) {
    nq::store_shared(m_nOutTime, 60000);
    auto result = std::async(std::launch::async, [&] { return send(); });
    ASSERT_NE(read_controller("\r\n", kWait).find(GetParam().run_word), std::string::npos);
    const std::string yes = std::string(GetParam().accepted) + "\r\n";
    ASSERT_EQ(::write(ctl_, yes.data(), yes.size()), static_cast<ssize_t>(yes.size()));
    ASSERT_NE(read_controller("z", kWait).find('z'), std::string::npos) << "no body";
    // The rest of the 1 MB body does not fit: the library's side fills up.
    pollfd room{lib_, POLLOUT, 0};
    for (int i = 0; i < 300 && ::poll(&room, 1, 0) > 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(::poll(&room, 1, 0), 0) << "the body never stalled";
    nq::store_shared(m_nOutTime, 0);
    // Within seconds, however busy the machine; the limit it began with is a minute.
    EXPECT_EQ(result.wait_for(5s), std::future_status::ready) << "the piece waited out the limit it began with";
    EXPECT_EQ(result.get(), NQ_ERR_SEND);
}

// FIFOs, devices and directories are refused at once with 17, before the
// connection is held or a request sent; a FIFO without a writer must not hold
// the caller.
TEST_P(Body, PathThatIsNoFileIsRefusedAtOnce) {
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir_.string(), std::string("/dev/zero")}) {
        auto result = std::async(std::launch::async, [&] { return send(path); });
        const bool returned = result.wait_for(10s) == std::future_status::ready;  // a busy machine's seconds
        if (!returned) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));      // let the blocked open go
        EXPECT_TRUE(returned) << path << " blocked the call";
        EXPECT_EQ(result.get(), NQ_ERR_FILE) << path;
    }
    EXPECT_TRUE(sim_.requests(GetParam().run_word).empty());
    EXPECT_EQ(IsSendFile, 0);
}

}  // namespace
