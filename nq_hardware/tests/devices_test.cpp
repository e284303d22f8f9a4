// The whole arm under real controller_manager and ros2_controllers' standard controllers: the
// force-torque sensor through force_torque_sensor_broadcaster, the gripper through the
// distribution's gripper action, the I/O through the GPIO controllers, every state on
// /dynamic_joint_states, and the arm's stops with their recovery, all against the simulated arm.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <control_msgs/msg/dynamic_joint_state.hpp>
#include <control_msgs/msg/joint_trajectory_controller_state.hpp>
#include <controller_manager_msgs/srv/list_hardware_interfaces.hpp>
#include <geometry_msgs/msg/wrench_stamped.hpp>
#include <hardware_interface/component_parser.hpp>
#include <lifecycle_msgs/msg/state.hpp>
#include <pluginlib/class_loader.hpp>
#include <std_msgs/msg/float64_multi_array.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "driven_component.hpp"
#include "eventually.h"
#include "manager_fixture.hpp"
#include "sim_force.h"
#include "sim_gripper.h"
#include "sim_hand.h"
#include "sim_lift.h"
#include "temp_folder.h"

#ifdef NQ_HARDWARE_OWNED_HANDLES
#include <control_msgs/action/parallel_gripper_command.hpp>
#include <control_msgs/msg/dynamic_interface_group_values.hpp>
#else
#include <control_msgs/action/gripper_command.hpp>
#endif

namespace nq_hardware_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr double kTravel = 0.04;  // m, nq_urdf's default finger travel
constexpr const char* kGripperJoint = "gripper_finger_joint";

#ifdef NQ_HARDWARE_OWNED_HANDLES
using GripperAction = control_msgs::action::ParallelGripperCommand;
constexpr const char* kGripperType = "parallel_gripper_action_controller/GripperActionController";
#else
using GripperAction = control_msgs::action::GripperCommand;
constexpr const char* kGripperType = "position_controllers/GripperActionController";
#endif

// The arm's controllers as nq_control.launch.py makes them for a description with the gripper.
std::string devices_controllers_file(const std::string& urdf) {
    const auto arm = joints_of(urdf).at(0);
    std::string joints;
    for (const auto& j : arm) joints += (joints.empty() ? "" : ", ") + j.name;
    std::ostringstream f;
    f << "controller_manager:\n  ros__parameters:\n    update_rate: 200\n"
      << "    joint_state_broadcaster: {type: joint_state_broadcaster/JointStateBroadcaster}\n"
      << "    joint_trajectory_controller: {type: joint_trajectory_controller/JointTrajectoryController}\n"
      << "    gripper_controller: {type: " << kGripperType << "}\n"
      << "    ft_sensor_broadcaster: {type: force_torque_sensor_broadcaster/ForceTorqueSensorBroadcaster}\n";
#ifdef NQ_HARDWARE_OWNED_HANDLES
    f << "    gpio_controller: {type: gpio_controllers/GpioCommandController}\n";
#else
    f << "    controller_io_controller: {type: forward_command_controller/MultiInterfaceForwardCommandController}\n"
      << "    arm_status_controller: {type: forward_command_controller/MultiInterfaceForwardCommandController}\n";
#endif
    f << "joint_trajectory_controller:\n  ros__parameters:\n    joints: [" << joints << "]\n"
      << "    command_interfaces: [position]\n    state_interfaces: [position, velocity]\n"
      << "    allow_nonzero_velocity_at_trajectory_end: false\n"
      << "    constraints:\n      stopped_velocity_tolerance: 0.01\n      goal_time: 1.0\n";
    // No path tolerance: a goal the arm stops following runs on to its end, and fails there.
    for (const auto& j : arm) f << "      " << j.name << ": {trajectory: 0.0, goal: 0.01}\n";
    f << "gripper_controller:\n  ros__parameters:\n    joint: " << kGripperJoint
      << "\n    allow_stalling: true\n    goal_tolerance: 0.002\n";
    f << "ft_sensor_broadcaster:\n  ros__parameters:\n    sensor_name: ft_sensor\n    frame_id: tool0\n";
    const std::string outputs =
        "[digital_output_1, digital_output_2, digital_output_3, digital_output_4, analog_output_1, analog_output_2, "
        "analog_output_3]";
#ifdef NQ_HARDWARE_OWNED_HANDLES
    f << "gpio_controller:\n  ros__parameters:\n    gpios: [controller_io, arm_status]\n"
      << "    command_interfaces:\n      controller_io: {interfaces: " << outputs << "}\n"
      << "      arm_status: {interfaces: [clear_errors]}\n";
#else
    f << "controller_io_controller:\n  ros__parameters:\n    joint: controller_io\n    interface_names: " << outputs
      << "\n";
    f << "arm_status_controller:\n  ros__parameters:\n    joint: arm_status\n    interface_names: [clear_errors]\n";
#endif
    static nq::sim::TempFolder folder;
    const std::string path = folder.file("devices.yaml");
    std::ofstream(path) << f.str();
    return path;
}

