// Force-position control and the force sensors against the simulated
// controller: requests on the wire (scales, fractions, six or seven joints),
// the sensors' data round trip through zeroing and calibration, and the arm's
// pushed state while force-position control holds it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include <climits>
#include <cmath>
#include <functional>
#include <thread>

#include "command_fixture.h"
#include "device_fixture.h"
#include "link/reply_event.h"
#include "nq_force.h"
#include "nq_realtime.h"
#include "sim_force.h"

using namespace nq::test;

namespace {

class Force : public SimDevices {
protected:
    std::vector<double> numbers(const nq::sim::Request& r, const char* key) {
        std::vector<double> out;
        const cJSON* a = r.member(key);
        for (const cJSON* e = a ? a->child : nullptr; e; e = e->next) out.push_back(e->valuedouble);
        return out;
    }
    nq::sim::Request sent(const char* word) {
        auto r = sim_.wait_request(word, 30s, sim_.requests(word).size() - 1);
        return r ? *r : nq::sim::Request{};
    }
};

TEST_F(Force, RequestsOnTheWire) {
    ASSERT_EQ(Set_Force_Postion(sock_, 1, 0, 2, 5, true), NQ_OK);
    EXPECT_EQ(sent("set_force_position").raw,
              wire("set_force_position", ",\n\t\"sensor\":\t1,\n\t\"mode\":\t0,\n\t\"direction\":\t2,\n\t\"N\":\t50"));
    EXPECT_EQ(Stop_Force_Postion(sock_, true), NQ_OK);
    EXPECT_EQ(sent("stop_force_position").raw, wire("stop_force_position"));

    ForcePosition p{};
    p.sensor = 1;
    p.mode = 1;
    p.control_mode[2] = 1;
    p.desired_force[2] = 2.5f;
    p.desired_force[3] = 0.123f;
    p.limit_vel[2] = 0.05f;
    ASSERT_EQ(Set_Force_Postion_New(sock_, p), NQ_OK);
    const auto r = sent("set_force_position");
    EXPECT_EQ(r.members,
              (std::vector<std::string>{"command", "sensor", "mode", "desired_force", "control_mode", "limit_vel"}));
    const auto desired = numbers(r, "desired_force");
    ASSERT_EQ(desired.size(), 6u);
    EXPECT_EQ(desired[2], 25.0);
    EXPECT_NEAR(desired[3], 1.23, 1e-6);
    EXPECT_NE(desired[3], 1.0);  // sent with its fraction
    EXPECT_EQ(numbers(r, "control_mode"), (std::vector<double>{0, 0, 1, 0, 0, 0}));
    EXPECT_NEAR(numbers(r, "limit_vel")[2], 50.0, 1e-4);
    EXPECT_EQ(Stop_Force_Postion(sock_, false), NQ_OK);
    ASSERT_TRUE(sim_.wait_request("stop_force_position", 30s, 1));

    // A force whose tenths do not fit an int is refused, not wrapped.
    const std::size_t before = sim_.requests().size();
    EXPECT_EQ(Set_Force_Postion(sock_, 1, 0, 2, 300000000, false), NQ_ERR_ARGUMENT);
    p.desired_force[0] = std::nanf("");
    EXPECT_EQ(Set_Force_Postion_New(sock_, p), NQ_ERR_ARGUMENT);
    EXPECT_FALSE(sim_.wait_requests(before + 1, 200ms));
}

// Six-axis: the reading less the zero; zeroing makes the zeroed data 0 while
// the raw reading stays; the one-axis sensor alike.
TEST_F(Force, SensorDataFollowsZeroingAndCalibration) {
    float force[6], zero[6], work[6], tool[6];
    ASSERT_EQ(Get_Force_Data(sock_, force, zero, work, tool), NQ_OK);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(force[i], nq::sim::kSimForce[i] / 1000.0f) << i;
        EXPECT_FLOAT_EQ(zero[i], force[i]) << i;
        EXPECT_FLOAT_EQ(tool[i], force[i]) << i;
    }
    ASSERT_EQ(Clear_Force_Data(sock_, true), NQ_OK);
    ASSERT_EQ(Get_Force_Data(sock_, force, zero, work, tool), NQ_OK);
    EXPECT_FLOAT_EQ(force[2], 10.25f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(zero[i] + work[i] + tool[i], 0.0f) << i;
    EXPECT_EQ(Set_Force_Sensor(sock_), NQ_OK);
    EXPECT_EQ(Stop_Set_Force_Sensor(sock_, true), NQ_OK);

    float fz = 0, zero_fz = 0, work_fz = 0, tool_fz = 0;
    ASSERT_EQ(Get_Fz(sock_, &fz, &zero_fz, &work_fz, &tool_fz), NQ_OK);
    EXPECT_FLOAT_EQ(fz, 5.125f);
    EXPECT_FLOAT_EQ(zero_fz, 5.125f);
    ASSERT_EQ(Clear_Fz(sock_, true), NQ_OK);
    ASSERT_EQ(Get_Fz(sock_, &fz, &zero_fz, &work_fz, &tool_fz), NQ_OK);
    EXPECT_FLOAT_EQ(fz, 5.125f);
    EXPECT_FLOAT_EQ(zero_fz, 0.0f);
    EXPECT_FLOAT_EQ(tool_fz, 0.0f);
    EXPECT_EQ(Auto_Set_Fz(sock_), NQ_OK);
}

// Four taught poses, the fourth answered with the calibration's result; the
// poses carry the connection's joints, x 1000 with their fractions.
class ManualCalibration : public Force, public ::testing::WithParamInterface<int> {};

TEST_P(ManualCalibration, PosesCarryTheArmsJoints) {
    const int joints = GetParam();
    if (joints == 7) start(seven_joints());
    const float pose[7] = {10, -20, 30.5f, 0.0015f, 50, 60, 70};
    const float other[7] = {1, 2, 3, 4, 5, 6, 7};
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Manual_Set_Force(sock_, n, pose), NQ_OK);
    EXPECT_EQ(Manual_Set_Force(sock_, 4, other), NQ_OK);
    const auto r = sent("manual_set_force_pose4");
    EXPECT_EQ(numbers(r, "joint").size(), static_cast<std::size_t>(joints));
    const auto first = sent("manual_set_force_pose3");
    const auto taught = numbers(first, "joint");
    ASSERT_EQ(taught.size(), static_cast<std::size_t>(joints));
    EXPECT_EQ(taught[2], 30500.0);
    EXPECT_NEAR(taught[3], 1.5, 1e-4);

