/*
 * Runs a real controller_manager in the test process against simulated arms. An Arm's ports go
 * into a description written by nq_urdf; that URDF yields joint limits and a controllers file, and
 * Manager loads it and runs the control loop on its own thread. Client then works from the test's
 * thread through services and actions, while a thread of its own receives the answers. RosContext
 * must be built before Manager and Client and outlive them, since it starts rclcpp and leaves the
 * parameters file in a global. Captured log lines are shared by the whole process behind one
 * mutex.
 */
#include "manager_fixture.hpp"

#include <pthread.h>
#include <rcutils/logging.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <ament_index_cpp/get_package_prefix.hpp>
#include <controller_manager_msgs/srv/configure_controller.hpp>
#include <controller_manager_msgs/srv/list_hardware_components.hpp>
#include <controller_manager_msgs/srv/load_controller.hpp>
#include <controller_manager_msgs/srv/set_hardware_component_state.hpp>
#include <controller_manager_msgs/srv/switch_controller.hpp>
#include <hardware_interface/component_parser.hpp>
#include <lifecycle_msgs/msg/state.hpp>

#include "eventually.h"
#include "free_port.h"
#include "sim_arm_profile.h"
#include "startup_profile.h"
#include "temp_folder.h"

namespace nq_hardware_test {

namespace {

// The output handler is a plain function without a user pointer, so the lines are kept here rather
// than in LogLines. Two LogLines alive at once would share, and clear, the same list.
std::mutex log_mutex;
std::vector<std::string> log_lines;

// Runs on whichever thread logs, so the list is touched only under log_mutex. The lock ends with
// the if block, before the console handler does its slower output.
void capture(const rcutils_log_location_t* location, int severity, const char* name, rcutils_time_point_value_t time,
             const char* format, va_list* args) {
    if (severity >= RCUTILS_LOG_SEVERITY_WARN) {
        // A longer message is cut to 1023 characters, so wait_for cannot find text beyond that.
        char line[1024];
        va_list copy;
        // Formatting uses up a va_list, and the console handler below still needs args; hence the
        // copy.
        va_copy(copy, *args);
        std::vsnprintf(line, sizeof line, format, copy);
        va_end(copy);
        std::lock_guard<std::mutex> lock(log_mutex);
        log_lines.emplace_back(line);
    }
    rcutils_logging_console_output_handler(location, severity, name, time, format, args);
}

// Returns what the command writes to standard output and throws if it cannot start or ends with a
// nonzero status.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    // Reads to the end before pclose, which waits for the child: a child blocked on a full pipe
    // would never exit.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    if (pclose(p) != 0) throw std::runtime_error(command + " failed");
    return out;
}

// The label that goes with a state id in a request. An id outside the three named cases gives
// "finalized".
std::string state_label(uint8_t id) {
    using lifecycle_msgs::msg::State;
    switch (id) {
        case State::PRIMARY_STATE_ACTIVE: return "active";
        case State::PRIMARY_STATE_INACTIVE: return "inactive";
        case State::PRIMARY_STATE_UNCONFIGURED: return "unconfigured";
        default: return "finalized";
    }
}

}  // namespace

// With ours as /a, the path /b:/c becomes /a:/b:/c, and a further call finds /a: in front and
// changes nothing. An unset or empty path becomes /a without a trailing colon. The change is to
// the process environment, so programs started by run inherit it.
void use_this_build() {
    const char* path = std::getenv("AMENT_PREFIX_PATH");
    const std::string ours = NQ_INSTALL_PREFIX;
    if (path && std::string(path).rfind(ours + ":", 0) == 0) return;
    setenv("AMENT_PREFIX_PATH", (ours + (path && *path ? ":" + std::string(path) : "")).c_str(), 1);
}

// The list is emptied before the handler goes in, so a line from an earlier LogLines cannot
// satisfy a wait on this one.
LogLines::LogLines() {
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        log_lines.clear();
    }
    rcutils_logging_set_output_handler(capture);
}
LogLines::~LogLines() { rcutils_logging_set_output_handler(rcutils_logging_console_output_handler); }
std::vector<std::string> LogLines::lines() const {
    std::lock_guard<std::mutex> lock(log_mutex);
    return log_lines;
}
// Each try searches a fresh copy from lines(), so threads that log are not held up by the search
// or by the waiting between tries.
bool LogLines::wait_for(const std::string& text, std::chrono::milliseconds timeout) const {
    return nq::sim::eventually(
        [&] {
            for (const auto& line : lines())
                if (line.find(text) != std::string::npos) return true;
            return false;
        },
        timeout);
}

