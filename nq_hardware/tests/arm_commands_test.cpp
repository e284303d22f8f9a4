// The arm's own controller (nq_hardware/ArmCommandController) under real controller_manager, beside the
// trajectory controller, against the simulated arm: each service's answer, what reaches the arm, the stops
// it clears and makes, what it refuses, and two arms each served by their own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <rclcpp/version.h>
#include <hardware_interface/component_parser.hpp>
#include <lifecycle_msgs/msg/state.hpp>
#include <std_srvs/srv/set_bool.hpp>
#include <std_srvs/srv/trigger.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "eventually.h"
#include "manager_fixture.hpp"
#include "nq_control_msgs/msg/arm_state.hpp"
#include "nq_control_msgs/srv/set_collision_stage.hpp"
#include "nq_control_msgs/srv/set_output.hpp"
#include "nq_control_msgs/srv/set_tool_frame.hpp"
#include "temp_folder.h"

namespace nq_hardware_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Follow = Client::Follow;
using Trigger = std_srvs::srv::Trigger;
using SetBool = std_srvs::srv::SetBool;
using SetOutput = nq_control_msgs::srv::SetOutput;
using SetToolFrame = nq_control_msgs::srv::SetToolFrame;
using SetCollisionStage = nq_control_msgs::srv::SetCollisionStage;
using ArmState = nq_control_msgs::msg::ArmState;

// controllers_file's controllers, each arm with its arm_commands controller too, as the launch file makes them.
std::string with_arm_commands(const std::string& urdf) {
    // The controllers file made for this urdf is read whole and extended as text. Each arm gets
    // two pieces: an entry in the manager's own parameters that names the controller's type, and a
    // section of its own that gives it its prefix.
    std::ifstream in(controllers_file(urdf, 0.05));
    std::stringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    std::string manager, parameters;
    for (const auto& arm : hardware_interface::parse_control_resources_from_urdf(urdf)) {
        // What stands before "nq_system" in the arm's name is its prefix: "left_nq_system" has 14
        // characters, 9 are cut, and "left_" remains; plain "nq_system" leaves an empty prefix and
        // the controller is just arm_commands. Every arm's name must therefore end in "nq_system".
        const std::string prefix = arm.name.substr(0, arm.name.size() - std::string("nq_system").size());
        // The four spaces matter: the entry has to line up as a child of the manager's
        // ros__parameters, or the YAML nests it elsewhere.
        manager += "    " + prefix + "arm_commands: {type: nq_hardware/ArmCommandController}\n";
        parameters += prefix + "arm_commands:\n  ros__parameters:\n    prefix: \"" + prefix + "\"\n";
    }
    const std::string after = "ros__parameters:\n";
    // The insertion goes after the first ros__parameters line in the text, so that line must exist
    // and must be the controller manager's. The arms' own sections hold the same words, which is
    // why they are appended only later, behind the whole text.
    text.insert(text.find(after) + after.size(), manager);
    // Static, so that the folder outlives this call: the returned path is opened by others
    // afterwards. Each call writes the same file name again, so a path from an earlier call then
    // names the newer content.
    static nq::sim::TempFolder folder;
    const std::string path = folder.file("arm_commands.yaml");
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(path) << text << parameters;
    return path;
}

// A node of the test's own: the services' client and the state topic's reader.
class User {
public:
    // The node spins on a thread of its own. That lets a test block on a future or in wait_state()
    // while answers and state messages are still being taken in.
    User() : node_(std::make_shared<rclcpp::Node>("nq_arm_commands_user")) {
        executor_.add_node(node_);
        spin_ = std::thread([this] { executor_.spin(); });
    }
    // The thread is joined before any member goes: its executor, the node and the subscription's
    // callback are all in use until spin() has returned.
    ~User() {
        executor_.cancel();
        spin_.join();
    }

