// End to end in one process: nq_driver against the simulated controller and arm.
#include <sensor_msgs/msg/joint_state.hpp>
#include <std_msgs/msg/string.hpp>
#include <tarvik_nq_ros_interfaces/msg/handstatus.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointerrorcode.hpp>
#include <tarvik_nq_ros_interfaces/msg/sixforce.hpp>

#include <rcutils/logging.h>

#include <algorithm>
#include <cstdarg>
#include <mutex>

#include "driver_clients.h"
#include "driver_fixture.h"
#include "nq_description.h"
#include "pose_math.h"
#include "startup_profile.h"

using namespace driver_test;
using JointState = sensor_msgs::msg::JointState;

namespace {

// Angles are in degrees. The array has seven places whatever the arm; count says how many of them
// are joints, so for a six-joint arm the last value is a filler.
nq::sim::SimArmConfig arm_at(std::array<double, 7> joints, int count = 6) {
    nq::sim::SimArmConfig c;
    c.joints = count;
    c.joint = joints;
    return c;
}

// Log lines of the driver. ROS 2's init installs its own output handler, as rcl does:
// this one goes in once the driver has started ROS 2.
std::mutex g_log_mutex;
// Filled by the output handler on whichever thread logs and read by the test's thread, so each
// access holds g_log_mutex. It is global because the handler is a plain function pointer and its
// lambda can capture nothing.
std::vector<std::string> g_log;

// Call it after start(), which returns once ROS 2 is up; set earlier, the handler would be
// replaced by the one that init installs. Lines logged before the call are not in g_log.
void capture_log() {
    {
        std::lock_guard<std::mutex> lock(g_log_mutex);
        g_log.clear();  // an earlier run's lines are not this one's
    }
    rcutils_logging_set_output_handler([](const rcutils_log_location_t*, int severity, const char*,
                                          rcutils_time_point_value_t, const char* format, va_list* args) {
        // A longer line is cut to 511 characters, so text a test looks for has to lie within that
        // length.
        char line[512];
        vsnprintf(line, sizeof line, format, *args);
        std::lock_guard<std::mutex> lock(g_log_mutex);
        // Warnings alone get a mark, so a test that searches for "[WARN] " plus the words checks
        // the severity along with the text.
        g_log.emplace_back(std::string(severity == RCUTILS_LOG_SEVERITY_WARN ? "[WARN] " : "") + line);
    });
}

// Counts lines, not occurrences: a line that holds the part twice counts once.
std::size_t times_logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    return std::count_if(g_log.begin(), g_log.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
}

bool logged(const std::string& part) { return times_logged(part) > 0; }

// The gap between successive arrivals that the given share of gaps stays under.
double gap_quantile_ms(const std::vector<Clock::time_point>& t, double share) {
    std::vector<double> gaps;
    for (size_t i = 1; i < t.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(t[i] - t[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());
    // The index is cut down to a whole number: 30 arrivals give 29 gaps, so a share of 0.5 takes
    // index 14, the median, and 0.25 takes index 7. With fewer than two arrivals the result is 0,
    // which would pass an upper limit, so callers first wait for enough messages.
    return gaps.empty() ? 0 : gaps[static_cast<size_t>(share * static_cast<double>(gaps.size() - 1))];
}

TEST_F(DriverTest, JointStatesCarryThePushedJointsInRadians) {
    simulate(arm_at({90, -45, 10, 0, 30, 5, 0}));
    start();
    // Recorders come after start(), because observer_ is created there and is null before it.
    Recorder<JointState> states(*observer_, "/joint_states");
    Recorder<JointState> commanded(*observer_, "/joint_cmd_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 3 && commanded.count() >= 3; }, 15000ms));
    const auto m = states.messages().back();
    EXPECT_EQ(m.name, (std::vector<std::string>{"joint1", "joint2", "joint3", "joint4", "joint5", "joint6"}));
    ASSERT_EQ(m.position.size(), 6u);
    const double expected[] = {90, -45, 10, 0, 30, 5};
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(m.position[j], expected[j] * kDegToRad, 1e-6) << j;
    // The push is expected to fill positions and leave velocity empty, rather than carry zeros
    // that a reader could take for a measured standstill.
    EXPECT_TRUE(m.velocity.empty());
    EXPECT_NE(m.header.stamp.sec, 0);
    EXPECT_EQ(commanded.messages().back().position, m.position);  // nothing streams: the measured angles
}

TEST_F(DriverTest, StateAppearsAtTheConfiguredCycle) {
    simulate(arm_at({1, 2, 3, 4, 5, 6, 0}));
    start({"udp_cycle:=20"});
    // 30 messages are needed for the quantiles below to rest on a fair number of gaps.
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 30; }, 15000ms));
    // A busy machine only delays ticks: the median stays above 12 ms, and most gaps,
    // though not all, stay near the cycle. The 5 ms default or a cycle taken in the push's
    // 5 ms units (100 ms) misses both.
    EXPECT_GT(gap_quantile_ms(states.times(), 0.5), 12.0);
    EXPECT_LT(gap_quantile_ms(states.times(), 0.25), 30.0);
    const auto push = sim.wait_request("set_realtime_push", 1000ms);
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(cJSON_GetNumberValue(push->member("cycle")), 4);  // 20 ms in 5 ms units
    EXPECT_EQ(cJSON_GetNumberValue(push->member("port")), udp_port);
}

TEST_F(DriverTest, SevenJointArmGetsSevenValuesEverywhere) {
    nq::sim::StartupProfile profile;
    // The model's name and the joint count are given separately: simulate() copies the count from
    // the arm's configuration into the profile but leaves product_version alone, so a test for
    // seven joints has to set both.
    profile.product_version = "NQ51-T";
    simulate(arm_at({10, 20, 30, 40, 50, 60, 70}, 7), profile);
    start({"arm_dof:=7"});
    Recorder<JointState> states(*observer_, "/joint_states");
    Recorder<JointState> commanded(*observer_, "/joint_cmd_states");
    Recorder<tarvik_nq_ros_interfaces::msg::Jointerrorcode> errors(*observer_, "/nq_driver/udp_joint_error_code");
    // All three topics are awaited, since back() on an empty list of messages would be undefined.
    ASSERT_TRUE(
        eventually([&] { return states.count() >= 2 && commanded.count() >= 2 && errors.count() >= 2; }, 15000ms));
    const auto m = states.messages().back();
    ASSERT_EQ(m.name.size(), 7u);
    EXPECT_EQ(m.name[6], "joint7");
    ASSERT_EQ(m.position.size(), 7u);
    EXPECT_NEAR(m.position[6], 70 * kDegToRad, 1e-6);
    ASSERT_EQ(commanded.messages().back().position.size(), 7u);
    EXPECT_NEAR(commanded.messages().back().position[6], 70 * kDegToRad, 1e-6);  // measured, not an invented 0
    EXPECT_EQ(errors.messages().back().dof, 7);
    EXPECT_EQ(errors.messages().back().joint_error.size(), 7u);
}

// The model the connection's start names decides the arm's joint count; an arm_dof other
// than that gets one warning at start naming both.
struct JointCountRow {
    // Becomes the last part of the test's name, so it has to be unique among the rows and made of
    // letters and digits.
    const char* name;
    // The joints the simulated arm has; it must agree with the model that product_version names,
    // as the test does not derive one from the other.
    int model_joints;
    const char* product_version;
    std::vector<std::string> params;
    const char* warning;  // nullptr: none
};

class JointCountAtStart : public DriverTest, public ::testing::WithParamInterface<JointCountRow> {};

TEST_P(JointCountAtStart, DifferenceFromArmDofIsWarnedOnce) {
    const JointCountRow& row = GetParam();
    nq::sim::StartupProfile profile;
    profile.product_version = row.product_version;
    simulate(arm_at({10, 20, 30, 40, 50, 60, 70}, row.model_joints), profile);
    start(row.params);
    capture_log();
    // Logged once the start has looked at the joint count.
    ASSERT_TRUE(eventually([&] { return logged("UDP_Configuration is"); }, 15000ms));
    // The words shared by such warnings are counted first, so a second one with other numbers
    // would show up too. Only then is the full text of the row looked for, with its severity.
    EXPECT_EQ(times_logged("joints but arm_dof is"), row.warning ? 1u : 0u);
    if (row.warning) {
        EXPECT_EQ(times_logged(row.warning), 1u) << row.warning;
    }
}

// The first row passes no arm_dof and so relies on the default of 6. The second turns the mismatch
// round, and the third has both sides at 7 and expects silence.
INSTANTIATE_TEST_SUITE_P(
    Rows, JointCountAtStart,
    ::testing::Values(
        JointCountRow{"SevenJointModelDefaultArmDof",
                      7,
                      "NQ51-T",
                      {},
                      "[WARN] The controller's arm model has 7 joints but arm_dof is 6: set arm_dof:=7 to "
                      "match it"},
        JointCountRow{"SixJointModelArmDofSeven",
                      6,
                      "NQ41-T",
                      {"arm_dof:=7"},
                      "[WARN] The controller's arm model has 6 joints but arm_dof is 7: set arm_dof:=6 to "
                      "match it"},
        JointCountRow{"SevenJointModelArmDofSeven", 7, "NQ51-T", {"arm_dof:=7"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, PushDisabledBeforeStartStillReachesTheDriver) {
    // The controller pushed nowhere when the driver connected: the driver configures
    // the push and connects again so the library's socket listens on its port.
    simulate(arm_at({5, 0, 0, 0, 0, 0, 0}));
    start();
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    // Each start-up of a connection asks for the tool frame once, so two requests mean two
    // start-ups: the one that found the push off and the one that followed its configuration. The
    // first connection must be closed by then, and a third start-up before the first state would
    // fail the count.
    const auto infos = sim.requests("get_current_tool_frame");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_FALSE(sim.is_open(infos[0].connection));
    EXPECT_TRUE(sim.is_open(infos[1].connection));
}

// Without udp_ip the push goes to this computer's address on the connection (here the
// loopback the simulated controller listens on), not to a fixed one.
TEST_F(DriverTest, WithoutUdpIpThePushComesToTheAddressOfTheConnection) {
    simulate(arm_at({5, 0, 0, 0, 0, 0, 0}));
    // Has to be set before start(), which builds the driver's arguments from it.
    give_udp_ip = false;
    start();
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    const auto push = sim.requests("set_realtime_push");
    ASSERT_FALSE(push.empty());
    EXPECT_STREQ(cJSON_GetStringValue(push.back().member("ip")), "127.0.0.1");
}

TEST_F(DriverTest, DroppedConnectionIsDetectedAndPublishingResumes) {
    simulate(arm_at({15, 0, 0, 0, 0, 0, 0}));
    start();
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    // Taken before the reset, so that the start-up awaited below can only be a new one.
    const size_t before = startups();
    // The connection comes from the latest start-up request, because the reachability probes open
    // connections of their own and resetting one of those would not drop the driver's.
    sim.send(command_connection(), nq::sim::reset_connection());
    ASSERT_TRUE(eventually([&] { return startups() > before; }, 10000ms));
    // Read after the new start-up, so states from the old connection do not count as resumed. With
    // 40 seen, the wait ends at 46.
    const size_t seen = states.count();
    ASSERT_TRUE(eventually([&] { return states.count() > seen + 5; }, 10000ms));
}

TEST_F(DriverTest, ReconnectionToARestartedControllerWithItsPushOffResumesTheState) {
    simulate(arm_at({25, 0, 0, 0, 0, 0, 0}));
    start();
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    // The controller restarts: it forgets the push settings and drops the connection.
    const int other = nq::sim::connect_to(sim.port());
    const std::string off = "{\"command\":\"set_realtime_push\",\"enable\":false}\r\n";
    ASSERT_EQ(write(other, off.data(), off.size()), static_cast<ssize_t>(off.size()));
    // The write returns before the simulator has read the request. Waiting until the latest push
    // request comes from a connection other than the driver's makes sure the push is off before
    // the reset; otherwise the driver could reconnect to a controller that still pushes.
    ASSERT_TRUE(
        eventually([&] { return sim.requests("set_realtime_push").back().connection != command_connection(); }));
    close(other);
    const size_t before = startups();
    sim.send(command_connection(), nq::sim::reset_connection());
    ASSERT_TRUE(eventually([&] { return startups() > before; }, 10000ms));
    const size_t seen = states.count();
    EXPECT_TRUE(eventually([&] { return states.count() > seen + 5; }, 15000ms));
    // The angle shows that the resumed states carry the arm's pose, 25 degrees or about 0.436 rad,
    // and not zeros.
    EXPECT_NEAR(states.messages().back().position[0], 25 * kDegToRad, 1e-6);
}

TEST_F(DriverTest, ConnectionThatBringsNoStateIsReportedAndStartedAgain) {
    simulate(arm_at({5, 0, 0, 0, 0, 0, 0}));
    // The controller takes the push settings but never pushes.
    sim.on("set_realtime_push", nq::sim::answer("{\"command\":\"set_realtime_push\",\"state\":true}"));
    // The answer above has to be in place before the driver starts, or its first push request
    // could reach the default arm and the states would begin to flow.
    start();
    capture_log();
    ASSERT_TRUE(sim.wait_request("set_realtime_push", 15000ms).has_value());
    // Read once the push has been requested, so the start-up awaited after the report is one that
    // came on top of those the driver had already made.
    const size_t first = startups();
    ASSERT_TRUE(eventually([&] { return logged("No pushed state within"); }, 15000ms));
    EXPECT_TRUE(eventually([&] { return startups() > first; }, 10000ms));
}

// Another program on this computer holds the push port: the driver names the port,
// and publishes once the port is free again.
TEST_F(DriverTest, PushPortHeldByAnotherProgramIsNamedAndTheStateFollowsOnceFree) {
    simulate(arm_at({5, 0, 0, 0, 0, 0, 0}));
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // INADDR_ANY holds the port on all local IPv4 addresses, so it is taken whichever of them the
    // driver tries. The bind comes before start() so that the driver meets the taken port on its
    // first attempt.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(udp_port);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    start();
    capture_log();
    Recorder<JointState> states(*observer_, "/joint_states");
    const std::string named = "UDP port " + std::to_string(udp_port) + " is taken by another program";
    EXPECT_TRUE(eventually([&] { return logged(named); }, 15000ms));
    // The count must still be zero here, before the port is given back; this is what makes the
    // states after close() proof that the driver recovered by itself.
    EXPECT_EQ(states.count(), 0u);
    close(holder);
    EXPECT_TRUE(eventually([&] { return states.count() > 5; }, 30000ms));
}

TEST_F(DriverTest, NothingIsPublishedBeforeTheFirstPush) {
    simulate(arm_at({5, 0, 0, 0, 0, 0, 0}));
    // The controller accepts the push settings but never pushes.
    sim.on("set_realtime_push", nq::sim::answer("{\"command\":\"set_realtime_push\",\"state\":true}"));
    start();
    Recorder<JointState> states(*observer_, "/joint_states");
    Recorder<JointState> commanded(*observer_, "/joint_cmd_states");
    ASSERT_TRUE(sim.wait_request("set_realtime_push", 15000ms).has_value());
    // An absence proves something only after the driver has had time to publish wrongly. Five of
    // these requests show that it went on working well past its start without a push.
    ASSERT_TRUE(eventually([&] { return sim.requests("get_joint_max_speed").size() >= 5; }, 5000ms));  // probes run
    EXPECT_EQ(states.count(), 0u);
    EXPECT_EQ(commanded.count(), 0u);
}

TEST_F(DriverTest, ForceAndHandTopicsFollowTheSensorAndTheHandFlag) {
    using tarvik_nq_ros_interfaces::msg::Handstatus;
    using tarvik_nq_ros_interfaces::msg::Sixforce;
    nq::sim::StartupProfile profile;
    // This model brings the six-axis force sensor, and udp_hand:=true below asks for the hand; the
    // two sets of topics depend on different settings.
    profile.product_version = "NQ41-PG";
    simulate(arm_at({0, 0, 0, 0, 0, 0, 0}), profile);
    start({"udp_hand:=true"});
    Recorder<Sixforce> six(*observer_, "/nq_driver/udp_six_force");
    Recorder<Sixforce> six_zero(*observer_, "/nq_driver/udp_six_zero_force");
    Recorder<Sixforce> one(*observer_, "/nq_driver/udp_one_force");
    Recorder<Handstatus> hand(*observer_, "/nq_driver/udp_hand_status");
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return six.count() >= 2 && six_zero.count() >= 2 && hand.count() >= 2; }, 15000ms));
    // Checked after the other force topics have delivered at least twice, so the driver has had
    // the chance to publish here: a six-axis sensor must not also appear as a one-axis one.
    EXPECT_EQ(one.count(), 0u);
    const auto push = sim.wait_request("set_realtime_push", 1000ms);
    ASSERT_TRUE(push.has_value());
    // The hand flag travels inside the "custom" object of the push request, not beside cycle and
    // port.
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(push->member("custom"), "hand")));
}

