// Real-time streams through the socket: texts byte for byte on six and seven
// joints, the Cartesian forms, and the force-position samples.
#include <cjson/cJSON.h>

#include <cmath>
#include <memory>
#include <string>

#include "command_fixture.h"
#include "motion_poses.h"
#include "nq_motion.h"

using namespace nq::test;

namespace {

// Degrees, sent as whole thousandths cut toward zero: -0.0009 is -0.9 thousandths and must print
// as 0, not -0 or -1. The seventh value, -7, may appear only on a seven-joint arm.
const float kJoints[7] = {10.0f, -20.5f, 30.25f, 0.0f, -0.0009f, 179.999f, -7.0f};

using Streams = Connected;

// The same three calls run on both arms, and only the joint list may differ between the two
// passes.
TEST_F(Streams, JointSetPointsOnSixAndSevenJoints) {
    const std::string six = "[10000, -20500, 30250, 0, 0, 179999]";
    const std::string seven = "[10000, -20500, 30250, 0, 0, 179999, -7000]";
    for (int type : {0, 1}) {
        // The second pass swaps the six-joint connection for a seven-joint one; the joint count
        // used for the text belongs to the connection.
        if (type == 1) {
            Arm_Socket_Close(sock_);
            connect(1);
        }
        const std::string joints = type == 1 ? seven : six;
        ASSERT_EQ(Movej_CANFD(sock_, kJoints, true, 0.5f), NQ_OK);
        ASSERT_EQ(Movej_CANFD_With_Radio(sock_, kJoints, false, -1.25f, 2, 200), NQ_OK);
        ASSERT_EQ(Movej_Follow(sock_, kJoints), NQ_OK);
        // The simulator keeps the requests of both passes. Each pass sends two movej_canfd, so the
        // first pass reads 0 and 1 and the second 2 and 3. This shorter call fills in
        // trajectory_mode and radio as 0, and its expand of 0.5 goes out as 500.
        EXPECT_EQ(request_text("movej_canfd", 2 * type),
                  "{\n\t\"command\":\t\"movej_canfd\",\n\t\"joint\":\t" + joints +
                      ",\n\t\"follow\":\ttrue,\n\t\"expand\":\t500,\n\t\"trajectory_mode\":\t0,\n\t\"radio\":\t0\n}");
        EXPECT_EQ(request_text("movej_canfd", 2 * type + 1),
                  "{\n\t\"command\":\t\"movej_canfd\",\n\t\"joint\":\t" + joints +
                      ",\n\t\"follow\":\tfalse,\n\t\"expand\":\t-1250,\n\t\"trajectory_mode\":\t2,"
                      "\n\t\"radio\":\t200\n}");
        EXPECT_EQ(request_text("movej_follow", type),
                  "{\n\t\"command\":\t\"movej_follow\",\n\t\"joint\":\t" + joints + "\n}");
    }
}

// A unit quaternion is sent as pose_quat with seven numbers, an all-zero one as pose with three
// positions and three Euler angles. The two forms never appear together.
TEST_F(Streams, CartesianSetPointsChooseTheirFormByTheQuaternion) {
    const Pose unit = pose_of(0.1234567f, 0, -0.5f, {1, 0, 0, 0}, {0.1f, 0.2f, 0.3f});
    // Positions go out in millionths and Euler angles in thousandths, both cut toward zero:
    // 0.1234567 becomes 123456, and -0.0015 becomes -1.
    const Pose bare = pose_of(0.1234567f, 0, -0.5f, {0, 0, 0, 0}, {-0.0015f, 0.2f, 0.3f});
    ASSERT_EQ(Movep_CANFD(sock_, unit, true), NQ_OK);
    ASSERT_EQ(Movep_CANFD_With_Radio(sock_, bare, false, 1, 3), NQ_OK);
    ASSERT_EQ(Movep_Follow(sock_, bare), NQ_OK);
    EXPECT_EQ(request_text("movep_canfd", 0),
              "{\n\t\"command\":\t\"movep_canfd\",\n\t\"pose_quat\":\t[123456, 0, -500000, 1000000, 0, 0, 0],"
              "\n\t\"follow\":\ttrue,\n\t\"trajectory_mode\":\t0,\n\t\"radio\":\t0\n}");
    EXPECT_EQ(request_text("movep_canfd", 1),
              "{\n\t\"command\":\t\"movep_canfd\",\n\t\"pose\":\t[123456, 0, -500000, -1, 200, 300],"
              "\n\t\"follow\":\tfalse,\n\t\"trajectory_mode\":\t1,\n\t\"radio\":\t3\n}");
    EXPECT_EQ(request_text("movep_follow"),
              "{\n\t\"command\":\t\"movep_follow\",\n\t\"pose\":\t[123456, 0, -500000, -1, 200, 300]\n}");
}

// A set-point skips the queue: it reaches the controller while a request queued
// before it is still held in the queue (held by the upload flag, not by a turn a
// busy machine could let pass).
TEST_F(Streams, SetPointsOvertakeTheQueue) {
    const char text[] = "{\n\t\"command\":\t\"queued_first\"\n}\r\n";
    nq::store_shared(IsSendFile, 1);
    // The length leaves out the string's terminating null, which is not part of the request.
    Add_Queue(sock_, text, static_cast<int>(sizeof text - 1));
    // This form still sends while the upload flag is raised, unlike Movej_CANFD_With_Radio, which
    // returns NQ_ERR_FILE_TRANSFER then.
    ASSERT_EQ(Movej_CANFD_NonBlock(sock_, kJoints, false, 0, 0, 0.0f), NQ_OK);
    // The result is kept rather than asserted at once: a failed ASSERT leaves the test, and the
    // shared flag would stay raised for whatever runs next.
    const bool set_point_came = sim_.wait_requests(1, kWait);
    nq::store_shared(IsSendFile, 0);
    ASSERT_TRUE(set_point_came);
    ASSERT_TRUE(sim_.wait_requests(2, kWait));
    EXPECT_EQ(sim_.requests()[0].command, "movej_canfd");
    EXPECT_EQ(sim_.requests()[1].command, "queued_first");
}

TEST_F(Streams, GuardsAndRefusedValues) {
    // One NaN in the middle is enough to refuse the whole set-point.
    const float bad[7] = {0, 0, std::nanf(""), 0, 0, 0, 0};
    EXPECT_EQ(Movej_CANFD(sock_, nullptr, true, 0), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Movej_Follow(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Force_Position_Move_Joint(sock_, nullptr, 0, 0, 0, 1, false), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Movej_CANFD(sock_, bad, true, 0), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Movej_CANFD(sock_, kJoints, true, std::nanf("")), NQ_ERR_ARGUMENT);
    // 1e9 in millionths is 1e15, far more than an int holds, so the call refuses it instead of
    // sending a wrapped number.
    EXPECT_EQ(Movep_Follow(sock_, pose_of(1e9f, 0, 0, {1, 0, 0, 0}, {})), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Movej_CANFD(kStranger, kJoints, true, 0), NQ_ERR_NO_CONNECTION);
    nq::store_shared(IsSendFile, 1);
    EXPECT_EQ(Movej_CANFD_With_Radio(sock_, kJoints, true, 0, 0, 0), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Force_Position_Move(sock_, ForcePositionMove{}), NQ_ERR_FILE_TRANSFER);
    nq::store_shared(IsSendFile, 0);
    // Checked after the flag is lowered, so a request merely held back would come out now. It
    // shows that none of the refused calls above sent anything, and it takes the full 200 ms when
    // all is well.
    EXPECT_FALSE(sim_.wait_requests(1, 200ms));
}

// The pointer owns the tree, and items fetched from it are borrowed, so it has to outlive them.
// Text that does not parse gives a null pointer, which callers assert on first.
std::shared_ptr<cJSON> parsed(const std::string& text) {
    return std::shared_ptr<cJSON>(cJSON_Parse(text.c_str()), cJSON_Delete);
}

// Forces and velocity limits keep their fractions; a sample with realistic
// values prints longer than the common 300-byte request and still goes out.
TEST_F(Streams, ForcePositionSamples) {
    ForcePositionMove s{};
    // The flag chooses the target: 1 sends the pose, 0 the joints. Both are filled in, so a
    // missing member shows the choice and not an empty field.
    s.flag = 1;
    s.pose = pose_of(0.1f, 0.2f, 0.3f, {0, 0, 0, 0}, {0.1f, 0.2f, 0.3f});
    for (int i = 0; i < 7; ++i) s.joint[i] = kJoints[i];
    s.sensor = 1;
    s.mode = 2;
    s.follow = true;
    for (int i = 0; i < 6; ++i) {
        s.control_mode[i] = i;
        // Forces are sent times ten and velocity limits times a thousand: 2.55 becomes 25.5, and
        // the last limit, 0.0123 * 6 = 0.0738, becomes 73.8.
        s.desired_force[i] = 2.55f + 0.1f * static_cast<float>(i);
        s.limit_vel[i] = 0.0123f * static_cast<float>(i + 1);
    }
    s.trajectory_mode = 1;
    s.radio = 50;
    ASSERT_EQ(Force_Position_Move(sock_, s), NQ_OK);
    s.flag = 0;
    ASSERT_EQ(Force_Position_Move(sock_, s), NQ_OK);

    const std::string pose_sample = request_text("Force_Position_Move", 0);
    // 298 characters with a two-character line end and a terminating null already take 301 bytes.
    EXPECT_GT(pose_sample.size(), 297u);
    auto j = parsed(pose_sample);
    ASSERT_TRUE(j);
    EXPECT_NE(cJSON_GetObjectItem(j.get(), "pose"), nullptr);
    EXPECT_EQ(cJSON_GetObjectItem(j.get(), "joint"), nullptr);
    const cJSON* force = cJSON_GetObjectItem(j.get(), "desired_force");
    ASSERT_EQ(cJSON_GetArraySize(force), 6);
    EXPECT_NEAR(cJSON_GetArrayItem(force, 0)->valuedouble, 25.5, 1e-4);
    // A whole number here would mean the force was cut to an integer like the positions are.
    EXPECT_NE(std::fmod(cJSON_GetArrayItem(force, 0)->valuedouble, 1.0), 0.0);
    EXPECT_NEAR(cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "limit_vel"), 5)->valuedouble, 73.8, 1e-3);
    EXPECT_EQ(cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "control_mode"), 5)->valueint, 5);

    auto k = parsed(request_text("Force_Position_Move", 1));
    ASSERT_TRUE(k);
    EXPECT_EQ(cJSON_GetObjectItem(k.get(), "pose"), nullptr);
    // The sample holds seven joint values, but this arm has six and gets six.
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(k.get(), "joint")), 6);
    const auto members = sim_.requests("Force_Position_Move")[1].members;
    // The exact list also shows that flag itself is not sent and that pose is gone.
    const std::vector<std::string> order = {"command", "sensor", "mode",          "follow",       "trajectory_mode",
                                            "radio",   "joint",  "desired_force", "control_mode", "limit_vel"};
    EXPECT_EQ(members, order);
}