    // Hands out one client per service name, made at the first call and reused after. The map
    // forgets the service's type and the cast back is unchecked, so a name must always be asked
    // for with the same Service.
    template <class Service>
    std::shared_ptr<rclcpp::Client<Service>> client(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& kept = clients_[name];
        // Answers to a burst of calls are all kept.
        const rclcpp::QoS qos = rclcpp::ServicesQoS().keep_last(1000);
#if RCLCPP_VERSION_MAJOR >= 17
        // From major version 17 on, create_client is given the QoS object itself; older ones are
        // given its rmw profile. Both branches pass the same depth of 1000.
        if (!kept) kept = node_->create_client<Service>(name, qos);
#else
        if (!kept) kept = node_->create_client<Service>(name, qos.get_rmw_qos_profile());
#endif
        return std::static_pointer_cast<rclcpp::Client<Service>>(kept);
    }

    // The answer (success, message); nullopt without one within the time.
    template <class Service>
    std::optional<std::pair<bool, std::string>> call(const std::string& name,
                                                     typename Service::Request::SharedPtr request,
                                                     seconds timeout = seconds(30)) {
        // Service's response must have the fields success and message. The timeout counts twice,
        // once for the service to appear and once for its answer, so with the default a call can
        // take up to 60 s before it gives nullopt.
        auto c = client<Service>(name);
        if (!c->wait_for_service(timeout)) return std::nullopt;
        auto future = c->async_send_request(request);
        // Giving up here withdraws nothing: the request has been sent and may still be carried out
        // after nullopt is returned.
        if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
        const auto r = future.get();
        return std::make_pair(static_cast<bool>(r->success), r->message);
    }
    std::optional<std::pair<bool, std::string>> trigger(const std::string& name) {
        return call<Trigger>(name, std::make_shared<Trigger::Request>());
    }
    // As the tests use it, kind 0 is a digital output of the controller, 1 an analog one with
    // value in volts, and 2 a digital output at the tool. Kind and channel are narrowed to 8 bits,
    // so 256 would arrive as 0; the out-of-range tests stay below that.
    std::optional<std::pair<bool, std::string>> output(const std::string& controller, int kind, int channel,
                                                       double value) {
        auto r = std::make_shared<SetOutput::Request>();
        r->kind = static_cast<uint8_t>(kind);
        r->channel = static_cast<uint8_t>(channel);
        r->value = value;
        return call<SetOutput>(controller + "/set_output", r);
    }
    // The service name is fixed to the arm without a prefix, so this does not serve the test with
    // two arms.
    std::optional<std::pair<bool, std::string>> tool_frame(const std::string& name) {
        auto r = std::make_shared<SetToolFrame::Request>();
        r->name = name;
        return call<SetToolFrame>("/arm_commands/set_tool_frame", r);
    }

    // Only the newest message is kept, written on the executor's thread. Watching another topic
    // replaces the subscription but leaves the last message of the earlier one in place.
    void watch_state(const std::string& topic) {
        state_ = node_->create_subscription<ArmState>(topic, 10, [this](ArmState::ConstSharedPtr m) {
            std::lock_guard<std::mutex> lock(mutex_);
            last_ = *m;
        });
    }
    // Asks ok about the latest message until it holds or time runs out; before the first message
    // the answer is false. That message may have arrived before this call, so a condition that was
    // already true passes at once. ok runs with the mutex held and so must not call client() or
    // anything that uses it, such as trigger().
    bool wait_state(const std::function<bool(const ArmState&)>& ok, seconds timeout = seconds(30)) {
        return nq::sim::eventually(
            [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                return last_ && ok(*last_);
            },
            timeout);
    }

private:
    rclcpp::Node::SharedPtr node_;
    rclcpp::executors::SingleThreadedExecutor executor_;
    // Guards clients_, and last_, which the test's thread and the executor's thread share.
    std::mutex mutex_;
    std::map<std::string, rclcpp::ClientBase::SharedPtr> clients_;
    rclcpp::Subscription<ArmState>::SharedPtr state_;
    std::optional<ArmState> last_;
    std::thread spin_;
};

