// One arm's controller dies or stalls while another arm shares the loop: the loop's thread never
// waits for the lost one, the other arm keeps its stream, and one line says what happened.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "eventually.h"
#include "hardware_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using nq::ros2::ControlLoop;
using std::chrono::milliseconds;

constexpr std::array<double, 7> kStart{10, -20, 30, -40, 50, -60, 70};

struct LossRow {
    const char* name;
    std::function<void(Arm&)> lose;
};

void PrintTo(const LossRow& row, std::ostream* os) { *os << row.name; }

const LossRow kLosses[] = {
    // The controller's process ends: its pushes stop and its end of the connection closes.
    {"ControllerDies",
     [](Arm& a) {
         a.arm.reset();
         a.sim.send(a.sim.connections() - 1, nq::sim::close_connection());
     }},
    // The controller's process is stopped: its pushes stop and nothing is answered any more.
    {"ControllerStalls",
     [](Arm& a) {
         for (const char* word : {"set_arm_stop", "set_realtime_push", "get_realtime_push", "movej_canfd"})
             a.sim.on(word, nq::sim::no_answer());
         a.arm.reset();
     }},
};

class LostArmTest : public ::testing::TestWithParam<LossRow> {};

TEST_P(LostArmTest, TheLoopKeepsItsCycleAndTheOtherArmItsStream) {
    Arm lost(6, kStart);
    Arm kept(6, kStart);
    ControlLoop a(load_plugin());
    ControlLoop b(load_plugin());
    ASSERT_TRUE(start(a, description(6, lost.sim.port(), lost.udp_port, 178.0, "left_")));
    ASSERT_TRUE(start(b, description(6, kept.sim.port(), kept.udp_port, 178.0, "right_")));
    ASSERT_EQ(ControlLoop::run_together({&a, &b}, 20, nullptr).run, 20);

    LogLines log;
    GetParam().lose(lost);
    ControlLoop::Clock::duration longest{};
    for (int cycles = 0; cycles < 4000 && !a.taken_out_at(); cycles += 20)
        longest = std::max(longest, ControlLoop::run_together({&a, &b}, 20, nullptr).longest);
    ASSERT_TRUE(a.taken_out_at().has_value());
    const std::size_t streamed = kept.sim.requests("movej_canfd").size();
    const auto after = ControlLoop::run_together({&a, &b}, 200, nullptr);
    longest = std::max(longest, after.longest);
    std::printf("longest cycle of the loop: %.2f ms\n", std::chrono::duration<double, std::milli>(longest).count());
    RecordProperty("longest_cycle_us",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(longest).count()));

    EXPECT_EQ(a.state(), State::PRIMARY_STATE_UNCONFIGURED);
    EXPECT_EQ(b.state(), State::PRIMARY_STATE_ACTIVE);
    EXPECT_FALSE(b.taken_out_at().has_value());
    // A set-point of the other arm in every cycle after the loss.
    EXPECT_TRUE(nq::sim::eventually([&] { return kept.sim.requests("movej_canfd").size() >= streamed + 200; },
                                    milliseconds(10000)));
    // The lost arm's close waits for answers that never come: at least the controller's
    // shortest answer wait, which no cycle may take.
    EXPECT_LT(longest, milliseconds(1500));
    ASSERT_FALSE(log.lines().empty());
    expect_loss_line(log.lines()[0], "left_nq_system");
}

TEST(LostArmStopTest, AStalledControllerStillGetsTheStop) {
    Arm lost(6, kStart);
    ControlLoop a(load_plugin());
    ASSERT_TRUE(start(a, description(6, lost.sim.port(), lost.udp_port)));
    ASSERT_EQ(a.run(10, nullptr), 10);
    kLosses[1].lose(lost);
    a.run(4000, nullptr);
    ASSERT_TRUE(a.taken_out_at().has_value());
    EXPECT_TRUE(lost.sim.wait_request("set_arm_stop", milliseconds(10000)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Losses, LostArmTest, ::testing::ValuesIn(kLosses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nq_hardware_test