// A node of its own that keeps the latest message of each topic it watches.
class Watcher {
public:
    Watcher() : node_(std::make_shared<rclcpp::Node>("nq_devices_watcher")) {
        states_ = node_->create_subscription<control_msgs::msg::DynamicJointState>(
            "/dynamic_joint_states", 10, [this](control_msgs::msg::DynamicJointState::ConstSharedPtr m) {
                std::lock_guard<std::mutex> lock(mutex_);
                for (std::size_t i = 0; i < m->joint_names.size() && i < m->interface_values.size(); ++i) {
                    const auto& v = m->interface_values[i];
                    for (std::size_t k = 0; k < v.interface_names.size() && k < v.values.size(); ++k)
                        values_[m->joint_names[i] + "/" + v.interface_names[k]] = v.values[k];
                }
            });
        wrench_ = node_->create_subscription<geometry_msgs::msg::WrenchStamped>(
            "/ft_sensor_broadcaster/wrench", 10, [this](geometry_msgs::msg::WrenchStamped::ConstSharedPtr m) {
                std::lock_guard<std::mutex> lock(mutex_);
                last_wrench_ = *m;
            });
        reference_ = node_->create_subscription<control_msgs::msg::JointTrajectoryControllerState>(
            "/joint_trajectory_controller/controller_state", 10,
            [this](control_msgs::msg::JointTrajectoryControllerState::ConstSharedPtr m) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!m->reference.positions.empty()) reference_one_ = m->reference.positions[0];
            });
        executor_.add_node(node_);
        spin_ = std::thread([this] { executor_.spin(); });
    }
    ~Watcher() {
        executor_.cancel();
        spin_.join();
    }

    // The latest value of a state interface ("<component>/<interface>") on /dynamic_joint_states.
    std::optional<double> value(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = values_.find(name);
        return it == values_.end() ? std::nullopt : std::optional<double>(it->second);
    }
    bool wait_value(const std::string& name, const std::function<bool(double)>& ok, milliseconds timeout) const {
        return nq::sim::eventually(
            [&] {
                const auto v = value(name);
                return v && ok(*v);
            },
            timeout);
    }
    // Joint 1's position the trajectory controller commands now (rad).
    std::optional<double> reference_one() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reference_one_;
    }
    std::optional<geometry_msgs::msg::WrenchStamped> wrench() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_wrench_;
    }
    rclcpp::Node::SharedPtr node() const { return node_; }

private:
    rclcpp::Node::SharedPtr node_;
    rclcpp::executors::SingleThreadedExecutor executor_;
    rclcpp::Subscription<control_msgs::msg::DynamicJointState>::SharedPtr states_;
    rclcpp::Subscription<geometry_msgs::msg::WrenchStamped>::SharedPtr wrench_;
    rclcpp::Subscription<control_msgs::msg::JointTrajectoryControllerState>::SharedPtr reference_;
    std::optional<double> reference_one_;
    mutable std::mutex mutex_;
    std::map<std::string, double> values_;
    std::optional<geometry_msgs::msg::WrenchStamped> last_wrench_;
    std::thread spin_;
};