// A tool frame the simulated controller holds beside its own, defined as a program would on a
// connection of its own.
void define_tool_frame(uint16_t port, const std::string& name) {
    // The ASSERT macros in this helper end only the helper: the failure is recorded, but the
    // calling test runs on unless it checks for it.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The name is put into the JSON as it stands, without escaping, so it must hold no quote or
    // backslash.
    const std::string line = "{\"command\":\"set_manual_tool_frame\",\"tool_name\":\"" + name +
                             "\",\"tool_pose\":[0,0,100000,0,0,0],\"payload\":0,\"position\":[0,0,0]}\r\n";
    ASSERT_EQ(send(fd, line.data(), line.size(), 0), static_cast<ssize_t>(line.size()));
    char answer[256];
    // Waiting for some answer keeps the order: the controller has responded to the definition
    // before the test asks for the frame by name. What the answer says is not looked at.
    ASSERT_GT(recv(fd, answer, sizeof answer, 0), 0);
    close(fd);
}

// What `ros2 service call` prints for a Trigger service, as a user types it beside the manager.
std::string ros2_service_call(const std::string& service) {
    // Error output is merged into the text, so when the command fails, its reason appears in the
    // test's failure message.
    const std::string command = "ros2 service call " + service + " std_srvs/srv/Trigger 2>&1";
    std::string out;
    // Reads until the command closes its output, with no time limit of its own. If it cannot be
    // started the result is empty, and the callers' searches for "success=" then fail.
    if (FILE* p = popen(command.c_str(), "r")) {
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, p)) out += chunk;
        pclose(p);
    }
    return out;
}

// Brings up one simulated arm, the manager and its controllers anew for each test, so that the
// requests the simulated arm has recorded come from this test alone. Tests reach the services
// through user, run goals through client and look at the arm itself through arm.
class ArmCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is needed: the description is made from the running arm, the ROS context takes
        // the controllers file made from that description, and the manager and both clients come
        // after the context.
        arm = std::make_unique<Arm>(6);
        urdf = description("nq41", *arm);
        ros = std::make_unique<RosContext>(with_arm_commands(urdf));
        manager = std::make_unique<Manager>(urdf);
        client = std::make_unique<Client>();
        user = std::make_unique<User>();
        ASSERT_TRUE(client->load_configure_activate(
            {"joint_state_broadcaster", "joint_trajectory_controller", "arm_commands"}));
        user->watch_state("/arm_commands/state");
    }

    // A goal under way: its result once it ends.
    std::future<std::optional<int>> moving() {
        // follow() blocks until the goal ends, so it runs on another thread while the test acts on
        // the moving arm. The start is captured by copy because the goal outlives this function. A
        // future from std::async waits in its destructor, so a test that drops it early still
        // waits for the goal.
        const auto start = arm->joints();
        auto goal = std::async(std::launch::async, [this, start] {
            return client->follow("joint_trajectory_controller", slow_goal(urdf, start, 1.0), seconds(60));
        });
        // Returning only after the first joint has moved by more than 2 makes sure that a stop
        // meets real motion, not a goal still being accepted. EXPECT is used since ASSERT cannot
        // stand in a function that returns a value.
        EXPECT_TRUE(nq::sim::eventually([&] { return std::fabs(arm->joints()[0] - start[0]) > 2.0; }, seconds(30)));
        return goal;
    }
    void next_goal_succeeds() {
        // The goal starts from where the arm stands now, since a stop may have left it anywhere
        // along the earlier path.
        const auto next =
            client->follow("joint_trajectory_controller", slow_goal(urdf, arm->joints(), 0.3), seconds(60));
        ASSERT_TRUE(next);
        EXPECT_EQ(*next, Follow::Result::SUCCESSFUL);
        // A successful goal alone is not enough: the hardware component must also still be active.
        EXPECT_EQ(client->component_states().at("nq_system"), lifecycle_msgs::msg::State::PRIMARY_STATE_ACTIVE);
    }

    // Members are destroyed from the last to the first: both clients go before the manager, the
    // manager before the ROS context, and the arm goes last, so nothing above it outlives what it
    // was built on.
    std::unique_ptr<Arm> arm;
    std::string urdf;
    std::unique_ptr<RosContext> ros;
    std::unique_ptr<Manager> manager;
    std::unique_ptr<Client> client;
    std::unique_ptr<User> user;
};

