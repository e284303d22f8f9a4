// The sim_controller program's command line: help, refused options, a port in
// use, a free port chosen by the system and shown in its start line, the log
// of every request received, and an object between the gripper's fingers.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim_controller.h"
#include "sim_test_client.h"
#include "temp_folder.h"

// Runs the built sim_controller program as a child process and checks what a user would see: its
// output, exit status, listening port and request log. Program starts the child and collects its
// two streams; finish() reads them to the end, reaps the child and hands back a Finished. Tests of
// a listening program first read the start line for the port, then connect as clients, and send
// SIGTERM before finish(), which would otherwise run into its time limits and kill the child.
extern char** environ;

namespace nq::sim {
namespace {

// The status stays -1 as well when a signal ended the program, so a test expecting 0 after SIGTERM
// also checks that the program catches the signal and returns normally.
struct Finished {
    int status = -1;  // exit status; -1 when it did not exit by itself
    std::string out, err;
};

// The program with args; its standard output and error read through pipes.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        // The path goes in before the pointers below are taken, since an insert can move the
        // strings and leave earlier pointers dangling.
        args.insert(args.begin(), NQ_SIM_CONTROLLER);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        if (pipe(out_) != 0 || pipe(err_) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out_[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err_[1], 2);
        // The result is an error number, not -1 with errno. A pid_ of -1 means there is no child
        // to kill or wait for, and finish() then reports status -1.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its copies of the write ends. While it held one, the pipe would
        // never reach its end, and the reads in finish() would stop only at their 10 s timeout.
        close(out_[1]);
        close(err_[1]);
    }
    // Covers a test that leaves early through a failed ASSERT: the child is killed and then
    // reaped, so no listening program or zombie stays behind. After finish() pid_ is -1 and only
    // the pipes are left to close.
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_[0]);
        close(err_[0]);
    }

    // Standard output up to its first line end (within 10 s).
    std::string first_line() {
        const auto until = Clock::now() + std::chrono::seconds(10);
        // One read may bring more than the first line. The surplus stays in out, so finish() still
        // returns the whole output.
        while (out.find('\n') == std::string::npos && Clock::now() < until && read_some(out_[0], &out)) {
        }
        // Without a line end, find gives npos and substr returns whatever came so far, possibly
        // nothing.
        return out.substr(0, out.find('\n'));
    }

    // Reads both streams to their end and waits for the exit.
    Finished finish() {
        // A stream ends when the program exits and its write end closes, so the wait for the exit
        // below is normally short.
        while (read_some(out_[0], &out)) {
        }
        while (read_some(err_[0], &err)) {
        }
        Finished f;
        int status = 0;
        // A program that does not end by itself within 10 s is killed (status -1).
        const auto until = Clock::now() + std::chrono::seconds(10);
        // waitpid with WNOHANG returns 0 while the child runs, so done equals pid_ only once the
        // child has been reaped; after a timeout it is still 0 and the kill below applies.
        pid_t done = 0;
        while (pid_ > 0 && (done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < until) usleep(10000);
        if (done == pid_ && WIFEXITED(status)) f.status = WEXITSTATUS(status);
        if (done != pid_ && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // The child is reaped and its number may be used again by the system, so the destructor
        // must not signal it.
        pid_ = -1;
        f.out = out;
        f.err = err;
        return f;
    }
    void signal(int number) { kill(pid_, number); }

    std::string out, err;

private:
    static bool read_some(int fd, std::string* into) {
        // poll also reports a closed write end, in which case read returns 0 and ends the caller's
        // loop. A false result therefore means end of stream, an error or 10 s of silence.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        into->append(buf, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int out_[2] = {-1, -1};
    int err_[2] = {-1, -1};
};

int lines(const std::string& text) {
    int n = 0;
    // The comparison adds 1 for a line end and 0 otherwise, so text after the last line end is not
    // counted: "a\nb" gives 1.
    for (char c : text) n += c == '\n';
    return n;
}

TEST(SimControllerProgram, HelpPrintsEveryOptionAndExitsZero) {
    const Finished f = Program({"--help"}).finish();
    EXPECT_EQ(f.status, 0);
    // The line end and two spaces before each option require it to start its own indented line; a
    // mention inside another option's text would not match.
    for (const char* option :
         {"--port N", "--address A", "--joints 6|7", "--gripper-object N", "--record FILE", "--help"})
        EXPECT_NE(f.out.find("\n  " + std::string(option)), std::string::npos) << option << " in:\n" << f.out;
    EXPECT_EQ(f.err, "");
}

TEST(SimControllerProgram, RefusesUnknownOptionsAndBadValuesWithTheUsage) {
    const TempFolder folder;
    // The rows cover missing values, trailing characters, numbers just past a limit (65536 is one
    // above the highest port), a fraction, a bare argument, and a log file whose folder does not
    // exist.
    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--port"},
                                                       {"--port", "80x"},
                                                       {"--port", "65536"},
                                                       {"--joints", "5"},
                                                       {"8080"},
                                                       {"--gripper-object"},
                                                       {"--gripper-object", "0"},
                                                       {"--gripper-object", "1001"},
                                                       {"--gripper-object", "40.5"},
                                                       {"--record"},
                                                       {"--record", ""},
                                                       {"--record", folder.file("missing/requests.jsonl")}};
    for (const auto& args : bad) {
        const Finished f = Program(args).finish();
        // A refused command line ends with 2, which sets it apart from the 1 of a port in use.
        EXPECT_EQ(f.status, 2) << args[0];
        // The first line names what was refused.
        EXPECT_NE(f.err.substr(0, f.err.find('\n')).find(args[0]), std::string::npos) << args[0] << ":\n" << f.err;
        EXPECT_NE(f.err.find("usage: sim_controller"), std::string::npos) << args[0] << ":\n" << f.err;
        EXPECT_EQ(f.out, "") << args[0];
    }
}

TEST(SimControllerProgram, PortInUseIsOneLineNamingThePortAndStatusOne) {
    SimController holder;  // keeps its port bound
    const std::string port = std::to_string(holder.port());
    const Finished f = Program({"--port", port}).finish();
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(lines(f.err), 1) << f.err;
    EXPECT_NE(f.err.find("port " + port), std::string::npos) << f.err;
    // The usual report of an uncaught C++ exception contains these two words; their absence shows
    // that the bind failure was handled and reported by the program itself.
    EXPECT_EQ(f.err.find("terminate"), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("what()"), std::string::npos) << f.err;
}

TEST(SimControllerProgram, PortZeroListensOnAFreePortShownInTheStartLine) {
    Program p({"--port", "0", "--joints", "7"});
    const std::string line = p.first_line();
    const std::string prefix = "sim_controller: listening on 127.0.0.1:";
    // rfind with start 0 can match only at the beginning, so this tests that the line starts with
    // the prefix.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // atoi stops at the first character that is not a digit, so the text after the port does no
    // harm.
    const int port = std::atoi(line.c_str() + prefix.size());
    ASSERT_GT(port, 0) << line;
    EXPECT_NE(line.find("(7 joints)"), std::string::npos) << line;
    // A successful connection shows that the printed port is the one really being listened on.
    const int fd = connect_to(static_cast<uint16_t>(port));
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish().status, 0);
}