class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        arm = std::make_unique<Arm>(6);
        urdf = description("nq41", *arm, "", 5, {}, "--gripper");
        ros = std::make_unique<RosContext>(devices_controllers_file(urdf));
        manager = std::make_unique<Manager>(urdf);
        client = std::make_unique<Client>();
        watcher = std::make_unique<Watcher>();
        std::vector<std::string> controllers{"joint_state_broadcaster", "joint_trajectory_controller",
                                             "gripper_controller", "ft_sensor_broadcaster", kIoController};
        if (std::string(kRecoveryController) != kIoController) controllers.push_back(kRecoveryController);
        ASSERT_TRUE(client->load_configure_activate(controllers));
    }

#ifdef NQ_HARDWARE_OWNED_HANDLES
    static constexpr const char* kIoController = "gpio_controller";
    static constexpr const char* kRecoveryController = "gpio_controller";
    // The GPIO controller's command: one group's interfaces and values.
    void command(const std::string& group, const std::vector<std::string>& names, const std::vector<double>& values) {
        control_msgs::msg::DynamicInterfaceGroupValues m;
        m.interface_groups.push_back(group);
        control_msgs::msg::InterfaceValue v;
        v.interface_names = names;
        v.values = values;
        m.interface_values.push_back(v);
        publish<control_msgs::msg::DynamicInterfaceGroupValues>("/gpio_controller/commands", m);
    }
#else
    static constexpr const char* kIoController = "controller_io_controller";
    static constexpr const char* kRecoveryController = "arm_status_controller";
    // A forwarding controller's command: every interface it was given, in order.
    void command(const std::string& group, const std::vector<std::string>&, const std::vector<double>& values) {
        std_msgs::msg::Float64MultiArray m;
        m.data = values;
        publish<std_msgs::msg::Float64MultiArray>("/" + group + "_controller/commands", m);
    }
#endif

    // Published once a subscriber is there (the controller's), so nothing is lost to discovery.
    template <class Message>
    void publish(const std::string& topic, const Message& message) {
        auto publisher = watcher->node()->create_publisher<Message>(topic, 10);
        ASSERT_TRUE(nq::sim::eventually([&] { return publisher->get_subscription_count() > 0; }, seconds(30)));
        publisher->publish(message);
    }

    void clear_errors() {
        command("arm_status", {"clear_errors"}, {0.0});
        command("arm_status", {"clear_errors"}, {1.0});
    }

    // The goal's action status and result once it ends.
    struct Ended {
        rclcpp_action::ResultCode code;
        GripperAction::Result result;
    };
    std::optional<Ended> grip(double position) {
        // One action client for the row (see Client::call).
        if (!gripper_action)
            gripper_action =
                rclcpp_action::create_client<GripperAction>(watcher->node(), "/gripper_controller/gripper_cmd");
        const auto& action = gripper_action;
        if (!action->wait_for_action_server(seconds(30))) return std::nullopt;
        GripperAction::Goal goal;
#ifdef NQ_HARDWARE_OWNED_HANDLES
        goal.command.name = {kGripperJoint};
        goal.command.position = {position};
#else
        goal.command.position = position;
        goal.command.max_effort = 0.0;
#endif
        auto sent = action->async_send_goal(goal);
        if (sent.wait_for(seconds(30)) != std::future_status::ready || !sent.get()) return std::nullopt;
        auto result = action->async_get_result(sent.get());
        if (result.wait_for(seconds(60)) != std::future_status::ready) return std::nullopt;
        const auto wrapped = result.get();
        if (!wrapped.result) return std::nullopt;
        return Ended{wrapped.code, *wrapped.result};
    }

    std::unique_ptr<Arm> arm;
    std::string urdf;
    std::unique_ptr<RosContext> ros;
    std::unique_ptr<Manager> manager;
    std::unique_ptr<Client> client;
    std::unique_ptr<Watcher> watcher;
    rclcpp_action::Client<GripperAction>::SharedPtr gripper_action;  // goes before the watcher's node
};

