// move_group, started with the parameters nq_moveit.launch.py gives it, comes
// up with the kinematics plugin they name and answers /compute_ik through it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ament_index_cpp/get_package_prefix.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <moveit_msgs/msg/move_it_error_codes.hpp>
#include <moveit_msgs/srv/get_position_fk.hpp>
#include <moveit_msgs/srv/get_position_ik.hpp>
#include <rclcpp/rclcpp.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Starts a real move_group as a child process and checks over ROS services that it solves inverse
// kinematics with the expected plugin. Program owns the process: its constructor forks with a
// merged environment and a log file, and its destructor stops it. The test writes the parameters
// first, starts the process, asks for the pose of known joint angles, then asks for the angles
// back from a nearby seed. The log serves twice, as the message of failed checks and as proof of
// which plugin settings were taken up.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// A program with its output in a file, ended by SIGINT as launch ends it.
class Program {
public:
    Program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, const std::string& log) {
        std::vector<std::string> env = extra_env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e, name = entry.substr(0, entry.find('=') + 1);
            // The name keeps its '=', so LD_PRELOAD= can't match a longer variable that merely
            // starts the same. Inherited entries that extra_env sets again are dropped, leaving
            // one value for each.
            if (std::none_of(extra_env.begin(), extra_env.end(), [&](const auto& x) { return x.starts_with(name); }))
                env.push_back(entry);
        }
        // The pointer arrays are finished before the fork, so the child has nothing to allocate
        // between fork and exec. They point into argv and env, which must outlive the execve call,
        // and each needs the closing null.
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        envp.push_back(nullptr);
        // The descriptor itself closes on exec, while its copies on 1 and 2 stay open, so both
        // output streams reach the log.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(out);
    }
    ~Program() {
        // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
        // signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGINT);
        // Waits up to 300 x 100 ms = 30 s for a clean exit, and the waitpid that sees it also
        // reaps the child. After that the kill with signal 0 finds no process, so SIGKILL is left
        // for one that ignored SIGINT.
        for (int i = 0; i < 300 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
        if (::kill(pid_, 0) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // waitpid gives 0 while the child lives. After a failed execve the child exits with 127, so
    // this turns false.
    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives nullptr both when the service doesn't appear within 120 s and when no answer comes within
// 60 s. It spins the node itself, so the node mustn't be in another executor meanwhile.
template <class Service>
typename Service::Response::SharedPtr call(const rclcpp::Node::SharedPtr& node, const std::string& name,
                                           typename Service::Request::SharedPtr request) {
    auto client = node->create_client<Service>(name);
    if (!client->wait_for_service(120s)) return nullptr;
    auto future = client->async_send_request(request);
    if (rclcpp::spin_until_future_complete(node, future, 60s) != rclcpp::FutureReturnCode::SUCCESS) return nullptr;
    return future.get();
}

TEST(MoveGroup, LoadsThePluginTheLaunchFileNamesAndAnswersIkWithIt) {
    // The process id in the name keeps test runs side by side out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("nq_move_group_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string params = (folder / "move_group.yaml").string(), log = (folder / "move_group.log").string();
    const std::string write = std::string("/usr/bin/python3 ") + NQ_TESTS_DIR + "/move_group_params.py " +
                              NQ_BUILD_DIR + " " + params + " arm_ip:=10.0.0.2 model:=nq41 prefix:=left_";
    ASSERT_EQ(std::system(write.c_str()), 0) << write;

    // move_group is built without the sanitizers; the plugin it loads is built with them when these tests are.
    std::vector<std::string> env;
    if (std::string(NQ_SANITIZER_PRELOAD).size()) {
        // Humble's rcutils frees with a sized delete of another size (sanitizer_options.cpp).
        env = {std::string("LD_PRELOAD=") + NQ_SANITIZER_PRELOAD,
               "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"};
    }
    const std::string program =
        ament_index_cpp::get_package_prefix("moveit_ros_move_group") + "/lib/moveit_ros_move_group/move_group";
    // A failed ASSERT returns from the test early; the destructor still ends the process then.
    const Program move_group({program, "--ros-args", "--params-file", params}, env, log);

    rclcpp::init(0, nullptr);
    auto node = std::make_shared<rclcpp::Node>("move_group_test");
    const std::vector<std::string> joints = {"left_joint1", "left_joint2", "left_joint3",
                                             "left_joint4", "left_joint5", "left_joint6"};
    const std::vector<double> q = {0.3, -0.4, 0.9, 0.5, 0.7, -0.2};

    // Taking the target from forward kinematics makes sure it can be reached and that q is an
    // exact answer to it.
    auto fk = std::make_shared<moveit_msgs::srv::GetPositionFK::Request>();
    fk->header.frame_id = "left_base_link";
    fk->fk_link_names = {"left_tool0"};
    fk->robot_state.joint_state.name = joints;
    fk->robot_state.joint_state.position = q;
    const auto at = call<moveit_msgs::srv::GetPositionFK>(node, "/compute_fk", fk);
    ASSERT_TRUE(at) << text_of(log);
    ASSERT_EQ(at->error_code.val, moveit_msgs::msg::MoveItErrorCodes::SUCCESS);
    ASSERT_EQ(at->pose_stamped.size(), 1u);

    // From a seed beside q the plugin answers q itself, refined far below KDL's 1e-5.
    auto ik = std::make_shared<moveit_msgs::srv::GetPositionIK::Request>();
    ik->ik_request.group_name = "arm";
    ik->ik_request.pose_stamped = at->pose_stamped[0];
    ik->ik_request.robot_state.joint_state.name = joints;
    // The seed is 0.05 rad off in each joint, far more than the 1e-6 allowed below, so handing
    // back the seed would fail.
    for (double v : q) ik->ik_request.robot_state.joint_state.position.push_back(v + 0.05);
    // Leaves the answer to the kinematics alone, without a collision check of the posture.
    ik->ik_request.avoid_collisions = false;
    ik->ik_request.timeout = rclcpp::Duration(1s);
    const auto answer = call<moveit_msgs::srv::GetPositionIK>(node, "/compute_ik", ik);
    ASSERT_TRUE(answer) << text_of(log);
    EXPECT_EQ(answer->error_code.val, moveit_msgs::msg::MoveItErrorCodes::SUCCESS) << text_of(log);
    const auto& state = answer->solution.joint_state;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        // Joints are looked up by name, since the answer may order them differently or hold others
        // too.
        const auto it = std::find(state.name.begin(), state.name.end(), joints[i]);
        ASSERT_NE(it, state.name.end()) << joints[i];
        EXPECT_NEAR(state.position[static_cast<std::size_t>(it - state.name.begin())], q[i], 1e-6) << joints[i];
    }
    const std::string said = text_of(log);
    // A right answer alone wouldn't show which solver gave it; this line shows that the plugin was
    // loaded with the model, prefix and group from the parameters.
    EXPECT_NE(said.find("group 'arm': nq_model 'nq41', nq_sensor 't', 6 joints from left_base_link to left_tool0"),
              std::string::npos)
        << said;
    EXPECT_TRUE(move_group.running());
    rclcpp::shutdown();
    std::filesystem::remove_all(folder);
}

}  // namespace
