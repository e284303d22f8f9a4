// The <ros2_control> block that nq_urdf writes into a model's description, parsed as
// controller_manager parses it, names this plugin and drives the simulated arm.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include <hardware_interface/component_parser.hpp>
#include <pluginlib/class_loader.hpp>

#include "hardware_fixture.hpp"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;

// Only the command's standard output is collected. If the pipe can't be opened the result is
// empty.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    // Appends exactly the n bytes read, as the buffer has no terminating zero; a count of 0 ends
    // the loop.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
    return out;
}

struct ModelRow {
    const char* model;
    int joints;
    const char* prefix;
};

// gtest finds this by argument-dependent lookup, so it has to stay in ModelRow's namespace.
void PrintTo(const ModelRow& row, std::ostream* os) { *os << row.model; }

class DescriptionBlockTest : public ::testing::TestWithParam<ModelRow> {};

TEST_P(DescriptionBlockTest, DrivesTheArm) {
    const ModelRow& row = GetParam();
    // Built before the command line below, which needs its ports. The same seven values serve both
    // rows, the six-joint one too.
    Arm arm(row.joints, {10, -20, 30, -40, 50, -60, 70});
    // The quotes round the prefix keep an empty one as an argument of its own; without them
    // --prefix would swallow the next option.
    const std::string urdf =
        run(std::string(NQ_URDF) + " --model " + row.model + " --sensor t --prefix '" + row.prefix +
            "' --param arm_ip=127.0.0.1 --param tcp_port=" + std::to_string(arm.sim.port()) +
            " --param udp_ip=127.0.0.1 --param udp_port=" + std::to_string(arm.udp_port) +
            " --param udp_cycle=" + std::to_string(kUdpCycleMs));
    const auto blocks = hardware_interface::parse_control_resources_from_urdf(urdf);
    ASSERT_EQ(blocks.size(), 1u);
    const auto& info = blocks[0];
    ASSERT_EQ(info.joints.size(), static_cast<std::size_t>(row.joints));

    // Must be set before the class loader is built, which searches this path for plugin
    // descriptions.
    setenv("AMENT_PREFIX_PATH", NQ_AMENT_PREFIX, 1);
    // Declared before the loop, so the library stays loaded until the loop has let go of the
    // plugin instance.
    pluginlib::ClassLoader<hardware_interface::SystemInterface> loader("hardware_interface",
                                                                       "hardware_interface::SystemInterface");
    // The class name comes from the parsed block, so a name the loader can't find throws here.
    nq::ros2::ControlLoop loop(loader.createSharedInstance(info.hardware_class_type));
    ASSERT_EQ(loop.initialize(info), State::PRIMARY_STATE_UNCONFIGURED);
    ASSERT_EQ(loop.configure(), State::PRIMARY_STATE_INACTIVE);
    ASSERT_EQ(loop.activate(), State::PRIMARY_STATE_ACTIVE);
    const std::string first = info.joints[0].name + "/position";
    EXPECT_EQ(first, std::string(row.prefix) + "joint1/position");
    // One degree in 0.1 s: well within a cycle's reach of every model's joint.
    const double from = loop.command(first);
    // A ramp of 20 steps from the command held after activation: cycle 0 asks for 0.05 degrees
    // more, cycle 19 for the full degree.
    EXPECT_EQ(loop.run(20, [&](nq::ros2::ControlLoop& l,
                               int cycle) { l.set_command(first, from + (cycle + 1) / 20.0 * kDeg); }),
              20);
    // Within a hundredth of a degree of the target, compared in radians.
    const auto there = [&] { return std::abs(loop.state_value(first) - from - kDeg) < 0.01 * kDeg; };
    // The measured position may trail the command, so up to 400 further cycles run with no new
    // set-point, ending as soon as it arrives.
    for (int cycle = 0; cycle < 400 && !there(); ++cycle) loop.run(1, nullptr);
    EXPECT_TRUE(there());
    EXPECT_EQ(loop.deactivate(), State::PRIMARY_STATE_INACTIVE);
}

// The second row covers seven joints and a non-empty prefix, expecting left_joint1/position. Model
// names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Models, DescriptionBlockTest,
                         ::testing::Values(ModelRow{"nq41", 6, ""}, ModelRow{"nq51", 7, "left_"}),
                         [](const auto& info) { return std::string(info.param.model); });

}  // namespace
}  // namespace nq_hardware_test
