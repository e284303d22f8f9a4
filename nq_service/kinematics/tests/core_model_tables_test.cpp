// Model tables: which (robot type, sensor type) pairs load and what the
// sensor variant changes. The DH values themselves are checked through the
// forward kinematics (fk_forward_test.cpp).
#include <gtest/gtest.h>

#include <tuple>

#include "nq_kinematics.h"

namespace {

// A rejected pair carries accepted false and dof 0; its other fields are not compared, because the
// test returns before reading them.
struct Expect {
    bool accepted;
    int dof;
    float first_d;  // d of joint 1
    float last_d;   // d of the last joint
    float last_mass;
};

// Expected load result of one pair; negative types and sensors included.
Expect expected(int type, int sensor) {
    // Type 9 skips the sensor check entirely, so even sensors -1 and 5 must load with it.
    const bool any_sensor = type == 9;
    // Types 6 and 7 take sensor 0 alone, the other known types 0 to 2: (6, 1) is rejected while
    // (5, 2) loads.
    const int sensors = (type == 6 || type == 7) ? 1 : 3;
    const bool known = type >= 0 && type <= 9 && type != 2;
    if (!known || (!any_sensor && (sensor < 0 || sensor >= sensors))) return {false, 0, 0, 0, 0};
    // The tables below hold three entries, so type 9, which can get here with a sensor such as 5,
    // must be pinned to index 0.
    const int s = any_sensor ? 0 : sensor;
    const float mass_by_sensor[3] = {0.107f, 0.15f, 0.248f};
    const float last41[3] = {0.144f, 0.152f, 0.1725f};
    const float last28[3] = {0.115f, 0.123f, 0.1435f};
    const float last_zev[3] = {0.0795f, 0.0875f, 0.108f};
    switch (type) {
        case 0: return {true, 6, 0.2405f, last41[s], mass_by_sensor[s]};
        case 1: return {true, 7, 0.2405f, last41[s], mass_by_sensor[s]};
        case 3: return {true, 6, 0.172f, last28[s], mass_by_sensor[s]};
        // For this type the sensor also moves joint 1: d is 0.162 with sensor 0 and 0.172 with 1
        // or 2.
        case 4: return {true, 6, s == 0 ? 0.162f : 0.172f, last28[s], 0.0f};
        case 5: return {true, 6, 0.1625f, last_zev[s], mass_by_sensor[s]};
        case 6: return {true, 6, 0.136f, 0.0707f, 0.0667f};
        case 7: return {true, 7, 0.218f, 0.0905f, 0.0f};
        case 8: return {true, 6, 0.1625f, last_zev[s], mass_by_sensor[s]};
        default: return {true, 7, 0.0f, 0.0f, 0.0f};  // 9: all zero
    }
}

class CoreModelTables : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CoreModelTables, LoadsExactlyTheListedPairs) {
    const auto [type, sensor] = GetParam();
    const Expect e = expected(type, sensor);
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(type, sensor), e.accepted ? 0 : -1);
    // Type and sensor read back as requested even after a refused load, so these checks come
    // before the early return; dof then reads 0.
    EXPECT_EQ(libalgo_get_robot_type(), type);
    EXPECT_EQ(libalgo_get_sensor_type(), sensor);
    EXPECT_EQ(libalgo_get_rbt_dof(), e.dof);
    if (!e.accepted) return;
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    EXPECT_FLOAT_EQ(dh.d[0], e.first_d);
    // The last joint is entry 5 on a six-joint robot and entry 6 on a seven-joint one; entry 7
    // belongs to neither and must stay zero.
    EXPECT_FLOAT_EQ(dh.d[e.dof - 1], e.last_d);
    EXPECT_EQ(dh.d[7], 0.0f);
    Link_Dynamics links[8];
    libalgo_get_link_dynamics_params(links);
    EXPECT_FLOAT_EQ(links[e.dof - 1].mass, e.last_mass);
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
    float tcp[4];
    libalgo_get_tcp_config(tcp);
    EXPECT_FLOAT_EQ(tcp[0], 0.25f);
    EXPECT_FLOAT_EQ(tcp[1], 1.6f);
    EXPECT_FLOAT_EQ(tcp[2], 0.6f);
    EXPECT_FLOAT_EQ(tcp[3], 4.0f);
}

// Range leaves out its end, so types run from -1 to 10 and with six sensors make 72 pairs. Of
// these 26 load: 18 from types 0, 1, 3, 4, 5 and 8, two from 6 and 7, six from 9.
INSTANTIATE_TEST_SUITE_P(AllPairs, CoreModelTables,
                         ::testing::Combine(::testing::Range(-1, 11), ::testing::Values(-1, 0, 1, 2, 3, 5)));

TEST(CoreModelTablesValues, StoredInRadiansAsTheNearestFloat) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(0, 0), 0);
    float v[8];
    libalgo_get_jointlim_max(v);
    EXPECT_EQ(v[0], 3.1066861f);  // 178 degrees
    EXPECT_EQ(v[5], 6.2831855f);  // 360 degrees
    libalgo_get_joint_vel_maxlim(v);
    EXPECT_EQ(v[2], 3.9269907f);  // 225 deg/s
    libalgo_get_joint_acc_maxlim(v);
    EXPECT_EQ(v[0], 17.453293f);  // 1000 deg/s^2
    EXPECT_EQ(v[6], 0.0f);        // beyond dof

    // Type 4 keeps the limits of type 3 and its own DH.
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(4, 0), 0);
    float lower4[8], dir4[7];
    libalgo_get_jointlim_min(lower4);
    libalgo_get_joint_direction(dir4);
    EXPECT_FLOAT_EQ(lower4[2], -178.0f * 0.017453292f);
    EXPECT_EQ(dir4[1], -1.0f);
    // Entry 6 lies beyond the six joints and still reads +1, unlike the acceleration limit above,
    // which reads 0 there.
    EXPECT_EQ(dir4[6], 1.0f);

    ASSERT_EQ(libalgo_set_robot_and_sensor_type(7, 0), 0);
    float dir7[7];
    libalgo_get_joint_direction(dir7);
    const float expected7[7] = {-1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dir7[i], expected7[i]);

    // Type 1 with sensor 1: only the last link changes.
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(1, 1), 0);
    Link_Dynamics links[8];
    libalgo_get_link_dynamics_params(links);
    EXPECT_FLOAT_EQ(links[6].zz, 7.73e-05f);
    EXPECT_FLOAT_EQ(links[5].mass, 0.602f);
}

}  // namespace
