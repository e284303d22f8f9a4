// The command and query topics end to end: message in, request at the simulated
// controller, result out.
#include <std_msgs/msg/bool.hpp>
#include <std_msgs/msg/empty.hpp>
#include <std_msgs/msg/float64_multi_array.hpp>
#include <std_msgs/msg/string.hpp>
#include <tarvik_nq_ros_interfaces/msg/armoriginalstate.hpp>
#include <tarvik_nq_ros_interfaces/msg/armstate.hpp>
#include <tarvik_nq_ros_interfaces/msg/getallframe.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointerrclear.hpp>
#include <tarvik_nq_ros_interfaces/msg/jointteach.hpp>
#include <tarvik_nq_ros_interfaces/msg/movec.hpp>
#include <tarvik_nq_ros_interfaces/msg/movejp.hpp>
#include <tarvik_nq_ros_interfaces/msg/movel.hpp>
#include <tarvik_nq_ros_interfaces/msg/ortteach.hpp>
#include <tarvik_nq_ros_interfaces/msg/posteach.hpp>
#include <tarvik_nq_ros_interfaces/msg/setrealtimepush.hpp>

#include "driver_clients.h"

using namespace driver_test;
namespace msgs = tarvik_nq_ros_interfaces::msg;
using Bool = std_msgs::msg::Bool;

