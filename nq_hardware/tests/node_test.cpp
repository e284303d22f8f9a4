// ros2_control_node as the launch file starts it: the description and the controllers file
// nq_control.launch.py makes for two arms, the description published by robot_state_publisher.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "eventually.h"
#include "manager_fixture.hpp"
#include "temp_folder.h"

namespace nq_hardware_test {
namespace {

using lifecycle_msgs::msg::State;
using std::chrono::milliseconds;

// A child program; its exit status once it ended.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
        pid_ = fork();
        if (pid_ != 0) return;
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() {
        if (status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    // The exit status after SIGINT, or -1 when it did not end within timeout (or by a signal).
    int interrupt(milliseconds timeout) {
        kill(pid_, SIGINT);
        if (!nq::sim::eventually([&] { return !running(); }, timeout)) return -1;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; p && (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    if (p) pclose(p);
    return out;
}

// Lines "<key> <value>" of the launch file's nodes, as launch_nodes.py prints them.
std::string value_of(const std::string& printed, const std::string& key) {
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// A sanitized plugin in a program that is not: the sanitizers' runtimes go first.
std::vector<std::string> sanitizer_env() {
    if (!NQ_SANITIZED) return {};
    const std::string asan = run("gcc -print-file-name=libasan.so");
    const std::string ubsan = run("gcc -print-file-name=libubsan.so");
    return {"LD_PRELOAD=" + asan.substr(0, asan.find('\n')) + ":" + ubsan.substr(0, ubsan.find('\n')),
            "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"};
}

// robot_state_publisher and ros2_control_node with the files the launch file makes for the
// description in urdf.
struct Launched {
    explicit Launched(const std::string& urdf) {
        use_this_build();
        const std::string cell = folder.file("cell.urdf");
        std::ofstream(cell) << urdf;
        printed = run(std::string(NQ_PYTHON) + " " + NQ_LAUNCH_NODES + " " + NQ_LAUNCH_FILE + " description:=" + cell +
                      " " + folder.path);
        const std::string controllers = value_of(printed, "ros2_control_node.parameters");
        const std::string publisher = value_of(printed, "robot_state_publisher.parameters");
        EXPECT_EQ(value_of(printed, "ros2_control_node.remappings"), "~/robot_description:=/robot_description");
        state_publisher = std::make_unique<Child>(
            std::vector<std::string>{"/opt/ros/humble/lib/robot_state_publisher/robot_state_publisher", "--ros-args",
                                     "--params-file", publisher});
        node = std::make_unique<Child>(
            std::vector<std::string>{"/opt/ros/humble/lib/controller_manager/ros2_control_node", "--ros-args",
                                     "--params-file", controllers, "-r", "~/robot_description:=/robot_description"},
            sanitizer_env());
    }
    // Whether controller_manager's services came while the node runs.
    bool up(Client& client) {
        return nq::sim::eventually([&] { return !node->running() || client.wait_for_manager(std::chrono::seconds(1)); },
                                   milliseconds(30000)) &&
               node->running();
    }

    nq::sim::TempFolder folder;
    std::string printed;
    std::unique_ptr<Child> state_publisher;
    std::unique_ptr<Child> node;
};

TEST(NodeTest, TwoArmsFromTheLaunchFileComeUpRecoverAndEndWithStatusZero) {
    Arm left(6);
    Arm right(7);
    Launched launched(joined({description("nq41", left, "left_", 5), description("nq51", right, "right_", 5)}));
    const std::string& printed = launched.printed;
    Child& node = *launched.node;
    RosContext ros;
    Client client;
    ASSERT_TRUE(launched.up(client)) << "ros2_control_node ended at start or has no services";
    ASSERT_TRUE(nq::sim::eventually(
        [&] {
            const auto states = client.component_states();
            return states.size() == 2 && states.count("left_nq_system") &&
                   states.at("left_nq_system") == State::PRIMARY_STATE_ACTIVE &&
                   states.at("right_nq_system") == State::PRIMARY_STATE_ACTIVE;
        },
        milliseconds(30000)));
    const std::vector<std::string> spawned = {"joint_state_broadcaster", "left_joint_trajectory_controller",
                                              "right_joint_trajectory_controller"};
    ASSERT_EQ(value_of(printed, "spawned"),
              "joint_state_broadcaster left_joint_trajectory_controller "
              "right_joint_trajectory_controller");
    ASSERT_TRUE(client.load_configure_activate(spawned));

    // The left arm lost and brought back as the loss line says.
    left.kill();
    ASSERT_TRUE(nq::sim::eventually(
        [&] { return client.component_states()["left_nq_system"] == State::PRIMARY_STATE_UNCONFIGURED; },
        milliseconds(10000)));
    left.restart({});
    ASSERT_EQ(client.set_component_state("left_nq_system", State::PRIMARY_STATE_INACTIVE),
              State::PRIMARY_STATE_INACTIVE);
    ASSERT_TRUE(client.switch_controllers({}, {"left_joint_trajectory_controller"}));
    ASSERT_TRUE(client.activate_when_connected("left_nq_system", milliseconds(15000)));
    ASSERT_TRUE(client.switch_controllers({"left_joint_trajectory_controller"}, {}));
    const std::size_t streamed = left.sim->requests("movej_canfd").size();
    ASSERT_TRUE(nq::sim::eventually([&] { return left.sim->requests("movej_canfd").size() > streamed + 20; },
                                    milliseconds(10000)));

    EXPECT_EQ(node.interrupt(milliseconds(30000)), 0);
}

// No controller at start: the first activation waits connect_timeout and fails, and Humble's
// controller_manager then offers none of its services (it sets them up only after every
// component's initial state). The node runs on, and Ctrl-C ends it with status 0.
TEST(NodeTest, AnArmAbsentAtStartLeavesTheNodeWithoutServicesAndCtrlCEndsIt) {
    Arm arm(6);
    const std::string urdf = description("nq41", arm, "", 5, {"connect_timeout=2"});
    arm.kill();
    Launched launched(urdf);
    RosContext ros;
    Client client;
    // connect_timeout, the freshness window and the first-state grace: 4.2 s; then some.
    EXPECT_FALSE(client.wait_for_manager(std::chrono::seconds(8)));
    EXPECT_TRUE(launched.node->running());
    EXPECT_EQ(launched.node->interrupt(milliseconds(30000)), 0);
}

}  // namespace
}  // namespace nq_hardware_test