TEST_F(DevicesTest, EveryInterfaceOfTheArmIsListedByTheManager) {
    using controller_manager_msgs::srv::ListHardwareInterfaces;
    auto service =
        watcher->node()->create_client<ListHardwareInterfaces>("/controller_manager/list_hardware_interfaces");
    ASSERT_TRUE(service->wait_for_service(seconds(30)));
    auto answer = service->async_send_request(std::make_shared<ListHardwareInterfaces::Request>());
    ASSERT_EQ(answer.wait_for(seconds(30)), std::future_status::ready);
    const auto listed = answer.get();
    std::set<std::string> states, commands;
    for (const auto& s : listed->state_interfaces) states.insert(s.name);
    for (const auto& c : listed->command_interfaces) commands.insert(c.name);
    for (const char* s : {"joint1/current", "joint6/error_code", "ft_sensor/force.x", "ft_sensor/torque.z",
                          "gripper_finger_joint/position", "gripper_finger_joint/effort",
                          "controller_io/digital_input_1", "controller_io/analog_input_4", "controller_io/age",
                          "tool_io/io_2", "arm_status/status", "arm_status/error_1", "arm_status/stopped"})
        EXPECT_TRUE(states.count(s)) << s;
    for (const char* c : {"gripper_finger_joint/position", "controller_io/digital_output_4",
                          "controller_io/analog_output_3", "tool_io/digital_output_1", "arm_status/clear_errors"})
        EXPECT_TRUE(commands.count(c)) << c;
}

// The real-time priority (SCHED_FIFO) of each thread of this process that has one.
std::vector<int> realtime_priorities() {
    std::vector<int> found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos) continue;
        // After the name: the state is field 3; rt_priority is field 40 and policy field 41.
        std::istringstream fields(stat.substr(end_of_name + 2));
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
        if (f.size() > 38 && f[38] == std::to_string(SCHED_FIFO)) found.push_back(std::stoi(f[37]));
    }
    return found;
}

// Where the process may take real-time priority (as the manager's loop has), the library's
// thread that receives the arm's state runs real-time too, just below the loop: at normal
// priority a busy machine kept it from a CPU for longer than a state stays current.
TEST_F(DevicesTest, TheArmsStateIsReceivedInRealTimeWhereTheProcessMay) {
    const std::vector<int> priorities = realtime_priorities();
    if (std::find(priorities.begin(), priorities.end(), 50) == priorities.end())
        GTEST_SKIP() << "this process may not take real-time priority";
    EXPECT_EQ(std::count(priorities.begin(), priorities.end(), 49), 1);
}

// Each joint's values, pushed by the arm, in the library's units.
TEST_F(DevicesTest, EachJointsCurrentTemperatureAndVoltageAreItsOwn) {
    for (int j = 0; j < 6; ++j) {
        const std::string joint = "joint" + std::to_string(j + 1) + "/";
        const double current = nq::sim::kSimJointCurrent[j] / 1000.0;
        EXPECT_TRUE(watcher->wait_value(
            joint + "current", [&](double v) { return std::fabs(v - current) < 1e-3; }, seconds(30)))
            << joint << " current " << watcher->value(joint + "current").value_or(-1);
        const double temperature = nq::sim::kSimJointTemperature[j] / 1000.0;
        EXPECT_NEAR(watcher->value(joint + "temperature").value_or(-1), temperature, 1e-3) << joint;
        const double voltage = nq::sim::kSimJointVoltage[j] / 1000.0;
        EXPECT_NEAR(watcher->value(joint + "voltage").value_or(-1), voltage, 1e-3) << joint;
        EXPECT_EQ(watcher->value(joint + "enabled").value_or(-1), 1.0) << joint;
        EXPECT_EQ(watcher->value(joint + "error_code").value_or(-1), 0.0) << joint;
    }
}

TEST_F(DevicesTest, TheWrenchCarriesTheSensorsReadingInNewtonsInTheToolFrame) {
    const nq::sim::SimForceSensor::Reading reading{12.5, -3.25, 40.0, 0.5, -0.75, 1.25};
    arm->arm->force_sensor()->set_reading(reading);
    const bool came = nq::sim::eventually(
        [&] {
            const auto w = watcher->wrench();
            return w && std::fabs(w->wrench.force.x - reading[0]) < 1e-3 &&
                   std::fabs(w->wrench.force.y - reading[1]) < 1e-3 &&
                   std::fabs(w->wrench.force.z - reading[2]) < 1e-3 &&
                   std::fabs(w->wrench.torque.x - reading[3]) < 1e-3 &&
                   std::fabs(w->wrench.torque.y - reading[4]) < 1e-3 &&
                   std::fabs(w->wrench.torque.z - reading[5]) < 1e-3;
        },
        seconds(30));
    const auto w = watcher->wrench();
    ASSERT_TRUE(came) << (w ? std::to_string(w->wrench.force.x) + " " + std::to_string(w->wrench.force.z) : "none");
    EXPECT_EQ(w->header.frame_id, "tool0");
}