namespace {

// Publishes one message on a topic of the driver.
using Send = std::function<void(rclcpp::Node&)>;
// The topic and message are captured by value, so a Send can sit in the static table and be called
// several times with the same content.
template <typename MsgT>
Send send_msg(std::string topic, MsgT msg) {
    return [topic, msg](rclcpp::Node& node) { node.create_publisher<MsgT>(topic, 10)->publish(msg); };
}

// Gives a JSON member as text for comparison with the expected string. A member that is absent
// becomes "<missing>", so the comparison fails with a readable message instead of dereferencing
// null. cJSON allocates the printed text, which is copied and then released with cJSON_free.
std::string compact(const cJSON* item) {
    if (!item) return "<missing>";
    char* text = cJSON_PrintUnformatted(item);
    std::string out(text);
    cJSON_free(text);
    return out;
}

// One command topic and what it must cause: the request word, the exact list of members and the
// values of those worth checking. Members left out of values are checked for presence and order
// only, such as direction in the teach rows.
struct CommandRow {
    const char* name;
    Send send;
    std::string result_topic;
    std::string word;
    std::vector<std::string> members;                         // in wire order
    std::vector<std::pair<const char*, std::string>> values;  // member, unformatted JSON
    std::string ack_key;  // the reply's verdict; empty when the simulated arm answers
};

void PrintTo(const CommandRow& r, std::ostream* os) { *os << r.name; }

msgs::Movel movel() {
    msgs::Movel m;
    m.pose = pose_at(0.3, 0, 0.33);
    m.speed = 20;
    return m;
}
// trajectory_connect is 1 here while movel() leaves it at its default, so the two rows together
// show that the field is passed on and not fixed.
msgs::Movejp movejp() {
    msgs::Movejp m;
    m.pose = pose_at(0.3, 0, 0.33);
    m.speed = 20;
    m.trajectory_connect = 1;
    return m;
}
// The two poses travel nested in a single "pose" object, which is why the MoveC row lists one pose
// member and compares it as a whole.
msgs::Movec movec() {
    msgs::Movec m;
    m.pose_via = pose_at(0.3, 0.04, 0.32);
    m.pose_to = pose_at(0.3, 0.08, 0.3);
    m.speed = 20;
    m.loop = 2;
    return m;
}
// Builds any of the three teach messages. The choice has to be made at compile time, because
// Jointteach has a teach_joint field and the others teach_type, and the branch not taken would not
// compile. The number selects a joint or an axis: 2 is sent as joint 2 or as "z" for a position, 0
// as "rx" for an orientation.
template <typename MsgT>
MsgT teach(uint8_t what) {
    MsgT m;
    if constexpr (std::is_same_v<MsgT, msgs::Jointteach>)
        m.teach_joint = what;
    else
        m.teach_type = what;
    m.direction = 1;
    m.speed = 30;
    m.block = true;
    return m;
}
// The message type is named by the caller and T follows from the argument, so one helper serves
// both Bool and String.
template <typename MsgT, typename T>
MsgT with_data(T data) {
    MsgT m;
    m.data = data;
    return m;
}
msgs::Jointerrclear err_clear() {
    msgs::Jointerrclear m;
    m.joint_num = 3;
    m.block = true;
    return m;
}

const std::vector<std::string> kPoseMove = {"command", "pose", "v", "r", "trajectory_connect"};
// Positions go out as whole millionths of a metre: pose_at(0.3, 0, 0.33) gives 300000, 0 and
// 330000.
const std::string kPose = "[300000,0,330000,3141,0,0]";

// Rows with an empty last field are moves, which the simulated arm accepts by itself. The others
// name the key under which the controller's reply carries its verdict, and the test installs that
// reply. The key often differs from the request word: set_arm_stop is answered with arm_stop.
const CommandRow kCommands[] = {
    {"MoveL",
     send_msg("/nq_driver/movel_cmd", movel()),
     "/nq_driver/movel_result",
     "movel",
     kPoseMove,
     {{"pose", kPose}, {"v", "20"}, {"r", "0"}, {"trajectory_connect", "0"}},
     ""},
    {"MoveJP",
     send_msg("/nq_driver/movej_p_cmd", movejp()),
     "/nq_driver/movej_p_result",
     "movej_p",
     kPoseMove,
     {{"pose", kPose}, {"v", "20"}, {"r", "0"}, {"trajectory_connect", "1"}},
     ""},
    {"MoveC",
     send_msg("/nq_driver/movec_cmd", movec()),
     "/nq_driver/movec_result",
     "movec",
     {"command", "pose", "v", "r", "loop", "trajectory_connect"},
     {{"pose", "{\"pose_via\":[300000,40000,320000,3141,0,0],\"pose_to\":[300000,80000,300000,3141,0,0]}"},
      {"loop", "2"},
      {"r", "0"}},
     ""},
    {"JointTeach",
     send_msg("/nq_driver/set_joint_teach_cmd", teach<msgs::Jointteach>(2)),
     "/nq_driver/set_joint_teach_result",
     "set_joint_teach",
     {"command", "teach_joint", "direction", "v"},
     {{"teach_joint", "2"}, {"v", "30"}},
     "joint_teach"},
    {"PosTeach",
     send_msg("/nq_driver/set_pos_teach_cmd", teach<msgs::Posteach>(2)),
     "/nq_driver/set_pos_teach_result",
     "set_pos_teach",
     {"command", "teach_type", "direction", "v"},
     {{"teach_type", "\"z\""}, {"v", "30"}},
     "pos_teach"},
    {"OrtTeach",
     send_msg("/nq_driver/set_ort_teach_cmd", teach<msgs::Ortteach>(0)),
     "/nq_driver/set_ort_teach_result",
     "set_ort_teach",
     {"command", "teach_type", "direction", "v"},
     {{"teach_type", "\"rx\""}},
     "ort_teach"},
    {"MoveStop",
     send_msg("/nq_driver/move_stop_cmd", with_data<Bool>(true)),
     "/nq_driver/move_stop_result",
     "set_arm_stop",
     {"command"},
     {},
     "arm_stop"},
    {"StopTeach",
     send_msg("/nq_driver/set_stop_teach_cmd", with_data<Bool>(true)),
     "/nq_driver/set_stop_teach_result",
     "set_stop_teach",
     {"command"},
     {},
     "stop_teach"},
    {"ChangeWorkFrame",
     send_msg("/nq_driver/change_work_frame_cmd", with_data<std_msgs::msg::String>(std::string("Base"))),
     "/nq_driver/change_work_frame_result",
     "set_change_work_frame",
     {"command", "frame_name"},
     {{"frame_name", "\"Base\""}},
     "change_work_frame"},
    {"JointErrClear",
     send_msg("/nq_driver/set_joint_err_clear_cmd", err_clear()),
     "/nq_driver/set_joint_err_clear_result",
     "set_joint_clear_err",
     {"command", "joint_clear_err"},
     {{"joint_clear_err", "3"}},
     "joint_clear_err"},
};

// Runs each row against the whole driver: first accepted, then refused by the controller.
class CommandTopics : public DriverWithArm, public testing::WithParamInterface<CommandRow> {
protected:
    // Sends the row's message; the Bool result and the request the controller got.
    std::pair<std::optional<bool>, std::optional<nq::sim::Request>> round(Recorder<Bool>& results, size_t nth) {
        // nth counts from zero and indexes both the recorded results and the requests with this
        // word, so each round must add exactly one of each.
        GetParam().send(*observer_);
        const bool answered = eventually([&] { return results.count() > nth; }, 10000ms);
        auto request = sim.wait_request(GetParam().word, 1000ms, nth);
        // The request is returned even without a result, so the test can tell a command that was
        // never sent from one that was never answered.
        if (!answered) return {std::nullopt, request};
        return {results.messages()[nth].data, request};
    }
    // Installs a fixed reply for the row's request word. Moves have no key of their own in the
    // table and carry their verdict in receive_state.
    void answer(bool verdict) {
        const CommandRow& row = GetParam();
        const std::string key = row.ack_key.empty() ? "receive_state" : row.ack_key;
        sim.on(row.word, nq::sim::answer("{\"command\":\"" + row.word + "\",\"" + key +
                                         "\":" + (verdict ? "true" : "false") + "}"));
    }
};

TEST_P(CommandTopics, RequestAndResult) {
    const CommandRow& row = GetParam();
    start_ready();
    if (!row.ack_key.empty()) answer(true);
    Recorder<Bool> results(*observer_, row.result_topic);

    // A move's acceptance must reach the library within its fixed 100 ms, or the move
    // reports false as if refused; a loaded machine can miss that window, so an
    // accepted move is sent again before its false counts. Every try is checked.
    const size_t tries = row.ack_key.empty() ? 3 : 1;
    // Declared outside the loop because the refusal below continues the count. If the second try
    // is accepted, nth stays 1 and the refused round looks at index 2.
    size_t nth = 0;
    for (;; ++nth) {
        const auto [ok, request] = round(results, nth);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->members, row.members);
        for (const auto& [member, json] : row.values) EXPECT_EQ(compact(request->member(member)), json) << member;
        ASSERT_TRUE(ok.has_value());
        // With three tries the loop ends at the first true or at nth 2, where a false fails the
        // test. Rows with an installed reply have one try, so their first result decides.
        if (*ok || nth + 1 == tries) {
            EXPECT_TRUE(*ok);
            break;
        }
    }

