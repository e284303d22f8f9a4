// The simulated arm over the wire: moves take time, the trajectory query tells
// the truth, the finish notice comes at the end, and the state is pushed.
#include "sim_arm.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim_test_client.h"

namespace nq::sim {
namespace {

using namespace std::chrono_literals;
using test::Client;
using test::read_for;
using test::send_text;

std::string request(const std::string& json) { return json + "\r\n"; }

// Reads until text appears (or, hung, 30 s pass); returns everything read.
std::string read_until(int fd, const std::string& text, Millis timeout = 30000ms) {
    std::string all;
    const auto until = Clock::now() + timeout;
    while (all.find(text) == std::string::npos && Clock::now() < until) all += read_for(fd, 50ms).bytes;
    return all;
}

class SimArmTest : public ::testing::Test {
protected:
    SimController sim_;
};

TEST_F(SimArmTest, JointMoveRunsOverTimeAndEndsWithItsNotice) {
    SimArm arm(sim_);
    Client c(sim_.port());
    ASSERT_GE(c.fd(), 0);
    // 36 degrees at 180 deg/s x 5 %: 4 s, longer than a busy machine holds up the query below.
    ASSERT_TRUE(send_text(c.fd(), request("{\"command\":\"movej\",\"joint\":[36000,0,0,0,0,0],\"v\":5,\"r\":0,"
                                          "\"trajectory_connect\":0}")));
    EXPECT_NE(read_until(c.fd(), "receive_state").find("{\"command\":\"movej\",\"receive_state\":true}"),
              std::string::npos);
    std::this_thread::sleep_for(300ms);  // 2.7 degrees at least
    ASSERT_TRUE(send_text(c.fd(), request("{\"command\":\"get_arm_current_trajectory\"}")));
    EXPECT_NE(read_until(c.fd(), "arm_current_trajectory").find("\"type\":\"movej\""), std::string::npos);
    const double mid = arm.joints()[0];
    EXPECT_GT(mid, 1.0);
    EXPECT_LT(mid, 35.0);
    const std::string end = read_until(c.fd(), "current_trajectory_state");
    EXPECT_NE(end.find("\"trajectory_state\":true,\"device\":0,\"trajectory_connect\":0"), std::string::npos);
    EXPECT_DOUBLE_EQ(arm.joints()[0], 36.0);
    EXPECT_EQ(arm.trajectory(), "none");
    ASSERT_TRUE(send_text(c.fd(), request("{\"command\":\"get_current_arm_state\"}")));
    EXPECT_NE(read_until(c.fd(), "current_arm_state").find("\"joint\":[36000,0,0,0,0,0]"), std::string::npos);
}

TEST_F(SimArmTest, RefusesTargetsBeyondTheJointLimit) {
    SimArm arm(sim_);
    Client c(sim_.port());
    ASSERT_TRUE(send_text(c.fd(), request("{\"command\":\"movej\",\"joint\":[200000,0,0,0,0,0],\"v\":50,\"r\":0,"
                                          "\"trajectory_connect\":0}")));
    EXPECT_NE(read_until(c.fd(), "receive_state").find("\"receive_state\":false"), std::string::npos);
    EXPECT_EQ(arm.trajectory(), "none");
}

TEST_F(SimArmTest, CartesianMoveReportsItsPoseAndStopEndsItWithoutNotice) {
    SimArmConfig cfg;
    cfg.line_speed = 0.01;  // 8 s for the 0.08 m: stopped long before its end, however busy the machine
    SimArm arm(sim_, cfg);
    Client c(sim_.port());
    ASSERT_TRUE(send_text(c.fd(), request("{\"command\":\"movel\",\"pose\":[380000,0,300000,3142,0,0],\"v\":100,"
                                          "\"r\":0,\"trajectory_connect\":0}")));
    read_until(c.fd(), "receive_state");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(arm.trajectory(), "movel");
    ASSERT_TRUE(send_text(c.fd(), request("{\"command\":\"set_arm_stop\"}")));
    const std::string got = read_until(c.fd(), "arm_stop");
    EXPECT_NE(got.find("{\"command\":\"set_arm_stop\",\"arm_stop\":true}"), std::string::npos);
    EXPECT_EQ(arm.trajectory(), "none");
    EXPECT_GT(arm.pose()[0], 0.3);
    EXPECT_LT(arm.pose()[0], 0.38);
    EXPECT_EQ(read_until(c.fd(), "current_trajectory_state", 300ms).find("current_trajectory_state"),
              std::string::npos);
}

TEST_F(SimArmTest, StreamedSetPointsMoveTheJointsAtOnce) {
    SimArm arm(sim_);
    Client c(sim_.port());
    ASSERT_TRUE(send_text(c.fd(), request("{\"command\":\"movej_canfd\",\"joint\":[1000,-2000,3000,0,0,0],"
                                          "\"follow\":true,\"expand\":0,\"trajectory_mode\":0,\"radio\":0}")));
    // The request is recorded before it is handled; its answer, the state line, comes once the
    // set-point is taken, and holds it.
    EXPECT_NE(read_until(c.fd(), "joint_state").find("\"joint\":[1000,-2000,3000,0,0,0]"), std::string::npos);
    EXPECT_DOUBLE_EQ(arm.joints()[1], -2.0);
}

TEST_F(SimArmTest, PushesStateAtTheConfiguredCycle) {
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(rx, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    socklen_t len = sizeof any;
    getsockname(rx, reinterpret_cast<sockaddr*>(&any), &len);

    SimArmConfig at_zero;
    at_zero.joint = Joints{};
    SimArm arm(sim_, at_zero);
    Client c(sim_.port());
    const std::string set = "{\"command\":\"set_realtime_push\",\"cycle\":4,\"enable\":true,\"port\":" +
                            std::to_string(ntohs(any.sin_port)) + ",\"ip\":\"127.0.0.1\"}";
    ASSERT_TRUE(send_text(c.fd(), request(set)));
    EXPECT_NE(read_until(c.fd(), "set_realtime_push").find("\"state\":true"), std::string::npos);

    pollfd p{rx, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
    char buf[2048];
    const ssize_t n = recv(rx, buf, sizeof buf - 1, 0);
    ASSERT_GT(n, 0);
    const std::string datagram(buf, static_cast<std::size_t>(n));
    EXPECT_NE(datagram.find("\"joint_position\":[0,0,0,0,0,0]"), std::string::npos);
    EXPECT_NE(datagram.find("\"waypoint\""), std::string::npos);
    // 20 ms cycle: never faster, however long a busy machine makes the datagrams take. The first
    // of 26 more may have been on its way already: the last comes 24 cycles later at least.
    const int before = arm.datagrams_sent();
    const auto from = Clock::now();
    for (const auto until = from + 30000ms; arm.datagrams_sent() < before + 26 && Clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(arm.datagrams_sent(), before + 26) << "the push stopped";
    EXPECT_GE(Clock::now() - from, 24 * 20ms);

    // Held, the controller pushes nothing (one datagram may be on its way); released, it goes on.
    sim_.hold(true);
    const int held_at = arm.datagrams_sent();
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(arm.datagrams_sent(), held_at + 1);
    sim_.hold(false);
    const auto until = Clock::now() + 10000ms;
    while (arm.datagrams_sent() <= held_at + 1 && Clock::now() < until) std::this_thread::sleep_for(5ms);
    EXPECT_GT(arm.datagrams_sent(), held_at + 1);
    close(rx);
}

}  // namespace
}  // namespace nq::sim