struct GripCase {
    const char* name;
    double goal;     // m of finger travel
    int object;      // gripper units; 0: none
    double ends_at;  // m
    bool stalled;
};

void PrintTo(const GripCase& c, std::ostream* os) { *os << c.name; }

class GripperTest : public DevicesTest, public ::testing::WithParamInterface<GripCase> {};

// A goal moves the gripper to its width and succeeds; a grasp on an object stops there, and the
// controller reports it stalled (a grasp done: allow_stalling).
TEST_P(GripperTest, TheGoalEndsWhereTheGripperStopsAsTheControllerReportsIt) {
    const GripCase& c = GetParam();
    if (c.object) arm->arm->gripper()->place_object(c.object);
    const auto ended = grip(c.goal);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->code, rclcpp_action::ResultCode::SUCCEEDED);
    EXPECT_EQ(ended->result.stalled, c.stalled);
    const int units = static_cast<int>(std::lround(c.ends_at / kTravel * 1000));
    EXPECT_NEAR(arm->arm->gripper()->position(), units, 2);
    // What the gripper reports reaches ROS 2, within its poll.
    EXPECT_TRUE(watcher->wait_value(
        std::string(kGripperJoint) + "/position", [&](double v) { return std::fabs(v - c.ends_at) < 2e-4; },
        seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(Grips, GripperTest,
                         ::testing::Values(GripCase{"Open", 0.01, 0, 0.01, false},
                                           GripCase{"GraspOnAnObject", 0.0, 400, 0.016, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An output set through the GPIO controller reaches the controller; the simulator wires each
// output to the input of its channel, which then shows in ROS 2.
TEST_F(DevicesTest, AnOutputReachesTheControllerAndTheInputItDrivesShows) {
    ASSERT_TRUE(watcher->wait_value(
        "controller_io/digital_input_2", [](double v) { return v == 0.0; }, seconds(30)));
    command("controller_io",
            {"digital_output_1", "digital_output_2", "digital_output_3", "digital_output_4", "analog_output_1",
             "analog_output_2", "analog_output_3"},
            {0, 1, 0, 0, 0, 0, 0});
    const auto sent = arm->sim->wait_request("set_DO_state", milliseconds(30000));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(watcher->wait_value(
        "controller_io/digital_input_2", [](double v) { return v == 1.0; }, seconds(30)));
    EXPECT_TRUE(watcher->wait_value(
        "controller_io/digital_output_2", [](double v) { return v == 1.0; }, seconds(30)));
    EXPECT_LT(watcher->value("controller_io/age").value_or(-1), 5.0);
}

using Follow = Client::Follow;

struct StopCase {
    const char* name;
    std::function<void(nq::sim::SimArm&)> stop;
    int system_error;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public DevicesTest, public ::testing::WithParamInterface<StopCase> {};

// Joint 1 of each set-point the controller received after `after`, in degrees.
std::vector<double> joint_one_set_points(const nq::sim::SimController& sim, nq::sim::Clock::time_point after) {
    std::vector<double> out;
    for (const auto& r : sim.requests("movej_canfd")) {
        const cJSON* joint = r.member("joint");
        if (r.arrival > after && cJSON_IsArray(joint) && cJSON_GetArraySize(joint) > 0)
            out.push_back(cJSON_GetArrayItem(joint, 0)->valuedouble / 1000.0);
    }
    return out;
}

// A stop during a goal: the goal ends aborted, the status and codes show and the component says why
// in one line. Cleared while another goal runs, the arm does not jump to where that goal has got to
// meanwhile: the first set-point after the clear is within a cycle's reach of where the arm stands,
// and every one after it of the one before. The next goal then succeeds, with the manager running
// throughout.
TEST_P(StopTest, AStoppedGoalEndsAbortedTheClearJumpsNothingAndTheNextGoalSucceeds) {
    const StopCase& c = GetParam();
    LogLines log;
    const auto start = arm->joints();
    auto first = std::async(std::launch::async, [&] {
        return client->follow("joint_trajectory_controller", slow_goal(urdf, start, 1.0), seconds(60));
    });
    ASSERT_TRUE(nq::sim::eventually([&] { return std::fabs(arm->joints()[0] - start[0]) > 2.0; }, seconds(30)));
    c.stop(*arm->arm);
    const auto at_stop = arm->joints();
    EXPECT_TRUE(watcher->wait_value(
        "arm_status/stopped", [](double v) { return v == 1.0; }, seconds(30)));
    EXPECT_EQ(watcher->value("arm_status/error_1").value_or(-1), c.system_error);
    EXPECT_TRUE(log.wait_for("the arm stopped", seconds(30)));
    // The goal the arm stopped following ends unreached.
    const auto aborted = first.get();
    ASSERT_TRUE(aborted);
    EXPECT_NE(*aborted, Follow::Result::SUCCESSFUL);
    EXPECT_NEAR(arm->joints()[0], at_stop[0], 0.01) << "the stopped arm moved";

    auto second = std::async(std::launch::async, [&] {
        return client->follow("joint_trajectory_controller", slow_goal(urdf, at_stop, 1.0), seconds(60));
    });
    // Well into the goal, which the stopped arm does not follow.
    ASSERT_TRUE(nq::sim::eventually(
        [&] {
            const auto r = watcher->reference_one();
            return r && std::fabs(*r / kDeg - at_stop[0]) > 5.0;
        },
        seconds(30)));
    const auto cleared = nq::sim::Clock::now();
    clear_errors();
    EXPECT_TRUE(watcher->wait_value(
        "arm_status/stopped", [](double v) { return v == 0.0; }, seconds(30)));
    second.get();
    const double reach = joints_of(urdf).at(0).at(0).velocity / kDeg * 0.005 * 1.5 + 0.01;  // degrees
    const auto set_points = joint_one_set_points(*arm->sim, cleared);
    ASSERT_FALSE(set_points.empty());
    EXPECT_LE(std::fabs(set_points.front() - at_stop[0]), reach) << "the arm jumped after the clear";
    for (std::size_t k = 1; k < set_points.size(); ++k)
        ASSERT_LE(std::fabs(set_points[k] - set_points[k - 1]), reach) << "set-point " << k;

    const auto from = arm->joints();
    const auto next = client->follow("joint_trajectory_controller", slow_goal(urdf, from, 0.3), seconds(60));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, Follow::Result::SUCCESSFUL);
    EXPECT_NEAR(arm->joints()[0], from[0] + 0.3 / kDeg, 0.5);
    EXPECT_EQ(client->component_states().at("nq_system"), lifecycle_msgs::msg::State::PRIMARY_STATE_ACTIVE);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTest,
                         ::testing::Values(StopCase{"CollisionStop", [](nq::sim::SimArm& a) { a.collision_stop(); },
                                                    nq::sim::kSimErrCollision},
                                           StopCase{"JointError", [](nq::sim::SimArm& a) { a.joint_error(3); },
                                                    nq::sim::kSimErrJointFault}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef NQ_HARDWARE_OWNED_HANDLES
// Jazzy's framework owns the values: a handle a controller holds at the instant read() shares a
// changed value keeps the old one, and takes the new one at the next cycle it is free, though the
// value changes no more.
TEST(DevicesHandles, AHandleBusyWhenItsValueChangedTakesItOnceFree) {
    Arm arm(6);
    const auto info = hardware_interface::parse_control_resources_from_urdf(description("nq41", arm)).at(0);
    LoadedComponent component(info);
    hardware_interface::HardwareComponentInterfaceParams params;
    params.hardware_info = info;
    ASSERT_EQ(component->on_init(params), hardware_interface::CallbackReturn::SUCCESS);
    hardware_interface::StateInterface::ConstSharedPtr force_x, force_y;
    for (const auto& s : component->on_export_state_interfaces()) {
        if (s->get_name() == "ft_sensor/force.x") force_x = s;
        if (s->get_name() == "ft_sensor/force.y") force_y = s;
    }
    std::ignore = component->on_export_command_interfaces();
    ASSERT_TRUE(force_x && force_y);
    const rclcpp_lifecycle::State unconfigured(lifecycle_msgs::msg::State::PRIMARY_STATE_UNCONFIGURED, "unconfigured");
    const rclcpp_lifecycle::State inactive(lifecycle_msgs::msg::State::PRIMARY_STATE_INACTIVE, "inactive");
    ASSERT_EQ(component->on_configure(unconfigured), hardware_interface::CallbackReturn::SUCCESS);
    ASSERT_EQ(component->on_activate(inactive), hardware_interface::CallbackReturn::SUCCESS);
    const rclcpp::Duration period(std::chrono::milliseconds(5));
    const auto shows = [&](const hardware_interface::StateInterface::ConstSharedPtr& handle, double value) {
        return nq::sim::eventually(
            [&] {
                EXPECT_EQ(component->read(rclcpp::Time(), period), hardware_interface::return_type::OK);
                return std::fabs(handle->get_optional().value_or(0) - value) < 1e-6;
            },
            seconds(10));
    };
    ASSERT_TRUE(shows(force_x, nq::sim::kSimForce[0] * 1e-3));
    {
        // A controller reads force.x while the new reading comes; force.y, free, shows it came.
        std::unique_lock<std::shared_mutex> busy(force_x->get_mutex());
        arm.arm->force_sensor()->set_reading({4, 5, 6, 0, 0, 0});
        ASSERT_TRUE(shows(force_y, 5));
    }
    EXPECT_EQ(component->read(rclcpp::Time(), period), hardware_interface::return_type::OK);
    EXPECT_DOUBLE_EQ(force_x->get_optional().value_or(0), 4);
    component->on_deactivate(inactive);
}
#endif

// One request to the simulated controller on a connection of its own; its answer's line.
std::string ask_controller(uint16_t port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string line = request + "\r\n";
        if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
            char c = 0;
            while (recv(fd, &c, 1, 0) == 1 && c != '\n') got += c;
        }
    }
    if (fd >= 0) close(fd);
    return got;
}

// A description's custom push flag as the component sent it: nullopt when left out.
std::optional<bool> pushed_flag(const nq::sim::Request& r, const char* flag) {
    const cJSON* f = cJSON_GetObjectItemCaseSensitive(r.member("custom"), flag);
    if (!cJSON_IsBool(f)) return std::nullopt;
    return cJSON_IsTrue(f);
}

struct HandLiftCase {
    const char* name;
    const char* options;  // nq_urdf's
    bool hand, lift;
};

void PrintTo(const HandLiftCase& c, std::ostream* os) { *os << c.name; }

class HandLiftTest : public ::testing::TestWithParam<HandLiftCase> {};

// The hand's and the lift's state come in the push only when asked for: the component asks for
// what its description has, and nothing more; what the controller pushes reaches the interfaces,
// in the controller's units; once the component is gone the push carries what it did before.
TEST_P(HandLiftTest, ThePushCarriesWhatTheDescriptionHasAndItReachesTheInterfaces) {
    const HandLiftCase& c = GetParam();
    Arm arm(6);
    const auto info =
        hardware_interface::parse_control_resources_from_urdf(description("nq41", arm, "", 5, {}, c.options)).at(0);
    {
        LoadedComponent component(info);
        DrivenComponent driven(*component);
        ASSERT_EQ(driven.init(info), hardware_interface::CallbackReturn::SUCCESS);
        driven.export_interfaces();
        ASSERT_EQ(driven.configure(), hardware_interface::CallbackReturn::SUCCESS);
        ASSERT_EQ(driven.activate(), hardware_interface::CallbackReturn::SUCCESS);
        const auto asked = arm.sim->requests("set_realtime_push");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(pushed_flag(asked.front(), "hand").value_or(false), c.hand);
        EXPECT_EQ(pushed_flag(asked.front(), "lift_state").value_or(false), c.lift);

        // No two values alike, within or across the blocks, and none 0 where the simulator's default
        // is 0: an interface fed from another field, or not fed, shows something else. The lift's
        // enabled flag is 0 here, and 1 below.
        const std::array<int, 6> angle = {-1200, 250, 900, 1600, 2300, 32000};
        const std::array<int, 6> position = {11, 22, 33, 44, 55, 66};
        const std::array<int, 6> finger_state = {1, 2, 3, 4, 5, 6};
        constexpr int kHandError = 9;
        constexpr int kHeight = 640;
        nq::sim::SimLift::Reading lift;
        lift.fine = 125;  // the position 640.125, exact in a float
        lift.current = 1500;
        lift.err_flag = 7;
        lift.en_flag = 0;
        arm.arm->hand()->set_status(finger_state, kHandError);
        arm.arm->lift()->set_reading(lift);
        const auto json = [](const std::array<int, 6>& v) {
            std::string t;
            for (int x : v) t += (t.empty() ? "[" : ",") + std::to_string(x);
            return t + "]";
        };
        const uint16_t port = arm.sim->port();
        ASSERT_NE(ask_controller(port, R"({"command":"set_hand_angle","hand_angle":)" + json(angle) + "}")
                      .find(R"("set_state":true)"),
                  std::string::npos);
        ASSERT_NE(ask_controller(port, R"({"command":"hand_follow_pos","hand_pos":)" + json(position) + "}")
                      .find(R"("set_state":true)"),
                  std::string::npos);
        ASSERT_NE(ask_controller(
                      port, R"({"command":"set_lift_height","height":)" + std::to_string(kHeight) + R"(,"speed":100})")
                      .find(R"("set_state":true)"),
                  std::string::npos);
        std::vector<std::pair<std::string, double>> expected;
        if (c.hand) {
            for (int f = 0; f < 6; ++f) {
                const std::string k = "_" + std::to_string(f + 1);
                expected.emplace_back("hand/angle" + k, angle[f]);
                expected.emplace_back("hand/position" + k, position[f]);
                expected.emplace_back("hand/force" + k, nq::sim::kSimHandForce[f]);
                expected.emplace_back("hand/state" + k, finger_state[f]);
            }
            expected.emplace_back("hand/error", kHandError);
        }
        if (c.lift) {
            for (const auto& [name, value] : {std::pair<const char*, double>{"lift/height", kHeight},
                                              {"lift/position", kHeight + lift.fine / 1000.0},
                                              {"lift/current", lift.current},
                                              {"lift/error", lift.err_flag},
                                              {"lift/enabled", lift.en_flag}})
                expected.emplace_back(name, value);
        }
        std::string differ;
        const auto reaches = [&](const std::vector<std::pair<std::string, double>>& values) {
            return nq::sim::eventually(
                [&] {
                    if (driven.read() != hardware_interface::return_type::OK) return false;
                    differ.clear();
                    for (const auto& [name, value] : values)
                        if (driven.state(name) != value)
                            differ += " " + name + "=" + std::to_string(driven.state(name)) + " (" +
                                      std::to_string(value) + ")";
                    return differ.empty();
                },
                seconds(30));
        };
        EXPECT_TRUE(reaches(expected)) << differ;
        if (c.lift) {
            // Enabled again: a flag never fed, or fed from a field at 0, stays 0.
            lift.en_flag = 1;
            arm.arm->lift()->set_reading(lift);
            EXPECT_TRUE(reaches({{"lift/enabled", 1}})) << differ;
        }
        if (!c.hand) EXPECT_THROW(driven.state("hand/error"), std::out_of_range);
        if (!c.lift) EXPECT_THROW(driven.state("lift/height"), std::out_of_range);
        driven.deactivate();
    }
    const std::string settings = ask_controller(arm.sim->port(), R"({"command":"get_realtime_push"})");
    EXPECT_NE(settings.find(R"("hand":false)"), std::string::npos) << settings;
    EXPECT_NE(settings.find(R"("lift_state":false)"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Description, HandLiftTest,
                         ::testing::Values(HandLiftCase{"Neither", "", false, false},
                                           HandLiftCase{"Hand", "--hand", true, false},
                                           HandLiftCase{"Lift", "--lift", false, true},
                                           HandLiftCase{"Both", "--hand --lift", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nq_hardware_test