    // For a move this takes the place of the simulated arm's own acceptance, so the same message
    // must now yield false.
    answer(false);  // the controller refuses
    const auto [refused, again] = round(results, nth + 1);
    ASSERT_TRUE(again.has_value());
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(*refused);
}

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, CommandTopics, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandRow>& info) { return std::string(info.param.name); });

// A blocking move keeps its callback waiting until the motion ends. The stop must be handled
// meanwhile, not queued behind it.
TEST_F(DriverWithArm, StopIsServedWhileABlockingMoveWaits) {
    nq::sim::SimArmConfig slow;
    slow.line_speed = 0.01;  // the move takes seconds
    start_ready({}, slow);
    Recorder<Bool> moved(*observer_, "/nq_driver/movel_result");
    Recorder<Bool> stopped(*observer_, "/nq_driver/move_stop_result");
    auto m = movel();
    m.pose = pose_at(0.3, 0.08, 0.3);
    m.block = true;
    send_msg("/nq_driver/movel_cmd", m)(*observer_);
    // The stop may be sent only once the move is at the controller; otherwise it could be handled
    // first and there would be nothing to stop.
    ASSERT_TRUE(sim.wait_request("movel", 5000ms).has_value());
    send_msg("/nq_driver/move_stop_cmd", with_data<Bool>(true))(*observer_);
    ASSERT_TRUE(eventually([&] { return stopped.count() == 1; }));
    EXPECT_TRUE(stopped.messages()[0].data);
    EXPECT_EQ(moved.count(), 0u);  // the move still waits
    // The stopped move ends without finishing: reported false.
    ASSERT_TRUE(eventually([&] { return moved.count() == 1; }, 10000ms));
    EXPECT_FALSE(moved.messages()[0].data);
}