// A tcp of 0 means any free port. Both ports are settled before restart uses them and stay the
// same for the Arm's life, so a description made earlier still fits after a restart.
Arm::Arm(int joints, const std::array<double, 7>& degrees, uint16_t tcp)
    : joints_count(joints), tcp_port(tcp != 0 ? tcp : nq::sim::free_tcp_port()), udp_port(nq::sim::free_udp_port()) {
    restart(degrees);
}

// The arm goes first because it was installed on the controller. Until restart both pointers are
// null, so neither joints() nor description() may be used.
void Arm::kill() {
    arm.reset();
    sim.reset();
}

// Call kill first if a controller still runs: the new SimController is built before the assignment
// destroys the old one, and both would have the same port number.
void Arm::restart(const std::array<double, 7>& degrees) {
    arm.reset();
    sim = std::make_unique<nq::sim::SimController>(tcp_port);
    nq::sim::StartupProfile profile;
    profile.joints = joints_count;
    if (joints_count == 7) profile.product_version = "NQ51-T";
    // The same number that description passes as udp_port, so the pushes arrive where the plugin
    // listens.
    profile.push_port = udp_port;
    nq::sim::SimArmConfig config;
    config.joints = joints_count;
    config.joint = degrees;
    arm = nq::sim::install_default_arm(*sim, profile, config);
}

// The command goes through a shell. The quotes keep an empty prefix as an argument of its own;
// extra and options are not quoted, so options may hold several words and a value in extra must
// hold no spaces.
std::string description(const std::string& model, const Arm& arm, const std::string& prefix, int udp_cycle_ms,
                        const std::vector<std::string>& extra, const std::string& options) {
    // Must come before the package lookup, which reads the ament path.
    use_this_build();
    const std::string program = ament_index_cpp::get_package_prefix("nq_description") + "/lib/nq_description/nq_urdf";
    std::string command = program + " --model " + model + " --sensor t --prefix '" + prefix +
                          "' --param arm_ip=127.0.0.1 --param tcp_port=" + std::to_string(arm.sim->port()) +
                          " --param udp_ip=127.0.0.1 --param udp_port=" + std::to_string(arm.udp_port) +
                          " --param udp_cycle=" + std::to_string(udp_cycle_ms);
    for (const auto& p : extra) command += " --param " + p;
    if (!options.empty()) command += " " + options;
    return run(command);
}

// Works on the text, not on parsed XML: the first link written in each description is taken as its
// root. Link and joint names must differ between the descriptions, which is what the prefixes are
// for.
std::string joined(const std::vector<std::string>& descriptions) {
    // One tree: each arm's root link mounted on a common world link.
    std::string inner = "<link name=\"world\"/>";
    for (const auto& d : descriptions) {
        const std::size_t name = d.find("\"", d.find("<link name=")) + 1;
        const std::string root = d.substr(name, d.find('"', name) - name);
        inner += "<joint name=\"" + root + "_mount\" type=\"fixed\"><parent link=\"world\"/><child link=\"" + root +
                 "\"/></joint>";
        // Keeps only what lies between the opening robot tag and the closing one. With the tag's
        // end at 10 and the closing tag at 50, that is the 39 characters from 11 to 49.
        const std::size_t open = d.find('>', d.find("<robot"));
        inner += d.substr(open + 1, d.rfind("</robot>") - open - 1);
    }
    // The first description also supplies the head, robot name included. An empty list throws
    // here.
    const std::string& first = descriptions.at(0);
    const std::size_t open = first.find('>', first.find("<robot"));
    return first.substr(0, open + 1) + inner + "</robot>\n";
}