TEST_F(Streams, SimpleForcePositionSamplesAndTheirFrame) {
    // The numbers after the target are sensor, mode, dir and force. A negative dir goes through
    // unchanged, and the force is scaled by ten as in the full sample.
    ASSERT_EQ(Force_Position_Move_Pose(sock_, pose_of(0.1f, 0, 0, {1, 0, 0, 0}, {}), 1, 0, -1, 2.55f, true), NQ_OK);
    ASSERT_EQ(Force_Position_Move_Joint(sock_, kJoints, 0, 1, 2, 1.0f, false), NQ_OK);
    auto p = parsed(request_text("Force_Position_Move", 0));
    ASSERT_TRUE(p);
    EXPECT_NE(cJSON_GetObjectItem(p.get(), "pose_quat"), nullptr);
    EXPECT_EQ(cJSON_GetObjectItem(p.get(), "dir")->valueint, -1);
    EXPECT_NEAR(cJSON_GetObjectItem(p.get(), "force")->valuedouble, 25.5, 1e-4);
    EXPECT_EQ(request_text("Force_Position_Move", 1),
              "{\n\t\"command\":\t\"Force_Position_Move\",\n\t\"joint\":\t[10000, -20500, 30250, 0, 0, 179999],"
              "\n\t\"sensor\":\t0,\n\t\"mode\":\t1,\n\t\"dir\":\t2,\n\t\"force\":\t10,\n\t\"follow\":\tfalse\n}");

    answer("Start_Force_Position_Move", [this] { publish(Start_Force_Position_Move_Cmd, idx_, 0); });
    // A refusal of 1 comes back from the waiting Stop only; the send-only call below returns NQ_OK
    // once the request is on its way, whatever the controller answers.
    answer("Stop_Force_Position_Move", [this] { publish(Stop_Force_Position_Move_Cmd, idx_, 1); });
    EXPECT_EQ(Start_Force_Position_Move(sock_, true), NQ_OK);
    EXPECT_EQ(Stop_Force_Position_Move(sock_, true), 1);
    EXPECT_EQ(Stop_Force_Position_Move(sock_, false), NQ_OK);
}

}  // namespace