// While a goal plays, the player owns the motion: a move command is answered with false, and a
// set-point from the topic must not slip in between the trajectory's samples.
TEST_F(DriverWithArm, MotionCommandsAreRefusedWhileATrajectoryPlays) {
    start_ready();
    TrajectoryClient client(observer_);
    auto goal = client.send(ramp_goal(0.3, 2.0));
    ASSERT_TRUE(goal);
    ASSERT_TRUE(eventually([&] { return sim.requests("movej_canfd").size() >= 5; }));
    Recorder<Bool> moved(*observer_, "/nq_driver/movel_result");
    send_msg("/nq_driver/movel_cmd", movel())(*observer_);
    ASSERT_TRUE(eventually([&] { return moved.count() == 1; }));
    EXPECT_FALSE(moved.messages()[0].data);
    // The false came from the driver itself, since no movel request reached the controller.
    EXPECT_TRUE(sim.requests("movel").empty());
    std_msgs::msg::Float64MultiArray setpoint;
    setpoint.data = {1, 1, 1, 1, 1, 1};
    send_msg("/robot/movj_CANFD_topic", setpoint)(*observer_);
    // The set-point topic has no result to wait for here, so the goal's end serves as the moment
    // to look at everything that was streamed.
    const auto result = client.result(goal);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, rclcpp_action::ResultCode::SUCCEEDED);
    for (const auto& r : sim.requests("movej_canfd")) {
        const cJSON* joint = r.member("joint");
        // Checked before the first element is read, as an empty array has no child.
        ASSERT_TRUE(joint && joint->child);
        // 0.3 rad is about 17.19 degrees, or 17189 in the thousandths of a degree used on the
        // wire, so the trajectory stays below the bound. Only the first joint of each request is
        // looked at.
        EXPECT_LT(joint->child->valuedouble, 20000);  // the trajectory's samples only (at most 0.3 rad)
    }
}

TEST_F(DriverWithArm, QueriesPublishTheirAnswerOnlyOnSuccess) {
    start_ready();
    Recorder<std_msgs::msg::String> work(*observer_, "/nq_driver/get_curr_workFrame_result");
    Recorder<msgs::Getallframe> tools(*observer_, "/nq_driver/get_all_tool_frame_result");
    Recorder<msgs::Armoriginalstate> original(*observer_, "/nq_driver/get_current_arm_original_state_result");
    Recorder<msgs::Armstate> state(*observer_, "/nq_driver/get_current_arm_state_result");
    sim.on("get_total_tool_frame",
           nq::sim::answer("{\"state\":\"total_tool_frame\",\"tool_names\":[\"Arm_Tip\",\"grip\",\"cam\"]}"));
    const auto ask = [&](const char* topic) { send_msg(topic, std_msgs::msg::Empty())(*observer_); };
    ask("/nq_driver/get_curr_workFrame_cmd");
    ask("/nq_driver/get_all_tool_frame_cmd");
    ask("/nq_driver/get_current_arm_state_cmd");
    // Three questions fill four topics: the arm state query publishes both the original state and
    // the converted one.
    ASSERT_TRUE(eventually([&] { return work.count() == 1 && tools.count() == 1 && state.count() == 1; }));
    EXPECT_EQ(work.messages()[0].data, "World");
    const auto names = tools.messages()[0].frame_names;
    EXPECT_EQ(names[0], "Arm_Tip");
    EXPECT_EQ(names[2], "cam");
    // The message has ten fixed places for names. Three are answered, so places 3 to 9 must be
    // empty strings.
    for (int i = 3; i < 10; ++i) EXPECT_EQ(names[i], "") << i;
    ASSERT_EQ(original.count(), 1u);
    EXPECT_EQ(original.messages()[0].dof, 6);
    EXPECT_EQ(state.messages()[0].joint.size(), 6u);

    // Malformed answers: nothing is published.
    sim.on("get_current_work_frame", nq::sim::answer("{\"state\":\"current_work_frame\"}"));
    // Each broken answer keeps the right state word and spoils the content: the work frame has no
    // name, the tool names are a number instead of an array, and the arm state is a number instead
    // of an object.
    sim.on("get_total_tool_frame", nq::sim::answer("{\"state\":\"total_tool_frame\",\"tool_names\":3}"));
    sim.on("get_current_arm_state", nq::sim::answer("{\"state\":\"current_arm_state\",\"arm_state\":7}"));
    ask("/nq_driver/get_curr_workFrame_cmd");
    ask("/nq_driver/get_all_tool_frame_cmd");
    ask("/nq_driver/get_current_arm_state_cmd");
    // Index 1 is the second arm state request, the one that gets the broken answer. That nothing
    // is published can only be seen by letting some time pass, hence the pause before the counts
    // are compared with those of the first half.
    ASSERT_TRUE(sim.wait_request("get_current_arm_state", 5000ms, 1).has_value());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(work.count(), 1u);
    EXPECT_EQ(tools.count(), 1u);
    EXPECT_EQ(original.count(), 1u);
    EXPECT_EQ(state.count(), 1u);
}