    // Out of order: the fourth alone is refused by the controller.
    EXPECT_EQ(Manual_Set_Force(sock_, 4, pose), 1);

    ASSERT_EQ(Manual_Set_Fz(sock_, pose, other), NQ_OK);
    const auto fz = sent("manual_set_Fz");
    EXPECT_EQ(numbers(fz, "pose1").size(), static_cast<std::size_t>(joints));
    EXPECT_EQ(numbers(fz, "pose2").back(), joints * 1000.0);

    // A pose number the controller does not know is not sent at all.
    const std::size_t before = sim_.requests().size();
    for (int n : {0, 5, -1}) {
        EXPECT_EQ(Manual_Set_Force(sock_, n, pose), NQ_ERR_ARGUMENT) << n;
        EXPECT_EQ(Manual_Set_Force_NonBlock(sock_, n, pose), NQ_ERR_ARGUMENT) << n;
    }
    EXPECT_EQ(Manual_Set_Force(sock_, 2, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Manual_Set_Fz(sock_, pose, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_FALSE(sim_.wait_requests(before + 1, 200ms));
}

INSTANTIATE_TEST_SUITE_P(Joints, ManualCalibration, ::testing::Values(6, 7));

// The arm's pushed status, once it reads want (or the last read after 3 s).
int pushed_status_becomes(int want) {
    RobotStatus s{};
    for (int i = 0; i < 300; ++i) {
        if (Get_Realtime_Arm_Joint_State(&s) == NQ_OK && s.arm_current_status == want) break;
        std::this_thread::sleep_for(10ms);
    }
    return s.arm_current_status;
}

class ForcePositionControl : public Force, public ::testing::WithParamInterface<int> {};

TEST_P(ForcePositionControl, BothFormsHoldTheArmUntilStopped) {
    nq::sim::StartupProfile p = GetParam() == 7 ? seven_joints() : nq::sim::StartupProfile{};
    p.push_enable = true;
    p.push_port = nq::sim::free_udp_port();
    start(p);
    ForcePosition fp{};
    fp.sensor = 1;
    fp.desired_force[2] = 5.0f;
    fp.limit_vel[2] = 0.1f;

    ASSERT_EQ(Set_Force_Postion(sock_, 1, 1, 2, 10, true), NQ_OK);
    EXPECT_EQ(pushed_status_becomes(ARM_MOVE_THROUGH_FORCE_POSE), ARM_MOVE_THROUGH_FORCE_POSE);
    ASSERT_EQ(Stop_Force_Postion(sock_, true), NQ_OK);
    EXPECT_EQ(pushed_status_becomes(ARM_IDLE), ARM_IDLE);

    ASSERT_EQ(Set_Force_Postion_New(sock_, fp), NQ_OK);
    EXPECT_EQ(pushed_status_becomes(ARM_MOVE_THROUGH_FORCE_POSE), ARM_MOVE_THROUGH_FORCE_POSE);
    ASSERT_EQ(Stop_Force_Postion(sock_, false), NQ_OK);
    EXPECT_EQ(pushed_status_becomes(ARM_IDLE), ARM_IDLE);
}

INSTANTIATE_TEST_SUITE_P(Joints, ForcePositionControl, ::testing::Values(6, 7));

// The six-axis query takes one answer and clears the record: two answers that
// came do not leave the second for the next query.
class ForceRecord : public Connected {};

TEST_F(ForceRecord, DataQueryClearsTheRecordAndCopiesWhatTheSlotHolds) {
    Slot_Force_Data d{};
    d.force_data[0] = 1.5f;
    d.tool_zero_force_data[5] = -2.0f;
    answer("get_force_data", [&] {
        nq::reply_event::Batch both_before_the_look;
        publish(Get_Force_Data_Cmd, idx_, 0, d);
        publish(Get_Force_Data_Cmd, idx_, 0, d);
    });
    float f[6] = {}, z[6] = {}, w[6] = {}, t[6] = {};
    EXPECT_EQ(Get_Force_Data(sock_, f, z, w, t), NQ_OK);
    EXPECT_FLOAT_EQ(f[0], 1.5f);
    EXPECT_FLOAT_EQ(t[5], -2.0f);
    EXPECT_EQ(nq::slot::pending(Get_Force_Data_Cmd, idx_), 0);
    sim_.on("get_force_data", nq::sim::no_answer());
    EXPECT_EQ(Get_Force_Data(sock_, f, z, w, t), NQ_ERR_TIMEOUT);
    EXPECT_EQ(Get_Force_Data(sock_, f, nullptr, w, t), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Fz_Block(sock_, f, f, nullptr, f), NQ_ERR_ARGUMENT);
}

// The stop and the one-axis manual calibration wait 2 s longer than the usual
// reply limit, and no more than that.
TEST_F(ForceRecord, StopAndManualFzWaitTwoSecondsLonger) {
    const float pose[7] = {};
    struct Row {
        const char* what;
        std::function<int()> call;
    };
    const Row rows[] = {
        {"stop", [&] { return Stop_Force_Postion(sock_, true); }},
        {"manual Fz", [&] { return Manual_Set_Fz(sock_, pose, pose); }},
    };
    nq::store_shared(m_nOutTime, 100);
    for (const Row& r : rows) {
        const int start = Get_Program_Runtime();
        EXPECT_EQ(r.call(), NQ_ERR_TIMEOUT) << r.what;
        const int took = Get_Program_Runtime() - start;
        EXPECT_GE(took, 2100) << r.what;
        EXPECT_LT(took, 20000) << r.what;  // not the calibrations' 30 s
    }
}

// A reply limit near the top of int (a caller's "wait as long as it takes")
// stays a long wait: the extra time on it must not wrap into a time-out at once.
TEST_F(ForceRecord, LimitNearTheTopOfIntStillWaitsForTheAnswer) {
    sim_.on("stop_force_position",
            nq::sim::answer_after(50ms, R"({"command":"stop_force_position","stop_state":true})"));
    nq::store_shared(m_nOutTime, INT_MAX - 1000);
    const int status = Stop_Force_Postion(sock_, true);
    nq::store_shared(m_nOutTime, kReplyLimitMs);
    EXPECT_EQ(status, NQ_OK);
}

}  // namespace
