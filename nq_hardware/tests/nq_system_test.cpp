// The plugin against a simulated arm, driven by a controller-manager loop at 200 Hz. Set-points
// are counted as the simulated controller received them.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "eventually.h"
#include "hardware_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using nq::ros2::ControlLoop;
using nq::sim::eventually;
using std::chrono::milliseconds;

constexpr std::array<double, 7> kStart{10, -20, 30, -40, 50, -60, 70};  // degrees
constexpr milliseconds kArrive{10000};                                  // for what the loop already sent

std::string joint(int j) { return "joint" + std::to_string(j + 1); }

class NqSystemTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_EQ(loop.initialize(description(joints, arm.sim.port(), arm.udp_port)),
                  State::PRIMARY_STATE_UNCONFIGURED);
        ASSERT_EQ(loop.configure(), State::PRIMARY_STATE_INACTIVE);
        ASSERT_EQ(loop.activate(), State::PRIMARY_STATE_ACTIVE);
    }

    std::vector<nq::sim::Request> set_points() const { return arm.sim.requests("movej_canfd"); }
    // Waits until the set-point of these commands (degrees) arrived: every one sent before it
    // arrived too, on the one connection.
    bool arrived(const std::vector<double>& degrees) const {
        return eventually(
            [&] {
                for (const auto& r : set_points())
                    if (matches(r, degrees)) return true;
                return false;
            },
            kArrive);
    }
    static bool matches(const nq::sim::Request& r, const std::vector<double>& degrees) {
        const auto got = set_point_degrees(r);
        if (got.size() != degrees.size()) return false;
        for (std::size_t j = 0; j < got.size(); ++j)
            if (std::fabs(got[j] - degrees[j]) > 0.0015) return false;
        return true;
    }
    std::vector<double> measured_degrees() const {
        std::vector<double> out;
        for (int j = 0; j < joints; ++j) out.push_back(loop.state_value(joint(j) + "/position") / kDeg);
        return out;
    }
    void command_degrees(const std::vector<double>& degrees) {
        for (int j = 0; j < joints; ++j) loop.set_command(joint(j) + "/position", degrees[j] * kDeg);
    }

    const int joints = GetParam();
    Arm arm{joints, kStart};
    ControlLoop loop{load_plugin()};
};

TEST_P(NqSystemTest, ActivationStreamsTheMeasuredPositionOnly) {
    const std::vector<double> start(kStart.begin(), kStart.begin() + joints);
    EXPECT_EQ(loop.run(40, nullptr), 40);
    ASSERT_TRUE(eventually([&] { return set_points().size() == 40; }, kArrive));
    for (const auto& r : set_points()) EXPECT_TRUE(matches(r, start)) << r.raw;
}

TEST_P(NqSystemTest, FiveSecondTrajectoryReachesItsEndWithOneSetPointPerCycle) {
    constexpr int kCycles = 1000;  // 5 s at 200 Hz
    std::vector<double> from(kStart.begin(), kStart.begin() + joints);
    std::vector<double> to = from;
    for (int j = 0; j < joints; ++j) to[j] += (j % 2 ? -25.0 : 25.0);
    std::vector<std::vector<double>> sent;
    const auto along = [&](ControlLoop&, int cycle) {
        const double t = static_cast<double>(cycle) / (kCycles - 1);
        const double s = t * t * (3 - 2 * t);
        std::vector<double> p(joints);
        for (int j = 0; j < joints; ++j) p[j] = from[j] + s * (to[j] - from[j]);
        command_degrees(p);
        sent.push_back(p);
    };
    ASSERT_EQ(loop.run(kCycles, along), kCycles);
    ASSERT_TRUE(arrived(to));
    const auto got = set_points();
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(matches(got[i], sent[i])) << "cycle " << i;

    // The arm's pushed state shows it there.
    const auto at_end = [&] {
        const auto m = measured_degrees();
        for (int j = 0; j < joints; ++j)
            if (std::fabs(m[j] - to[j]) > 0.1) return false;
        return true;
    };
    int held = 0;
    while (!at_end() && held < 2000) held += loop.run(1, nullptr);
    EXPECT_TRUE(at_end());
}

// A command the arm must not get: nothing is sent while it stands, and the next good one goes out.
struct HeldRow {
    const char* name;
    double radians;  // for joint2
    int warnings;    // lines logged over its 20 cycles
};