// More error codes than the state record holds: the state is still published.
TEST_F(DriverWithArm, ArmStateWithMoreErrorCodesThanTheRecordIsPublished) {
    start_ready();
    Recorder<msgs::Armstate> state(*observer_, "/nq_driver/get_current_arm_state_result");
    std::string codes;
    // Writes the codes 1 to 30 as a comma-separated list, with no comma before the first.
    for (int i = 1; i <= 30; ++i) {
        if (i > 1) codes += ',';
        codes += std::to_string(i);
    }
    sim.on("get_current_arm_state",
           nq::sim::answer("{\"state\":\"current_arm_state\",\"arm_state\":{\"pose\":[0,0,400000,0,0,0],"
                           "\"joint\":[1000,2000,3000,4000,5000,6000],\"err\":[" +
                           codes + "]}}"));
    send_msg("/nq_driver/get_current_arm_state_cmd", std_msgs::msg::Empty())(*observer_);
    ASSERT_TRUE(eventually([&] { return state.count() == 1; }));
    const auto got = state.messages()[0];
    EXPECT_EQ(got.err, 1);
    // The count is cut to the record's capacity, while err holds the first code of the list. The
    // joints and pose from the same answer must come through unharmed: 400000 on the wire is 0.4
    // m.
    EXPECT_EQ(got.err_len, NQ_ERROR_CODE_CAPACITY);
    ASSERT_EQ(got.joint.size(), 6u);
    EXPECT_NEAR(got.pose.position.z, 0.4, 1e-6);
}

TEST_F(DriverWithArm, PushSettingsRoundTripWithoutInventingACoordinate) {
    start_ready();
    Recorder<msgs::Setrealtimepush> got(*observer_, "/nq_driver/get_realtime_push_result");
    Recorder<Bool> set(*observer_, "/nq_driver/set_realtime_push_result");
    // The reply leaves out force_coordinate, which the driver reports as 0xFFFF. Sent back
    // unchanged, that value must lead to a request without the member, not to one with 65535 in
    // it.
    sim.on("get_realtime_push",
           nq::sim::answer(
               "{\"state\":\"get_realtime_push\",\"cycle\":1,\"enable\":true,\"port\":" + std::to_string(udp_port) +
               ",\"ip\":\"127.0.0.1\",\"custom\":{\"joint_speed\":false,\"lift_state\":false,"
               "\"expand_state\":false,\"arm_current_status\":false,\"hand\":false,\"aloha_state\":false}}"));
    send_msg("/nq_driver/get_realtime_push_cmd", std_msgs::msg::Empty())(*observer_);
    ASSERT_TRUE(eventually([&] { return got.count() == 1; }));
    const auto settings = got.messages()[0];
    EXPECT_EQ(settings.force_coordinate, 0xFFFF);
    EXPECT_EQ(settings.port, udp_port);
    // Push settings may already have been sent while the driver started, so the count taken here
    // is the index of the next request.
    const size_t before = sim.requests("set_realtime_push").size();
    send_msg("/nq_driver/set_realtime_push_cmd", settings)(*observer_);
    ASSERT_TRUE(eventually([&] { return set.count() == 1; }));
    const auto request = sim.wait_request("set_realtime_push", 1000ms, before);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->member("force_coordinate"), nullptr);  // none stays none

    auto long_ip = settings;
    // A dotted IPv4 address has at most 15 characters. One of 28 must be answered with false
    // before anything is sent, so the controller still has only the one request made after the
    // count was taken.
    long_ip.ip = std::string(28, '1');
    send_msg("/nq_driver/set_realtime_push_cmd", long_ip)(*observer_);
    ASSERT_TRUE(eventually([&] { return set.count() == 2; }));
    EXPECT_FALSE(set.messages()[1].data);
    EXPECT_EQ(sim.requests("set_realtime_push").size(), before + 1);
}

}  // namespace

