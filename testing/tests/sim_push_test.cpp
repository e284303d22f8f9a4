// What the simulated arm pushes, read through the library's receive path: each
// joint's own current, temperature and voltage (the same its queries give),
// and the six-axis sensor's reading as a test sets it, less the zero the
// library's clear took, in the force frame of the push settings.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "library_arm_fixture.h"
#include "sim_force.h"

namespace nq::sim {
namespace {

using test::LibraryArm;

class PushedJoints : public LibraryArm, public ::testing::WithParamInterface<int> {};

TEST_P(PushedJoints, CarryEachJointsOwnReadingsAsItsQueriesDo) {
    StartupProfile p;
    p.joints = GetParam();
    if (p.joints == 7) p.product_version = "NQ51-T";
    start(p);
    const RobotStatus s = pushed([](const RobotStatus& r) { return r.joint_current[0] != 0; });
    float current[7] = {}, temperature[7] = {}, voltage[7] = {};
    ASSERT_EQ(Get_Joint_Current(sock_, current), NQ_OK);
    ASSERT_EQ(Get_Joint_Temperature(sock_, temperature), NQ_OK);
    ASSERT_EQ(Get_Joint_Voltage(sock_, voltage), NQ_OK);
    for (std::size_t j = 0; j < static_cast<std::size_t>(p.joints); ++j) {
        EXPECT_FLOAT_EQ(s.joint_current[j], kSimJointCurrent[j] / 1000.0f) << j;
        EXPECT_FLOAT_EQ(s.joint_temperature[j], kSimJointTemperature[j] / 1000.0f) << j;
        EXPECT_FLOAT_EQ(s.joint_voltage[j], kSimJointVoltage[j] / 1000.0f) << j;
        EXPECT_FLOAT_EQ(current[j], s.joint_current[j]) << j;
        EXPECT_FLOAT_EQ(temperature[j], s.joint_temperature[j]) << j;
        EXPECT_FLOAT_EQ(voltage[j], s.joint_voltage[j]) << j;
        EXPECT_EQ(s.joint_en_flag[j], 1) << j;
        EXPECT_EQ(s.joint_err_code[j], 0) << j;
    }
    // Told apart: no two joints read alike.
    for (std::size_t j = 1; j < static_cast<std::size_t>(p.joints); ++j) {
        EXPECT_NE(s.joint_current[j], s.joint_current[j - 1]) << j;
        EXPECT_NE(s.joint_temperature[j], s.joint_temperature[j - 1]) << j;
        EXPECT_NE(s.joint_voltage[j], s.joint_voltage[j - 1]) << j;
    }
    EXPECT_EQ(s.err_len, 1);
    EXPECT_EQ(s.err[0], 0);
    EXPECT_EQ(s.arm_current_status, ARM_IDLE);
}

INSTANTIATE_TEST_SUITE_P(Arms, PushedJoints, ::testing::Values(6, 7),
                         [](const auto& info) { return std::to_string(info.param) + "_joints"; });

using Reading = SimForceSensor::Reading;

bool pushes(const RobotStatus& s, const Reading& force, const Reading& zeroed) {
    for (std::size_t i = 0; i < 6; ++i)
        if (s.force[i] != static_cast<float>(force[i]) || s.zero_force[i] != static_cast<float>(zeroed[i]))
            return false;
    return true;
}

// The library's four arrays of the six-axis query: raw, zeroed, work, tool.
struct ForceQuery {
    float raw[6], zeroed[6], work[6], tool[6];
};

class PushedForce : public LibraryArm {};

TEST_F(PushedForce, FollowsTheReadingLessTheZeroTheClearTook) {
    StartupProfile p;
    p.product_version = "NQ41-PG";  // an end sensor: the push settings carry its frame
    start(p);
    const auto sensor = arm_->force_sensor();
    ASSERT_NE(sensor, nullptr);
    const Reading first{12.5, -3.25, 40, 0.5, -1.25, 2};
    sensor->set_reading(first);
    RobotStatus s = pushed([&](const RobotStatus& r) { return pushes(r, first, first); });
    EXPECT_TRUE(pushes(s, first, first)) << s.force[0] << " " << s.zero_force[0];

    ASSERT_EQ(Clear_Force_Data(sock_, true), NQ_OK);
    const Reading none{};
    s = pushed([&](const RobotStatus& r) { return pushes(r, first, none); });
    EXPECT_TRUE(pushes(s, first, none)) << s.zero_force[0];

    const Reading second{10, 1, 41.5, 0.25, -1, 3};
    const Reading less{-2.5, 4.25, 1.5, -0.25, 0.25, 1};  // second - first
    sensor->set_reading(second);
    s = pushed([&](const RobotStatus& r) { return pushes(r, second, less); });
    EXPECT_TRUE(pushes(s, second, less)) << s.force[0] << " " << s.zero_force[0];
    ForceQuery q{};
    ASSERT_EQ(Get_Force_Data(sock_, q.raw, q.zeroed, q.work, q.tool), NQ_OK);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(q.raw[i], s.force[i]) << i;
        EXPECT_FLOAT_EQ(q.zeroed[i], s.zero_force[i]) << i;
        EXPECT_FLOAT_EQ(q.tool[i], s.zero_force[i]) << i;
    }

    // The frame the push settings name.
    EXPECT_EQ(s.coordinate, 0);
    Realtime_Push_Config c{};
    ASSERT_EQ(Get_Realtime_Push(sock_, &c), NQ_OK);
    c.force_coordinate = 2;
    ASSERT_EQ(Set_Realtime_Push(sock_, c), NQ_OK);
    EXPECT_EQ(pushed([](const RobotStatus& r) { return r.coordinate == 2; }).coordinate, 2);
    ASSERT_EQ(Get_Realtime_Push(sock_, &c), NQ_OK);
    EXPECT_EQ(c.force_coordinate, 2);
}

}  // namespace
}  // namespace nq::sim