// One way the arm can stop by itself, as a test parameter: make brings the stop about on the
// simulated arm, release ends its cause.
struct Stop {
    const char* name;
    std::function<void(nq::sim::SimArm&)> make;
    std::function<void(nq::sim::SimArm&)> release;  // empty: nothing holds the stop once made
};
// GoogleTest finds this by its name and prints the parameter with it; otherwise it would show the
// struct's raw bytes.
void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

class ArmStops : public ArmCommands, public ::testing::WithParamInterface<Stop> {};

// A stop the arm makes during a goal ends the goal; clear_errors, called with `ros2 service call`, answers
// false while the emergency stop is pressed, naming it, and true once the arm reports no stop; the next
// goal then succeeds, the manager running throughout.
TEST_P(ArmStops, TheClearAnswersOnceTheArmReportsNoStopAndTheNextGoalSucceeds) {
    const Stop& stop = GetParam();
    auto goal = moving();
    stop.make(*arm->arm);
    const auto ended = goal.get();
    ASSERT_TRUE(ended);
    // Any result but success passes here, as the test does not fix which error a stop of the arm's
    // own gives.
    EXPECT_NE(*ended, Follow::Result::SUCCESSFUL);
    EXPECT_TRUE(user->wait_state([](const ArmState& s) { return s.stopped && s.error_count > 0; }));
    // Only a stop with a cause that lasts goes through the refused clear. The collision stop has
    // an empty release and goes straight to the clear that must succeed.
    if (stop.release) {
        const std::string refused = ros2_service_call("/arm_commands/clear_errors");
        EXPECT_NE(refused.find("success=False"), std::string::npos) << refused;
        EXPECT_NE(refused.find("emergency stop"), std::string::npos) << refused;
        EXPECT_TRUE(user->wait_state([](const ArmState& s) { return s.stopped; }));
        stop.release(*arm->arm);
    }
    const std::string cleared = ros2_service_call("/arm_commands/clear_errors");
    EXPECT_NE(cleared.find("success=True"), std::string::npos) << cleared;
    EXPECT_TRUE(user->wait_state([](const ArmState& s) { return !s.stopped && s.error_count == 0; }));
    next_goal_succeeds();
}