// A block without arm joints still gets an empty entry, so the outer index matches the block's
// position in the description.
std::vector<std::vector<JointLimits>> joints_of(const std::string& urdf) {
    std::vector<std::vector<JointLimits>> out;
    for (const auto& block : hardware_interface::parse_control_resources_from_urdf(urdf)) {
        out.emplace_back();
        for (const auto& joint : block.joints) {
            // The gripper's finger is no arm joint.
            if (joint.name.size() >= 20 && joint.name.compare(joint.name.size() - 20, 20, "gripper_finger_joint") == 0)
                continue;
            // Goes by position: the first command interface gives the angle limits and the second
            // state interface the speed limit. A missing interface or a limit that is not a number
            // throws.
            const auto& command = joint.command_interfaces.at(0);
            out.back().push_back({joint.name, std::stod(command.min), std::stod(command.max),
                                  std::stod(joint.state_interfaces.at(1).max)});
        }
    }
    return out;
}

// Two texts grow side by side because the controllers' types belong under the single
// controller_manager key, while their parameters need top-level keys of their own.
std::string controllers_file(const std::string& urdf, double path_tolerance, int update_rate) {
    std::ostringstream manager, controllers;
    manager << "controller_manager:\n  ros__parameters:\n    update_rate: " << update_rate << "\n";
    const auto blocks = hardware_interface::parse_control_resources_from_urdf(urdf);
    for (const auto& block : blocks) {
        // The block's name must end in nq_system: left_nq_system gives the prefix left_, and plain
        // nq_system an empty one.
        const std::string prefix = block.name.substr(0, block.name.size() - std::string("nq_system").size());
        const std::string name = prefix + "joint_trajectory_controller";
        std::string joints;
        for (std::size_t j = 0; j < block.joints.size(); ++j) joints += (j ? ", " : "") + block.joints[j].name;
        manager << "    " << prefix << "joint_state_broadcaster:\n"
                << "      type: joint_state_broadcaster/JointStateBroadcaster\n";
        // Without a joints list a broadcaster takes all the state interfaces there are. That suits
        // a single block; with several, each broadcaster is held to its own block's joints.
        if (blocks.size() > 1)
            controllers << prefix << "joint_state_broadcaster:\n  ros__parameters:\n    joints: [" << joints
                        << "]\n    interfaces: [position, velocity]\n";
        manager << "    " << name << ":\n      type: joint_trajectory_controller/JointTrajectoryController\n";
        controllers << name << ":\n  ros__parameters:\n    joints: [" << joints;
        controllers << "]\n    command_interfaces: [position]\n    state_interfaces: [position, velocity]\n"
                    << "    allow_nonzero_velocity_at_trajectory_end: false\n"
                    << "    constraints:\n      stopped_velocity_tolerance: 0.01\n      goal_time: 1.0\n";
        // The decimal point keeps a whole number a double in YAML: a tolerance of 1 is written as
        // 1.00000, where a bare 1 would be read as an integer and not fit a double parameter.
        for (const auto& joint : block.joints)
            controllers << "      " << joint.name << ": {trajectory: " << std::showpoint << path_tolerance
                        << std::noshowpoint << ", goal: 0.005}\n";
    }
    // Static, so the folder outlives this call and the path can be read later. A second call
    // writes over the same file, so use one file before making the next.
    static nq::sim::TempFolder folder;
    const std::string path = folder.file("controllers.yaml");
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path) << manager.str() << controllers.str();
    return path;
}

namespace {
// The parameters file of the process, which controller_manager also hands its controllers (on
// Jazzy they do not read the process's arguments), as ros2_control_node does with its own.
std::string g_params_file;
}  // namespace

// An empty params_file leaves only the program name as argument, and Manager then adds no file
// either.
RosContext::RosContext(const std::string& params_file) {
    use_this_build();
    g_params_file = params_file;
    std::vector<const char*> args{"nq_hardware_test"};
    if (!params_file.empty()) args.insert(args.end(), {"--ros-args", "--params-file", params_file.c_str()});
    rclcpp::init(static_cast<int>(args.size()), args.data());
}
RosContext::~RosContext() { rclcpp::shutdown(); }