TEST_F(DriverTest, PlainArmPublishesNoForceOrHandTopics) {
    using tarvik_nq_ros_interfaces::msg::Handstatus;
    using tarvik_nq_ros_interfaces::msg::Sixforce;
    simulate(arm_at({0, 0, 0, 0, 0, 0, 0}));
    start();
    Recorder<Sixforce> six(*observer_, "/nq_driver/udp_six_force");
    Recorder<Sixforce> one(*observer_, "/nq_driver/udp_one_force");
    Recorder<Handstatus> hand(*observer_, "/nq_driver/udp_hand_status");
    Recorder<JointState> states(*observer_, "/joint_states");
    // Twenty joint states mean that many chances for a force or hand message to appear, so the
    // zero below is more than an early look.
    ASSERT_TRUE(eventually([&] { return states.count() >= 20; }, 15000ms));
    EXPECT_EQ(six.count() + one.count() + hand.count(), 0u);
}

}  // namespace

namespace {

// The library's text for the model with the prefix, asked of it directly.
std::string library_description(RobotType type, SensorType sensor, const char* prefix) {
    int length = 0;
    std::string text(1 << 20, '\0');
    // EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a string. The buffer of 1 MiB is cut to the length the library reports.
    EXPECT_EQ(
        Algo_Robot_Description(type, sensor, prefix, nullptr, text.data(), static_cast<int>(text.size()), &length), 0);
    text.resize(static_cast<size_t>(length));
    return text;
}

// robot_description as a subscriber that starts now receives it (transient-local).
std::vector<std::string> late_descriptions(rclcpp::Node& node) {
    // Shared with the callback, so a delivery still running while the subscription is dropped at
    // the return writes to live memory.
    auto seen = std::make_shared<std::pair<std::mutex, std::vector<std::string>>>();
    auto sub = node.create_subscription<std_msgs::msg::String>(
        "/robot_description", rclcpp::QoS(1).reliable().transient_local(), [seen](const std_msgs::msg::String& m) {
            std::lock_guard<std::mutex> lock(seen->first);
            seen->second.push_back(m.data);
        });
    // The observer's own thread delivers the message, so the lock is taken for each look and
    // released between them. The result is not used: after a timeout the list is empty and the
    // caller's check for one message fails.
    eventually([&] {
        std::lock_guard<std::mutex> lock(seen->first);
        return !seen->second.empty();
    });
    std::lock_guard<std::mutex> lock(seen->first);
    return seen->second;
}

struct DescriptionRow {
    const char* name;
    const char* product_version;
    // Used both for the simulated arm and for arm_dof, so the two agree and no mismatch plays a
    // part in these rows.
    int joints;
    // The library's type for the model that product_version names; the expected description is
    // asked for with it, so a wrong pair in a row would fail the comparison.
    RobotType type;
    const char* prefix;
};

// GoogleTest finds this by its name and prints the row with it; without it the output would show
// the raw bytes of the struct, pointers included.
void PrintTo(const DescriptionRow& r, std::ostream* os) { *os << r.name; }

class DescriptionOfTheArm : public DriverTest, public ::testing::WithParamInterface<DescriptionRow> {};

TEST_P(DescriptionOfTheArm, ReachesALateSubscriberAndNamesEveryPublishedJoint) {
    const DescriptionRow& row = GetParam();
    nq::sim::StartupProfile profile;
    profile.product_version = row.product_version;
    simulate(arm_at({10, 20, 30, 40, 50, 60, 70}, row.joints), profile);
    // Quoted, as rcl takes an empty text.
    start({"arm_dof:=" + std::to_string(row.joints), std::string("tf_prefix:=\"") + row.prefix + "\""});
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    // The subscription starts after joint states have arrived, so it is a late one, and a
    // description published without being kept for late subscribers would not reach it.
    const auto received = late_descriptions(*observer_);
    ASSERT_EQ(received.size(), 1u);
    // The sensor type is fixed here because the models in the rows all end in -T; a row with
    // another sensor would need a field for it.
    EXPECT_EQ(received[0], library_description(row.type, SENSOR_TYPE_T, row.prefix));
    const auto names = states.messages().back().name;
    ASSERT_EQ(names.size(), static_cast<size_t>(row.joints));
    for (const auto& name : names) {
        // Joint states and description must use the same names, prefix included, or a reader could
        // not match an angle to its joint. With the prefix "left_" the text looked for begins with
        // <joint name="left_joint1" type="revolute".
        EXPECT_NE(received[0].find("<joint name=\"" + name + "\" type=\"revolute\""), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DescriptionOfTheArm,
                         ::testing::Values(DescriptionRow{"SixJoints", "NQ41-T", 6, ROBOT_TYPE_NQ41, ""},
                                           DescriptionRow{"SixJointsPrefixed", "NQ41-T", 6, ROBOT_TYPE_NQ41, "left_"},
                                           DescriptionRow{"SevenJointsPrefixed", "NQ51-T", 7, ROBOT_TYPE_NQ51, "r/"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverWithArm, GoalWithThePrefixedJointNamesPlays) {
    start_ready({"tf_prefix:=left_"});
    TrajectoryClient client(observer_);
    // The prefix is part of the joint's name for whoever sends a goal; the same list is compared
    // with the joint states at the end, so both directions use one set of names.
    const std::vector<std::string> names = {"left_joint1", "left_joint2", "left_joint3",
                                            "left_joint4", "left_joint5", "left_joint6"};
    const std::vector<double> zero(6, 0.0);
    // Three points at 0, 0.1 and 0.2 s, all of them zero for the six joints: the goal is about the
    // names being accepted, not about a motion.
    const auto result = client.play(make_goal({0, 0.1, 0.2}, {zero, zero, zero}, names));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, rclcpp_action::ResultCode::SUCCEEDED);
    EXPECT_EQ(states->messages().back().name, names);
}

TEST_F(DriverTest, ReconnectionToAnotherModelPublishesItsDescriptionAndSaysSo) {
    nq::sim::StartupProfile profile;
    simulate(arm_at({0, 0, 0, 0, 0, 0, 0}), profile);
    start({"expected_model:=nq41_t"});
    capture_log();
    Recorder<JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    // simulate() took its profile by value, so this change alone reaches nothing; the new answer
    // goes in with the next call, and before the connection is closed, or the driver could
    // reconnect and still read the old model.
    profile.product_version = "NQ41-PG";
    sim.on("get_arm_software_info", nq::sim::answer_after(nq::sim::Millis(0), nq::sim::software_info_reply(profile)));
    sim.send(sim.connections() - 1, nq::sim::close_connection());
    // The counts below are read after this line has been logged, as it marks the end of the change
    // of model.
    ASSERT_TRUE(eventually([&] { return logged("robot_description describes it now"); }, 15000ms));
    EXPECT_EQ(times_logged("The controller names another arm model, nq41_pg (was nq41_t)"), 1u);
    EXPECT_EQ(times_logged("[WARN] The controller names arm model nq41_pg, expected_model is nq41_t"), 1u);
    // The text is also part of the warning counted above, so a total of one leaves none for the
    // first connection.
    EXPECT_EQ(times_logged("expected_model is"), 1u);  // the first connection named the expected one
    // The subscriber starts after the change, so it must get a single description, the new one,
    // and not the first model's as well.
    const auto received = late_descriptions(*observer_);
    ASSERT_EQ(received.size(), 1u);
    // The robot type is the same as before and just the sensor differs, nq41_t against nq41_pg, so
    // a driver that compared the robot type alone would keep the old text and fail here.
    EXPECT_EQ(received[0], library_description(ROBOT_TYPE_NQ41, SENSOR_TYPE_PG, ""));
}

}  // namespace