// The last argument turns each name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Arm, ArmStops,
                         ::testing::Values(Stop{"CollisionStop", [](nq::sim::SimArm& a) { a.collision_stop(); }, {}},
                                           Stop{"EmergencyStop", [](nq::sim::SimArm& a) { a.emergency_stop(true); },
                                                [](nq::sim::SimArm& a) { a.emergency_stop(false); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stop service ends a running goal aborted by its path tolerance, and the arm holds until the
// clear; the next goal then succeeds.
TEST_F(ArmCommands, StopAbortsTheRunningGoalAndTheArmHoldsUntilTheClear) {
    auto goal = moving();
    const auto stopped = user->trigger("/arm_commands/stop");
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->first) << stopped->second;
    const auto ended = goal.get();
    ASSERT_TRUE(ended);
    // Unlike a stop of the arm's own, the service's stop must end the goal with exactly this
    // error.
    EXPECT_EQ(*ended, Follow::Result::PATH_TOLERANCE_VIOLATED);
    EXPECT_FALSE(arm->sim->requests("set_arm_stop").empty());
    EXPECT_TRUE(user->wait_state([](const ArmState& s) { return s.stopped; }));
    // Held: a new goal moves nothing until the clear.
    const auto held = arm->joints();
    // This goal has the same size, 0.3, as the one in next_goal_succeeds(): it fails here and
    // succeeds there, with only the clear between them.
    const auto refused = client->follow("joint_trajectory_controller", slow_goal(urdf, held, 0.3), seconds(60));
    ASSERT_TRUE(refused);
    EXPECT_NE(*refused, Follow::Result::SUCCESSFUL);
    EXPECT_NEAR(arm->joints()[0], held[0], 0.01);
    const auto cleared = user->trigger("/arm_commands/clear_errors");
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->first) << cleared->second;
    next_goal_succeeds();
}

// Each request answers once the arm has done it, and reaches the arm as the library sends it.
TEST_F(ArmCommands, EachRequestAnswersAndReachesTheArm) {
    define_tool_frame(arm->tcp_port, "Gripper");
    // word is the command under which the simulated arm records the request, and sent checks its
    // content. An empty sent, as for zero force, leaves only the check that a request arrived.
    struct Row {
        const char* what;
        std::function<std::optional<std::pair<bool, std::string>>()> call;
        const char* word;
        std::function<bool(const nq::sim::Request&)> sent;
    };
    // A missing or non-numeric member becomes NaN, which equals nothing, so the row's comparison
    // fails with the raw request shown instead of following a null pointer.
    const auto member = [](const nq::sim::Request& r, const char* key) {
        const cJSON* m = r.member(key);
        return m && cJSON_IsNumber(m) ? m->valuedouble : std::nan("");
    };
    // The values are chosen so that mixed-up fields show: output 2 is set to 1, and 2.5 V on
    // output 3 must reach the arm as 2500, in thousandths of a volt. Disabling the joints stands
    // last because it leaves the arm stopped.
    const Row rows[] = {
        {"zero force", [&] { return user->trigger("/arm_commands/zero_force"); }, "clear_force_data", {}},
        {"tool frame", [&] { return user->tool_frame("Gripper"); }, "set_change_tool_frame",
         [](const nq::sim::Request& r) {
             const cJSON* m = r.member("tool_name");
             return m && cJSON_IsString(m) && std::string(m->valuestring) == "Gripper";
         }},
        {"controller digital output", [&] { return user->output("/arm_commands", 0, 2, 1); }, "set_DO_state",
         [&](const nq::sim::Request& r) { return member(r, "IO_Num") == 2 && member(r, "state") == 1; }},
        {"controller analog output", [&] { return user->output("/arm_commands", 1, 3, 2.5); }, "set_AO_state",
         [&](const nq::sim::Request& r) { return member(r, "IO_Num") == 3 && member(r, "voltage") == 2500; }},
        {"tool digital output", [&] { return user->output("/arm_commands", 2, 1, 1); }, "set_tool_DO_state",
         [&](const nq::sim::Request& r) { return member(r, "IO_Num") == 1 && member(r, "state") == 1; }},
        {"collision stage",
         [&] {
             auto r = std::make_shared<SetCollisionStage::Request>();
             r->stage = 3;
             return user->call<SetCollisionStage>("/arm_commands/set_collision_stage", r);
         },
         "set_collision_stage", [&](const nq::sim::Request& r) { return member(r, "collision_stage") == 3; }},
        {"joints disabled",
         [&] {
             auto r = std::make_shared<SetBool::Request>();
             r->data = false;
             return user->call<SetBool>("/arm_commands/enable_joints", r);
         },
         "set_joint_en_state",
         [](const nq::sim::Request& r) {
             const cJSON* m = r.member("joint_en_state");
             // Only the second element is compared, and it must be 0 for data = false; the first
             // may be anything.
             return cJSON_IsArray(m) && cJSON_GetArraySize(m) == 2 && cJSON_GetArrayItem(m, 1)->valuedouble == 0;
         }},
    };
    for (const Row& row : rows) {
        // The count before the call is also the index of the first request after it. With 2
        // recorded before, sent[2] is the new one, and the ASSERT_GT below makes sure that it
        // exists.
        const std::size_t before = arm->sim->requests(row.word).size();
        const auto answer = row.call();
        ASSERT_TRUE(answer) << row.what;
        EXPECT_TRUE(answer->first) << row.what << ": " << answer->second;
        const auto sent = arm->sim->requests(row.word);
        ASSERT_GT(sent.size(), before) << row.what;
        if (row.sent) EXPECT_TRUE(row.sent(sent[before])) << row.what << ": " << sent[before].raw;
    }
    EXPECT_TRUE(user->wait_state([](const ArmState& s) { return s.tool_frame == "Gripper"; }));
    // The disabled joints stop the arm; enabled again, it reports no stop.
    EXPECT_TRUE(user->wait_state([](const ArmState& s) { return s.stopped; }));
    auto enable = std::make_shared<SetBool::Request>();
    enable->data = true;
    const auto enabled = user->call<SetBool>("/arm_commands/enable_joints", enable);
    ASSERT_TRUE(enabled);
    EXPECT_TRUE(enabled->first) << enabled->second;
    // No clear_errors is called in between: enabling the joints must be enough to end this stop.
    EXPECT_TRUE(user->wait_state([](const ArmState& s) { return !s.stopped; }));
}

// What the arm cannot do or must not be sent is refused, naming why, and nothing of it is sent.
TEST_F(ArmCommands, HostileRequestsAreRefusedNamingWhy) {
    // says is a part of the refusal's message, so a request refused for some other reason fails
    // its row.
    struct Row {
        const char* what;
        std::function<std::optional<std::pair<bool, std::string>>()> call;
        const char* says;
        const char* unsent;  // the word that must not reach the arm; null: the arm is asked and refuses
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Most rows break one rule and keep the others. "ElevenChars" has 11 characters where 10 are
    // allowed, while the name with a quote has only 5, so its length cannot be the reason. Tool
    // output 3 is the first beyond 2.
    const Row rows[] = {
        {"unknown tool frame", [&] { return user->tool_frame("NoSuchTool"); }, "has the arm a tool frame", nullptr},
        {"tool frame with a quote", [&] { return user->tool_frame("a\",\"b"); }, "without quotes",
         "set_change_tool_frame"},
        {"tool frame too long", [&] { return user->tool_frame("ElevenChars"); }, "1 to 10 characters",
         "set_change_tool_frame"},
        {"digital output out of range", [&] { return user->output("/arm_commands", 0, 9, 1); }, "out of range: 1..4",
         "set_DO_state"},
        {"tool output out of range", [&] { return user->output("/arm_commands", 2, 3, 1); }, "out of range: 1..2",
         "set_tool_DO_state"},
        {"analog NaN", [&] { return user->output("/arm_commands", 1, 1, nan); }, "not a number", "set_AO_state"},
        {"analog above 10 V", [&] { return user->output("/arm_commands", 1, 1, 11); }, "0..10 V", "set_AO_state"},
        {"digital 0.5", [&] { return user->output("/arm_commands", 0, 1, 0.5); }, "0 or 1", "set_DO_state"},
        {"unknown output kind", [&] { return user->output("/arm_commands", 7, 1, 1); }, "output kind", "set_DO_state"},
    };
    for (const Row& row : rows) {
        // Counts are compared rather than checked for zero, so requests recorded before the row do
        // not matter. The second count is taken after the answer, when the request has already
        // been decided.
        const std::size_t before = row.unsent ? arm->sim->requests(row.unsent).size() : 0;
        const auto answer = row.call();
        ASSERT_TRUE(answer) << row.what;
        EXPECT_FALSE(answer->first) << row.what;
        EXPECT_NE(answer->second.find(row.says), std::string::npos) << row.what << ": " << answer->second;
        if (row.unsent) EXPECT_EQ(arm->sim->requests(row.unsent).size(), before) << row.what;
    }
}

// A flood of requests: each is answered, done or refused while another runs, and the joints' cycle
// goes on meanwhile.
TEST_F(ArmCommands, AFloodOfRequestsIsAnsweredAndTheJointsGoOn) {
    // All 1000 requests go through this one client, whose queue of 1000 can hold every answer even
    // if they arrive in one burst.
    auto c = user->client<Trigger>("/arm_commands/zero_force");
    ASSERT_TRUE(c->wait_for_service(seconds(30)));
    const auto flood_start = Clock::now();
    std::vector<rclcpp::Client<Trigger>::SharedFuture> answers;
    for (int i = 0; i < 1000; ++i)
        answers.push_back(c->async_send_request(std::make_shared<Trigger::Request>()).future);
    int done = 0, refused = 0;
    for (auto& a : answers) {
        // Answers are awaited in the order sent, each with up to 120 s of its own; one that came
        // earlier is ready at once.
        ASSERT_EQ(a.wait_for(seconds(120)), std::future_status::ready);
        const auto r = a.get();
        if (r->success)
            ++done;
        else if (r->message.find("another request of this arm is under way") != std::string::npos)
            ++refused;
        else
            ADD_FAILURE() << r->message;
    }
    const auto flood_end = Clock::now();
    EXPECT_GT(done, 0);
    // Each request must end in one of the two ways: with 3 done, for example, 997 must have been
    // refused as busy.
    EXPECT_EQ(done + refused, 1000);
    // Ties the answers to the arm: a done request reached it exactly once and a refused one not at
    // all.
    EXPECT_EQ(arm->sim->requests("clear_force_data").size(), static_cast<std::size_t>(done));
    // The broadcaster published throughout: the loop never waited on the requests.
    std::vector<Clock::time_point> during;
    for (const auto t : client->joint_states_arrivals())
        if (t >= flood_start && t <= flood_end) during.push_back(t);
    ASSERT_FALSE(during.empty());
    // Compares neighbouring arrivals inside the flood only; the stretches before the first and
    // after the last are not measured.
    for (std::size_t k = 1; k < during.size(); ++k)
        EXPECT_LT(during[k] - during[k - 1], seconds(2)) << "the loop stalled during the flood";
}

// A request while the arm is lost is refused, naming why; the controller manager runs on.
TEST_F(ArmCommands, ARequestWhileTheArmIsLostIsRefusedNamingWhy) {
    // The request follows the loss at once, so the test does not fix how far the loss has been
    // noticed and accepts any of three reasons. An answer must still come: nullopt fails the test.
    arm->kill();
    const auto answer = user->trigger("/arm_commands/zero_force");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first);
    const std::string& m = answer->second;
    EXPECT_TRUE(m.find("not connected") != std::string::npos || m.find("not active") != std::string::npos ||
                m.find("no answer") != std::string::npos)
        << m;
}

// Two arms under one manager, each with its prefix: each arm's services act on that arm only.
TEST(ArmCommandsTwoArms, EachArmsServicesActOnThatArmOnly) {
    // Different models and prefixes keep the two apart. The objects are declared in the fixture's
    // order, so they are also torn down from the user back to the arms.
    Arm left(6), right(7);
    const std::string urdf = joined({description("nq41", left, "left_"), description("nq51", right, "right_")});
    RosContext ros(with_arm_commands(urdf));
    Manager manager(urdf);
    Client client;
    User user;
    ASSERT_TRUE(client.load_configure_activate(
        {"left_joint_state_broadcaster", "right_joint_state_broadcaster", "left_arm_commands", "right_arm_commands"}));
    // Both directions are tried, so services that all led to the same arm would fail in one of the
    // two passes.
    for (const auto& [name, mine, other] :
         {std::tuple{"/left_arm_commands", &left, &right}, std::tuple{"/right_arm_commands", &right, &left}}) {
        // In the second pass the left arm already holds the request of the first, so the checks
        // are on the difference: exactly one more on the addressed arm, none on the other.
        const std::size_t mine_before = mine->sim->requests("set_DO_state").size();
        const std::size_t other_before = other->sim->requests("set_DO_state").size();
        const auto answer = user.output(name, 0, 1, 1);
        ASSERT_TRUE(answer) << name;
        EXPECT_TRUE(answer->first) << name << ": " << answer->second;
        EXPECT_EQ(mine->sim->requests("set_DO_state").size(), mine_before + 1) << name;
        EXPECT_EQ(other->sim->requests("set_DO_state").size(), other_before) << name;
    }
}

}  // namespace
}  // namespace nq_hardware_test