namespace {

// Builds a reply with one boolean member. The command name is a parameter of its own because the
// controller does not always answer with the word of the request.
nq::sim::Reply verdict(const std::string& word, const char* key, bool ok) {
    return nq::sim::answer("{\"command\":\"" + word + "\",\"" + key + "\":" + (ok ? "true" : "false") + "}");
}

// Recovery clears the joints one by one from 0 and then the system error. A joint that refuses
// must end it there, with the system error left alone.
TEST_F(DriverWithArm, RecoveryStopsAtTheFirstJointThatStaysInError) {
    start_ready();
    // Atomic because the simulator may read it in its handler while the test changes it.
    std::atomic<bool> joint2_fails{true};
    sim.on("set_joint_clear_err", [&](const nq::sim::Request& r) {
        const bool ok = !(joint2_fails && cJSON_GetNumberValue(r.member("joint_clear_err")) == 2);
        return verdict("set_joint_clear_err", "joint_clear_err", ok);
    });
    sim.on("clear_system_err", verdict("clear_system_err", "clear_state", true));
    // The outcome of a recovery is only printed, so stdout is captured around it. The capture
    // starts before the message is sent, and the pause after the awaited request leaves time for
    // the reply to be read and the line to be printed. EXPECT is used so that the capture is
    // always ended, even when the request never comes.
    const auto recover = [&](const char* request, size_t nth) {
        testing::internal::CaptureStdout();
        send_msg("/robot/recover_topic", with_data<Bool>(true))(*observer_);
        EXPECT_TRUE(sim.wait_request(request, 5000ms, nth).has_value());
        std::this_thread::sleep_for(200ms);
        return testing::internal::GetCapturedStdout();
    };
    // Index 2 is the third clear request, the one for joint 2, and the last before recovery gives
    // up.
    EXPECT_NE(recover("set_joint_clear_err", 2).find("recovery error  joint 2\n"), std::string::npos);
    EXPECT_EQ(sim.requests("set_joint_clear_err").size(), 3u);  // joints 0, 1, 2
    EXPECT_TRUE(sim.requests("clear_system_err").empty());

    joint2_fails = false;
    EXPECT_NE(recover("clear_system_err", 0).find("recovery success\n"), std::string::npos);
    // The second recovery starts again at joint 0 and clears all six, which added to the three
    // requests of the first makes nine.
    EXPECT_EQ(sim.requests("set_joint_clear_err").size(), 9u);
}

TEST_F(DriverWithArm, CollisionTopicsSetAndPrintTheStage) {
    start_ready();
    // The reply to set_collision_stage names itself set_collision_state and carries its verdict in
    // collision_state.
    sim.on("set_collision_stage", verdict("set_collision_state", "collision_state", true));
    sim.on("get_collision_stage", nq::sim::answer("{\"command\":\"get_collision_stage\",\"collision_stage\":3}"));
    send_msg("/robot/collision_enable_topic", with_data<Bool>(true))(*observer_);
    const auto set = sim.wait_request("set_collision_stage", 5000ms);
    ASSERT_TRUE(set.has_value());
    // The topic carries only true or false; enabling is sent to the controller as stage 4.
    EXPECT_EQ(compact(set->member("collision_stage")), "4");
    testing::internal::CaptureStdout();
    send_msg("/robot/collision_get_topic", with_data<Bool>(false))(*observer_);
    ASSERT_TRUE(sim.wait_request("get_collision_stage", 5000ms).has_value());
    std::this_thread::sleep_for(200ms);
    // The printed 3 comes from the controller's answer, not from the 4 set before. The query is
    // made although the message holds false.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("collision stage 3\n"), std::string::npos);
}

}  // namespace