// The port in the program's start line; 0 when the line has none.
int listening_port(Program& p) {
    // A 0 also covers a start line that never came, since first_line() is then empty; callers
    // assert a port above 0.
    const std::string line = p.first_line();
    const std::string prefix = "sim_controller: listening on 127.0.0.1:";
    return line.rfind(prefix, 0) == 0 ? std::atoi(line.c_str() + prefix.size()) : 0;
}

// Sends text + "\r\n" and returns the reply line that contains want (within 5 s).
std::string ask(int fd, const std::string& text, const std::string& want) {
    if (!test::send_text(fd, text + "\r\n")) return "";
    std::string got;
    const auto until = Clock::now() + std::chrono::seconds(5);
    // The replies come in pieces and may follow other lines, so bytes are gathered in 50 ms reads
    // until want turns up anywhere among them.
    while (got.find(want) == std::string::npos && Clock::now() < until)
        got += test::read_for(fd, std::chrono::milliseconds(50)).bytes;
    const std::size_t at = got.find(want);
    if (at == std::string::npos) return "";
    // The last line end before the match marks where its line starts. In "A\r\nB want\r\n" the
    // match is at 5 and the previous end at 1, so begin is 3 and "B want" is returned.
    const std::size_t previous_end = got.rfind("\r\n", at);
    const std::size_t begin = previous_end == std::string::npos ? 0 : previous_end + 2;
    return got.substr(begin, got.find("\r\n", at) - begin);
}

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Printing both sides the same way lets requests be compared by content, whatever their spacing.
// cJSON allocates the text, so cJSON_free must release it; a failed print gives an empty string.
std::string compact(const cJSON* item) {
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(item), cJSON_free);
    return text ? text.get() : "";
}

