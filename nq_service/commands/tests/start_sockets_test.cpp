// What Arm_Socket_Start's sockets may do beyond the connection: stay out of child
// programs, and never stand on a port other than the one named.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/realtime.h"
#include "link/recv_wake.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_link.h"
#include "nq_status.h"
#include "push_socket.h"
#include "sim_controller.h"
#include "startup_profile.h"

extern char** environ;

using namespace std::chrono_literals;
using nq::sim::StartupProfile;
using nq::test::push_port;
using nq::test::push_socket;

namespace {

// A wait that should end long before this has hung (a busy machine stretches one to seconds).
constexpr nq::sim::Millis kSocketsWait = 30000ms;

// What descriptor fd of process pid refers to ("socket:[123]", a path, ...); "" when closed.
std::string fd_target(const std::string& pid, int fd) {
    char target[256] = {};
    const std::string link = "/proc/" + pid + "/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A child program the caller started: it lives until the object goes.
class Child {
public:
    explicit Child(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class StartSockets : public ::testing::Test {
protected:
    void SetUp() override {
        NQ_API_Init(0, nullptr);
        // Every start-up query is answered: wait for the answers as long as a busy machine may make them.
        nq::store_shared(m_nOutTime, 30000);
        nq::store_shared(m_nOutTime_max, 100);  // the state getter's wait for a push that never comes
        sim_.on("set_realtime_push", nq::sim::answer("{\"command\":\"set_realtime_push\",\"state\":true}"));
    }
    int start(const StartupProfile& p) {
        nq::sim::install_startup_profile(sim_, p);
        sim_.on("set_realtime_push", nq::sim::answer("{\"command\":\"set_realtime_push\",\"state\":true}"));
        return Arm_Socket_Start("127.0.0.1", sim_.port(), 5000);
    }
    static StartupProfile pushing_to(int port) {
        StartupProfile p;
        p.push_enable = true;
        p.push_port = port;
        return p;
    }
    nq::sim::SimController sim_;
};

}  // namespace

// A program that starts a child (system(), a launcher that forks) after connecting:
// the child holds none of the library's descriptors, so closing the connection ends
// it for the controller at once and the push port is free for the next start.
TEST_F(StartSockets, ChildProgramsHoldNoneOfTheLibrarysDescriptors) {
    const int port = nq::sim::free_udp_port();
    ASSERT_GT(port, 0);
    const int sock = start(pushing_to(port));
    ASSERT_GE(sock, 32);
    ASSERT_EQ(push_port(), port);
    const int connection = sim_.connections() - 1;

    const struct {
        const char* what;
        int fd;
    } held[] = {
        {"controller connection", sock}, {"push socket", push_socket()}, {"receive wake-up", nq::receiver_wake_fd()}};
    Child child({"/bin/sleep", "30"});
    ASSERT_GT(child.pid(), 0);
    const std::string pid = std::to_string(child.pid());
    for (const auto& h : held) {
        if (h.fd < 0) continue;  // no wake-up descriptor on this platform
        const std::string mine = fd_target("self", h.fd);
        ASSERT_FALSE(mine.empty()) << h.what;
        EXPECT_NE(fd_target(pid, h.fd), mine) << h.what << " reached the child";
    }

    Arm_Socket_Close(sock);
    EXPECT_TRUE(sim_.wait_closed(connection, kSocketsWait)) << "the child kept the connection open";
    ASSERT_EQ(kill(child.pid(), 0), 0);  // it still runs

    const int again = start(pushing_to(port));
    ASSERT_GE(again, 32);
    EXPECT_EQ(push_port(), port) << "the child kept the push port";
    Arm_Socket_Close(again);
}

// A port outside 1..65535 would reach the socket address cut to 16 bits: 70000 as
// 4464, -1 as 65535, 65536 and 0 as "any". Wherever it comes from, it binds,
// connects or is sent nowhere; in the caller's push settings, 0 or less is no
// port at all and leaves the controller's.
TEST_F(StartSockets, PortsOutsideTheRangeReachNoSocket) {
    const struct {
        int port;
        bool valid;
    } cases[] = {{70000, false}, {-1, false}, {0, false}, {65536, false}, {1, true}, {65535, true}};
    const int sock = start(StartupProfile{});
    ASSERT_GE(sock, 32);
    std::size_t sent = 0;
    for (const auto& c : cases) {
        // The caller's push settings: above the range refused before anything is
        // sent, below it sent without a port.
        Realtime_Push_Config push{1, true, c.port, -1, "127.0.0.1", -1, -1, -1, -1, -1, -1};
        const bool not_given = c.port <= 0;
        EXPECT_EQ(Set_Realtime_Push(sock, push), c.valid || not_given ? NQ_OK : NQ_ERR_ARGUMENT) << c.port;
        if (c.valid || not_given) {
            const auto r = sim_.wait_request("set_realtime_push", kSocketsWait, sent++);
            ASSERT_TRUE(r.has_value()) << c.port;
            if (not_given) {
                EXPECT_EQ(r->member("port"), nullptr) << c.port;
            } else {
                ASSERT_NE(r->member("port"), nullptr) << c.port;
                EXPECT_EQ(r->member("port")->valueint, c.port);
            }
        }
        // The caller's controller port: refused rather than connected to a cut one.
        const int connections = sim_.connections();
        EXPECT_EQ(Arm_Socket_Start("127.0.0.1", c.port, 5000), c.valid ? NQ_ERR_NO_CONNECTION : NQ_ERR_ARGUMENT)
            << c.port;  // nothing listens on the valid ones
        EXPECT_EQ(sim_.connections(), connections);
    }
    EXPECT_EQ(sim_.requests("set_realtime_push").size(), sent);
    // Cut to 16 bits this port is the controller's own.
    EXPECT_EQ(Arm_Socket_Start("127.0.0.1", sim_.port() + 65536, 5000), NQ_ERR_ARGUMENT);
    Arm_Socket_Close(sock);

    // The controller's push settings: the start goes on as when the port is taken.
    for (const auto& c : cases) {
        if (c.port == 1) continue;  // a privileged port: bound or not by who runs the test
        const int s = start(pushing_to(c.port));
        ASSERT_GE(s, 32) << c.port;
        EXPECT_EQ(push_port(), c.valid ? c.port : -1) << c.port;
        float x = 0, y = 0, z = 0;
        EXPECT_EQ(Get_Install_Pose(s, &x, &y, &z), NQ_OK) << c.port;
        if (!c.valid) {
            RobotStatus state{};
            EXPECT_EQ(Get_Realtime_Arm_Joint_State(&state), NQ_ERR_REALTIME) << c.port;
        }
        Arm_Socket_Close(s);  // the push socket goes with it
    }
}
