// The parameters of the node "nq_driver": the values each numeric one takes and refuses,
// and the descriptors a ROS 2 user reads and cannot set past.
#include <algorithm>

#include "driver_fixture.h"
#include "driver_parameters.h"
#include "machine.h"
#include "nq_arm.h"

using namespace driver_test;

namespace {

// rclcpp started as "nq_driver --ros-args -p <each>"; shut down again when it goes.
class RosArgs {
public:
    explicit RosArgs(const std::vector<std::string>& params) {
        args_ = {"nq_driver", "--ros-args"};
        for (const auto& p : params) {
            args_.push_back("-p");
            args_.push_back(p);
        }
        // The pointers lead into the strings of args_, so argv is built after the last push_back:
        // growing args_ later could move the strings and leave argv dangling.
        std::vector<const char*> argv;
        for (const auto& a : args_) argv.push_back(a.c_str());
        rclcpp::init(static_cast<int>(argv.size()), argv.data());
    }
    // Without this the next rclcpp::init in the same process would throw, since the default
    // context would still be initialised. Two objects of this class must therefore not live at the
    // same time.
    ~RosArgs() { rclcpp::shutdown(); }

private:
    std::vector<std::string> args_;
};

// Each numeric parameter as a user gives it: the value it starts with, or the one line that
// refuses it.
TEST(DriverParameters, EachNumericParameterTakesItsRangeAndRefusesItsNeighbours) {
    struct Row {
        const IntegerParameter& parameter;
        std::string value;
        std::string refusal;  // "" when taken
    };
    // The tail of a refusal; the row puts the parameter and the value in front, so 65536 gives
    // "tcp_port:=65536 is refused: an integer from 1 to 65535". A value of the wrong type also
    // carries its type in brackets, as "eighty (string)" does.
    const std::string port = " is refused: an integer from 1 to 65535";
    const std::string cycle = " is refused: a multiple of 5 from 5 to 1000 ms";
    const std::string byte = " is refused: an integer from 0 to 255";
    // Each range is tried at both ends and just outside them. udp_cycle also has 7 and 12, which
    // lie between 5 and 1000 but are no multiples of 5, so a check of the bounds alone would not
    // pass.
    const std::vector<Row> rows{
        {kTcpPort, "1", ""},
        {kTcpPort, "65535", ""},
        {kTcpPort, "0", "tcp_port:=0" + port},
        {kTcpPort, "65536", "tcp_port:=65536" + port},
        {kTcpPort, "eighty", "tcp_port:=eighty (string)" + port},
        {kUdpPort, "1", ""},
        {kUdpPort, "65535", ""},
        {kUdpPort, "-1", "udp_port:=-1" + port},
        {kUdpPort, "70000", "udp_port:=70000" + port},
        {kArmDof, "6", ""},
        {kArmDof, "7", ""},
        {kArmDof, "5", "arm_dof:=5 is refused: 6 or 7"},
        {kArmDof, "8", "arm_dof:=8 is refused: 6 or 7"},
        {kUdpCycle, "5", ""},
        {kUdpCycle, "10", ""},
        {kUdpCycle, "1000", ""},
        {kUdpCycle, "0", "udp_cycle:=0" + cycle},
        {kUdpCycle, "7", "udp_cycle:=7" + cycle},
        {kUdpCycle, "12", "udp_cycle:=12" + cycle},
        {kUdpCycle, "1005", "udp_cycle:=1005" + cycle},
        {kUdpCycle, "-5", "udp_cycle:=-5" + cycle},
        {kUdpForceCoordinate, "0", ""},
        {kUdpForceCoordinate, "65534", ""},
        {kUdpForceCoordinate, "-1", "udp_force_coordinate:=-1 is refused: an integer from 0 to 65534"},
        {kUdpForceCoordinate, "65535", "udp_force_coordinate:=65535 is refused: an integer from 0 to 65534"},
        {kTrajectoryMode, "0", ""},
        {kTrajectoryMode, "255", ""},
        {kTrajectoryMode, "256", "trajectory_mode:=256" + byte},
        {kTrajectoryMode, "-1", "trajectory_mode:=-1" + byte},
        {kRadio, "0", ""},
        {kRadio, "255", ""},
        {kRadio, "256", "radio:=256" + byte},
        {kRadio, "-1", "radio:=-1" + byte},
    };
    for (const auto& row : rows) {
        const std::string given = std::string(row.parameter.name) + ":=" + row.value;
        // One start of ROS 2 per row, as the value comes in through the process arguments. The
        // node is declared after it and so is destroyed first, while the context is still up.
        RosArgs ros({given});
        rclcpp::Node node("nq_driver");
        try {
            // Either way out is checked against the same field. A value taken by mistake fails
            // because the refusal is not empty, and a value refused by mistake fails because the
            // message is not "", so neither branch needs a failure of its own.
            const int32_t taken = declare_integer(node, row.parameter);
            EXPECT_EQ(row.refusal, "") << given;
            EXPECT_EQ(std::to_string(taken), row.value) << given;
        } catch (const ParameterRefused& e) {
            EXPECT_EQ(e.what(), row.refusal) << given;
        }
    }
}

// The driver's node as it runs: every parameter described and read-only, so a set is refused
// and the value stays the one the driver works with.
TEST(DriverParameters, TheRunningNodeDescribesEveryParameterAndRefusesSets) {
    nq::sim::SimController sim;
    const auto arm = nq::sim::install_default_arm(sim);
    const std::string devices = device_file();
    RosArgs ros({"arm_configs:=" + devices, "arm_ip:=127.0.0.1", "tcp_port:=" + std::to_string(sim.port()),
                 "udp_ip:=127.0.0.1", "udp_port:=" + std::to_string(free_udp_port()), "udp_cycle:=10"});
    DriverContext ctx;
    Machine machine(ctx);
    auto node = std::make_shared<NqArm>(ctx, machine);

    // The list is written out by hand: a parameter the node gains is checked here once its name is
    // added, and an integer one has to go into the list below as well.
    const std::vector<std::string> names{"arm_configs", "arm_ip",          "udp_ip",
                                         "arm_type",    "tcp_port",        "udp_port",
                                         "arm_dof",     "udp_cycle",       "udp_force_coordinate",
                                         "udp_hand",    "trajectory_mode", "radio",
                                         "tf_prefix",   "expected_model"};
    const std::vector<std::string> integers{
        "tcp_port", "udp_port", "arm_dof", "udp_cycle", "udp_force_coordinate", "trajectory_mode", "radio"};
    for (const auto& name : names) {
        const auto descriptor = node->describe_parameter(name);
        EXPECT_FALSE(descriptor.description.empty()) << name;
        EXPECT_TRUE(descriptor.read_only) << name;
        const bool integer = std::find(integers.begin(), integers.end(), name) != integers.end();
        EXPECT_EQ(descriptor.integer_range.size(), integer ? 1u : 0u) << name;
        // The value set is the one the parameter already has, so neither its type nor its range
        // can be the cause of the refusal; what remains is the read-only flag, which the reason
        // confirms.
        const auto before = node->get_parameter(name);
        const auto result = node->set_parameter(rclcpp::Parameter(name, before.get_parameter_value()));
        EXPECT_FALSE(result.successful) << name;
        EXPECT_EQ(result.reason, "parameter '" + name + "' cannot be set because it is read-only");
    }
    const auto cycle = node->describe_parameter("udp_cycle").integer_range.at(0);
    EXPECT_EQ(cycle.from_value, 5);
    EXPECT_EQ(cycle.to_value, 1000);
    EXPECT_EQ(cycle.step, 5u);
    // 20 lies within the range and on the step of 5, so a set that got past the read-only flag
    // would succeed. The value given at start, 10, must then still stand both in the node and in
    // the context the driver works with.
    EXPECT_EQ(node->set_parameter(rclcpp::Parameter("udp_cycle", 20)).successful, false);
    EXPECT_EQ(node->get_parameter("udp_cycle").as_int(), 10);
    EXPECT_EQ(ctx.udp_cycle, 10);

    node.reset();
    std::remove(devices.c_str());
}

// A prefix the description cannot carry is refused before anything is connected.
TEST(DriverParameters, TfPrefixThatIsNoNamePartIsRefused) {
    const std::string devices = device_file();
    // One prefix for each way to break the rule: a slash in first place, a space, and a dash.
    for (const std::string prefix : {"/left_", "left arm", "left-"}) {
        RosArgs ros({"arm_configs:=" + devices, "tf_prefix:=" + prefix, "tcp_port:=1"});
        DriverContext ctx;
        Machine machine(ctx);
        try {
            // The constructor is expected to throw. ADD_FAILURE does not leave the test, so the
            // remaining prefixes are still tried and the devices file is still removed.
            NqArm arm(ctx, machine);
            ADD_FAILURE() << prefix << " taken";
        } catch (const ParameterRefused& e) {
            EXPECT_EQ(std::string(e.what()),
                      "tf_prefix:=" + prefix + " is refused: letters, digits, '_' and '/' (not first) only");
        }
    }
    std::remove(devices.c_str());
}

}  // namespace