TEST(SimControllerProgram, RecordsEveryRequestAsAJsonLineAsItComes) {
    const TempFolder folder;
    const std::string log = folder.file("requests.jsonl");
    Program p({"--port", "0", "--record", log});
    const int port = listening_port(p);
    ASSERT_GT(port, 0) << p.out;
    test::Client first(static_cast<uint16_t>(port));
    test::Client second(static_cast<uint16_t>(port));
    ASSERT_GE(first.fd(), 0);
    ASSERT_GE(second.fd(), 0);
    const std::string state = R"({"command":"get_current_arm_state"})";
    const std::string canfd = R"({"command":"movej_canfd","joint":[1000,0,0,0,0,0],"follow":false,"expand":0})";
    const std::string degrees = R"({"command":"get_joint_degree"})";
    // Not JSON, answered by nobody: the request after it shows it was taken.
    ASSERT_TRUE(test::send_text(first.fd(), "not \"json\"\r\n"));
    // Each ask waits for its reply before the next request goes out, which fixes the order of the
    // log lines even across two connections.
    ASSERT_NE(ask(first.fd(), state, "current_arm_state"), "");
    ASSERT_NE(ask(second.fd(), canfd, "joint_state"), "");
    ASSERT_NE(ask(first.fd(), degrees, "joint_degree"), "");

    // Read while the program runs: each line is there once its request was answered.
    std::istringstream lines(folder.read("requests.jsonl"));
    const struct {
        int connection;
        // Text that is not JSON is logged as a JSON string, hence the escaped quotes in the first
        // row.
        std::string request;  // as the line carries it, printed compactly
    } expected[] = {{0, "\"not \\\"json\\\"\""}, {0, state}, {1, canfd}, {0, degrees}};
    double previous = 0;
    std::string line;
    for (const auto& e : expected) {
        ASSERT_TRUE(std::getline(lines, line)) << e.request;
        const JsonPtr entry(cJSON_Parse(line.c_str()), cJSON_Delete);
        ASSERT_TRUE(cJSON_IsObject(entry.get())) << line;
        EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItemCaseSensitive(entry.get(), "connection")), e.connection)
            << line;
        const double t = cJSON_GetNumberValue(cJSON_GetObjectItemCaseSensitive(entry.get(), "t"));
        // Equal times are accepted, as two requests may fall on the same clock reading. A missing
        // "t" reads as NaN, and a comparison with NaN fails the check.
        EXPECT_GE(t, previous) << line;
        previous = t;
        const JsonPtr sent(cJSON_Parse(e.request.c_str()), cJSON_Delete);
        EXPECT_EQ(compact(cJSON_GetObjectItemCaseSensitive(entry.get(), "request")), compact(sent.get())) << line;
    }
    // Four requests give exactly four lines, so connecting or answering adds none.
    EXPECT_FALSE(std::getline(lines, line)) << line;
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish().status, 0);
}

TEST(SimControllerProgram, GripperObjectStopsAGraspOnIt) {
    Program p({"--port", "0", "--gripper-object", "400"});
    const int port = listening_port(p);
    ASSERT_GT(port, 0) << p.out;
    test::Client c(static_cast<uint16_t>(port));
    // Waiting for the trajectory notice, not just a first reply, means the state is asked for
    // after the grasp has ended.
    ASSERT_NE(ask(c.fd(), R"({"command":"set_gripper_pick","speed":1000,"force":150,"block":true})",
                  "current_trajectory_state"),
              "");
    const std::string state = ask(c.fd(), R"({"command":"get_gripper_state"})", "get_gripper_state");
    // The fingers stop at the object's 400 instead of closing fully, and the force stays at the
    // 150 the pick asked for.
    EXPECT_NE(state.find("\"actpos\":400"), std::string::npos) << state;
    EXPECT_NE(state.find("\"mode\":2"), std::string::npos) << state;
    EXPECT_NE(state.find("\"current_force\":150"), std::string::npos) << state;
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish().status, 0);
}

}  // namespace
}  // namespace nq::sim