TEST_P(NqSystemTest, HeldCommandsSendNothing) {
    const HeldRow rows[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
        {"PastTheUpperLimit", 178.5 * kDeg, 1},
        {"PastTheLowerLimit", -178.5 * kDeg, 1},
    };
    std::vector<double> marker(kStart.begin(), kStart.begin() + joints);
    // Sends the next marker and waits for it: every set-point sent before it has arrived then.
    const auto send_marker = [&] {
        marker[0] += 0.5;
        command_degrees(marker);
        ASSERT_EQ(loop.run(1, nullptr), 1);
        ASSERT_TRUE(arrived(marker));
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        send_marker();
        const std::size_t before = set_points().size();
        LogLines log;
        loop.set_command("joint2/position", row.radians);
        EXPECT_EQ(loop.run(20, nullptr), 20);
        send_marker();
        EXPECT_EQ(set_points().size(), before + 1) << "set-points sent while held";
        EXPECT_EQ(static_cast<int>(log.lines().size()), row.warnings);
        EXPECT_EQ(loop.state(), State::PRIMARY_STATE_ACTIVE);
    }
}

TEST_P(NqSystemTest, StoppedPushFailsReadWithinTheFreshnessWindowAndACycle) {
    LogLines log;
    ASSERT_EQ(loop.run(20, nullptr), 20);
    arm.arm.reset();  // the simulated arm stops: no state is pushed from here on
    const auto stopped = ControlLoop::Clock::now();
    loop.run(2000, nullptr);
    ASSERT_TRUE(loop.taken_out_at().has_value());
    // The freshness window and one cycle more, with a generous margin for a busy machine.
    EXPECT_LE(*loop.taken_out_at() - stopped, milliseconds(kFreshnessWindowMs + 5 + 1000));
    EXPECT_EQ(loop.state(), State::PRIMARY_STATE_UNCONFIGURED);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("no pushed state"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(std::to_string(kFreshnessWindowMs) + " ms"), std::string::npos) << log.lines()[0];
    expect_loss_line(log.lines()[0]);
}

TEST_P(NqSystemTest, DeactivationStopsTheArmSwitchesThePushOffAndCloses) {
    ASSERT_EQ(loop.run(10, nullptr), 10);
    ASSERT_EQ(loop.deactivate(), State::PRIMARY_STATE_INACTIVE);
    const int connection = arm.sim.connections() - 1;
    EXPECT_TRUE(arm.sim.wait_closed(connection, kArrive));
    const auto all = arm.sim.requests();
    std::vector<std::string> after_stream;
    for (const auto& r : all)
        if (r.connection == connection && r.command != "movej_canfd") after_stream.push_back(r.command);
    ASSERT_GE(after_stream.size(), 2u);
    EXPECT_EQ(after_stream[after_stream.size() - 2], "set_arm_stop");
    EXPECT_EQ(after_stream.back(), "set_realtime_push");
    const cJSON* enable = all.back().member("enable");
    EXPECT_TRUE(cJSON_IsFalse(enable)) << all.back().raw;
    // Inactive and unconnected: the loop's cycles send nothing more.
    const std::size_t streamed = set_points().size();
    EXPECT_EQ(loop.run(10, nullptr), 10);
    EXPECT_EQ(set_points().size(), streamed);
}

TEST_P(NqSystemTest, VelocityComesFromSuccessivePushedPositions) {
    // joint1 at 20 deg/s: 0.1 deg a cycle. The push carries no speeds here.
    double sum = 0;
    int samples = 0;
    const auto ramp = [&](ControlLoop& l, int cycle) {
        l.set_command("joint1/position", (kStart[0] + 0.1 * cycle) * kDeg);
        if (cycle >= 100) {
            sum += l.state_value("joint1/velocity") / kDeg;
            ++samples;
        }
    };
    ASSERT_EQ(loop.run(400, ramp), 400);
    EXPECT_NEAR(sum / samples, 20.0, 4.0);
    EXPECT_EQ(loop.state_value("joint2/velocity"), 0.0);
}

TEST_P(NqSystemTest, ALostConnectionFailsWriteWithOneLine) {
    LogLines log;
    ASSERT_EQ(loop.run(10, nullptr), 10);
    arm.sim.send(arm.sim.connections() - 1, nq::sim::reset_connection());
    ASSERT_TRUE(arm.sim.wait_closed(arm.sim.connections() - 1, kArrive));
    // The push goes on: only the set-point's send tells the connection is gone.
    loop.run(2000, nullptr);
    ASSERT_TRUE(loop.taken_out_at().has_value());
    ASSERT_EQ(log.lines().size(), 1u) << log.lines().back();
    EXPECT_NE(log.lines()[0].find("the connection is lost"), std::string::npos) << log.lines()[0];
    expect_loss_line(log.lines()[0]);
}

INSTANTIATE_TEST_SUITE_P(Joints, NqSystemTest, ::testing::Values(6, 7),
                         [](const auto& info) { return std::to_string(info.param) + "Joints"; });

}  // namespace
}  // namespace nq_hardware_test