// The order matters: the components are loaded on this thread while nothing else touches cm_, then
// the executor spins, and the control loop starts last.
Manager::Manager(const std::string& urdf) : executor_(std::make_shared<rclcpp::executors::MultiThreadedExecutor>()) {
    rclcpp::NodeOptions options = controller_manager::get_cm_node_options();
    if (!g_params_file.empty()) options.arguments({"--ros-args", "--params-file", g_params_file});
    cm_ = std::make_shared<controller_manager::ControllerManager>(executor_, "controller_manager", "", options);
    // As from robot_state_publisher's topic: the components, then the services.
    std_msgs::msg::String description;
    description.data = urdf;
    cm_->robot_description_callback(description);
    executor_->add_node(cm_);
    spin_ = std::thread([this] { executor_->spin(); });
    // As ros2_control_node: read, update, write, then sleep to the next 5 ms.
    loop_ = std::thread([this] {
        // As ros2_control_node's loop where it may: real-time priority 50.
        sched_param priority{};
        priority.sched_priority = 50;
        // The result is not checked: without the right to real-time priorities the call fails and
        // the loop runs on at normal priority.
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        // At 200 Hz this is 5,000,000 ns. The rate must not be 0.
        const auto cycle = std::chrono::nanoseconds(1'000'000'000 / cm_->get_update_rate());
        rclcpp::Time previous = cm_->now();
        auto next = Clock::now();
        while (!stop_.load()) {
            const rclcpp::Time now = cm_->now();
            // The measured time since the last cycle, not the nominal one; it is close to zero in
            // the first cycle.
            const rclcpp::Duration period = now - previous;
            previous = now;
            cm_->read(now, period);
            cm_->update(now, period);
            cm_->write(now, period);
            // Counted from the last due time, not from now, so small delays do not add up. After
            // an overrun the sleep returns at once until the loop has caught up: at 5 ms, a first
            // cycle of 12 ms and then cycles of 1 ms start at 0, 12, 13 and 15 ms.
            next += cycle;
            std::this_thread::sleep_until(next);
        }
    });
}

// Both threads are joined before the controllers shut down, so no cycle or service call runs while
// they are taken apart.
Manager::~Manager() {
    stop_.store(true);
    loop_.join();
    executor_->cancel();
    spin_.join();
    cm_->shutdown_controllers();
    executor_->remove_node(cm_);
    cm_.reset();
}

Client::Client(std::string manager) : manager_(std::move(manager)) {
    // Gives each Client's node a name of its own. The counter takes no lock, so build Clients on
    // one thread.
    static int count = 0;
    node_ = std::make_shared<rclcpp::Node>("nq_hardware_test_client_" + std::to_string(count++));
    joint_states_ = node_->create_subscription<sensor_msgs::msg::JointState>(
        "/joint_states", rclcpp::SensorDataQoS(), [this](sensor_msgs::msg::JointState::ConstSharedPtr) {
            // Runs on the spin_ thread while the test may be reading arrivals_. The time kept is
            // that of arrival on the steady clock, not the message's stamp.
            std::lock_guard<std::mutex> lock(mutex_);
            arrivals_.push_back(Clock::now());
        });
    executor_.add_node(node_);
    spin_ = std::thread([this] { executor_.spin(); });
}

// The join must precede the members' destruction, since the callback uses mutex_ and arrivals_.
Client::~Client() {
    executor_.cancel();
    spin_.join();
}

// Blocks the caller while spin_ receives the answer, so it must not be called from a callback of
// this node. Null means no service or no answer; as the timeout applies to each wait, 30 s can
// become 60 s.
template <class Service>
typename Service::Response::SharedPtr Client::call(const std::string& name,
                                                   typename Service::Request::SharedPtr request,
                                                   std::chrono::seconds timeout) {
    // One client per service for the Client's life: an entity dropped while the executor spins
    // may be finalized on its thread, and rcl's type cache of the node takes no lock, so a
    // client created here meanwhile corrupts it (a double free at the node's end).
    std::shared_ptr<rclcpp::Client<Service>> client;
    {
        // Held for the lookup only, not for the waits, because the /joint_states callback needs
        // the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        auto& kept = services_[name];
        if (!kept) kept = node_->create_client<Service>(manager_ + "/" + name);
        // The cast is not checked: a service name must be used with one Service type only.
        client = std::static_pointer_cast<rclcpp::Client<Service>>(kept);
    }
    if (!client->wait_for_service(timeout)) return nullptr;
    auto future = client->async_send_request(request);
    if (future.wait_for(timeout) != std::future_status::ready) return nullptr;
    return future.get();
}

// Loads and configures one controller after another, then activates them all in a single switch. A
// failure returns at once and leaves the earlier ones loaded.
bool Client::load_configure_activate(const std::vector<std::string>& controllers) {
    using namespace controller_manager_msgs::srv;
    for (const auto& name : controllers) {
        auto load = std::make_shared<LoadController::Request>();
        load->name = name;
        auto loaded = call<LoadController>("load_controller", load, std::chrono::seconds(30));
        if (!loaded || !loaded->ok) return false;
        auto configure = std::make_shared<ConfigureController::Request>();
        configure->name = name;
        auto configured = call<ConfigureController>("configure_controller", configure, std::chrono::seconds(30));
        if (!configured || !configured->ok) return false;
    }
    return switch_controllers(controllers, {});
}

bool Client::switch_controllers(const std::vector<std::string>& activate, const std::vector<std::string>& deactivate) {
    using controller_manager_msgs::srv::SwitchController;
    auto request = std::make_shared<SwitchController::Request>();
    request->activate_controllers = activate;
    request->deactivate_controllers = deactivate;
    // Strict: if one controller cannot be switched, the whole request fails rather than being
    // carried out in part.
    request->strictness = SwitchController::Request::STRICT;
    // Shorter than the 30 s the call waits, so a switch that times out in the manager can still be
    // reported as an answer.
    request->timeout = rclcpp::Duration(std::chrono::seconds(10));
    auto response = call<SwitchController>("switch_controller", request, std::chrono::seconds(30));
    return response && response->ok;
}

std::optional<uint8_t> Client::set_component_state(const std::string& component, uint8_t state) {
    using controller_manager_msgs::srv::SetHardwareComponentState;
    auto request = std::make_shared<SetHardwareComponentState::Request>();
    request->name = component;
    request->target_state.id = state;
    request->target_state.label = state_label(state);
    auto response = call<SetHardwareComponentState>("set_hardware_component_state", request, std::chrono::seconds(60));
    if (!response) return std::nullopt;
    // The state the component is really in, even if the request failed, so callers compare it with
    // the one they asked for.
    return response->state.id;
}

// No answer compares unequal to active and is simply tried again. The deadline is checked only
// after a failed request, so there is at least one try, and a slow answer can carry the call past
// timeout.
bool Client::activate_when_connected(const std::string& component, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (set_component_state(component, lifecycle_msgs::msg::State::PRIMARY_STATE_ACTIVE) !=
           lifecycle_msgs::msg::State::PRIMARY_STATE_ACTIVE) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

// An empty map can also mean that no answer came.
std::map<std::string, uint8_t> Client::component_states() {
    using controller_manager_msgs::srv::ListHardwareComponents;
    auto response = call<ListHardwareComponents>(
        "list_hardware_components", std::make_shared<ListHardwareComponents::Request>(), std::chrono::seconds(30));
    std::map<std::string, uint8_t> out;
    if (response)
        for (const auto& c : response->component) out[c.name] = c.state.id;
    return out;
}

// Kept for the Client's life, like the service clients. The map has no lock, so start and follow
// belong on one thread.
rclcpp_action::Client<Client::Follow>::SharedPtr Client::action(const std::string& controller) {
    auto& client = actions_[controller];
    if (!client) client = rclcpp_action::create_client<Follow>(node_, "/" + controller + "/follow_joint_trajectory");
    return client;
}

bool Client::start(const std::string& controller, const Follow::Goal& goal) {
    auto client = action(controller);
    if (!client->wait_for_action_server(std::chrono::seconds(30))) return false;
    auto handle = client->async_send_goal(goal);
    // A refused goal arrives as a null handle, which counts as not started.
    return handle.wait_for(std::chrono::seconds(30)) == std::future_status::ready && handle.get() != nullptr;
}

// timeout covers only the wait for the result; finding the server and having the goal accepted may
// take up to 30 s each before it. When it runs out the goal is not cancelled, so the arm may still
// be moving.
std::optional<int> Client::follow(const std::string& controller, const Follow::Goal& goal,
                                  std::chrono::seconds timeout) {
    auto client = action(controller);
    if (!client->wait_for_action_server(std::chrono::seconds(30))) return std::nullopt;
    auto sent = client->async_send_goal(goal);
    if (sent.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
    auto handle = sent.get();
    if (!handle) return std::nullopt;
    auto result = client->async_get_result(handle);
    if (result.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    const auto wrapped = result.get();
    // An aborted or cancelled goal also carries an error_code, so a value here means the goal
    // ended, not that it succeeded.
    return wrapped.result ? std::optional<int>(wrapped.result->error_code) : std::nullopt;
}

std::vector<Clock::time_point> Client::joint_states_arrivals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

// from must follow the order of joints. The limits min and max are not looked at, so the caller
// must leave each joint up to 1 rad of room on the side it moves to.
Client::Follow::Goal full_speed(const std::vector<JointLimits>& joints, const std::vector<double>& from,
                                double direction) {
    constexpr double kAccelS = 0.05;
    constexpr double kStepS = 0.01;
    Client::Follow::Goal goal;
    double duration = 0;
    std::vector<double> distance;
    for (const auto& j : joints) {
        goal.trajectory.joint_names.push_back(j.name);
        // Far enough to run at the limit well past the speeding up.
        distance.push_back(std::min(1.0, j.velocity * 0.4));
        // The slowest joint sets the length; the others wait at their ends. A limit of 2 rad/s
        // gives 0.8 rad and 0.4 + 0.05 = 0.45 s, one of 4 rad/s gives 1 rad and 0.30 s.
        duration = std::max(duration, distance.back() / j.velocity + kAccelS);
    }
    const int steps = static_cast<int>(std::ceil(duration / kStepS));
    for (int i = 1; i <= steps; ++i) {
        // The last point falls on the end itself: 0.303 s gives 31 steps, the last at 0.303 rather
        // than 0.31. There is no point at time 0, as the arm already stands at from.
        const double t = std::min(i * kStepS, duration);
        trajectory_msgs::msg::JointTrajectoryPoint point;
        for (std::size_t k = 0; k < joints.size(); ++k) {
            const double v = joints[k].velocity;
            const double d = distance[k];
            const double a = v / kAccelS;
            // The two ramps together cover v * kAccelS, which leaves d / v - kAccelS of cruising.
            // For 0.8 rad at 2 rad/s: 0.05 rad up, 0.7 rad in 0.35 s, 0.05 rad down. This holds
            // only while d / v is at least kAccelS, so for limits up to 20 rad/s.
            const double cruise_end = d / v;  // when slowing down starts
            const double end = cruise_end + kAccelS;
            double p, s;
            if (t < kAccelS) {
                p = 0.5 * a * t * t, s = a * t;
            } else if (t < cruise_end) {
                p = 0.5 * a * kAccelS * kAccelS + v * (t - kAccelS), s = v;
            } else if (t < end) {
                // Measured back from the end, so position and speed arrive at exactly d and 0. At
                // the start of slowing down, the example gives 0.8 - 0.05 = 0.75 rad, where the
                // cruise left off.
                const double r = end - t;
                p = d - 0.5 * a * r * r, s = a * r;
            } else {
                p = d, s = 0;
            }
            // With direction 1 the first joint moves up, the second down, and so on; -1 from the
            // end of such a move leads back.
            const double sign = (k % 2 ? -1.0 : 1.0) * direction;
            point.positions.push_back(from[k] + sign * p);
            point.velocities.push_back(sign * s);
        }
        point.time_from_start = rclcpp::Duration::from_seconds(t);
        goal.trajectory.points.push_back(point);
    }
    return goal;
}

// Uses the first block only. A 6-joint arm ignores the seventh angle.
Client::Follow::Goal slow_goal(const std::string& urdf, const std::array<double, 7>& degrees, double by) {
    Client::Follow::Goal goal;
    const auto joints = joints_of(urdf).at(0);
    for (const auto& j : joints) goal.trajectory.joint_names.push_back(j.name);
    // For by = 0.4 the first joint advances 0.01 rad every 0.1 s, which agrees with the 0.1 rad/s
    // given as its speed; the other joints hold their angles.
    for (int i = 1; i <= 40; ++i) {
        trajectory_msgs::msg::JointTrajectoryPoint p;
        for (std::size_t k = 0; k < joints.size(); ++k)
            p.positions.push_back(degrees[k] * kDeg + (k == 0 ? by * i / 40.0 : 0.0));
        p.velocities.assign(joints.size(), 0.0);
        // The last point keeps speed 0, because controllers_file forbids a trajectory that ends in
        // motion.
        if (i < 40) p.velocities[0] = by / 4.0;
        p.time_from_start = rclcpp::Duration::from_seconds(i * 0.1);
        goal.trajectory.points.push_back(p);
    }
    return goal;
}

}  // namespace nq_hardware_test
