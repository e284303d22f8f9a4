// What the plugin is set up with: parameters and frames it cannot honour are
// refused at start; a prefix changes no answer; eight threads at once get the
// answers one thread gets; the process's own kinematics stay as they were.
#include <nq_ikine.h>

#include <thread>

#include "plugin_fixture.h"

namespace nq_kinematics_test {
namespace {

using Codes = moveit_msgs::msg::MoveItErrorCodes;

struct Refusal {
    const char* what;
    Config config;
};

Config with(Config s, std::string Config::*field, const std::string& value) {
    s.*field = value;
    return s;
}

TEST(PluginSetup, RefusesWhatItCannotHonour) {
    const Arm six = arm_with_joints(6);
    const Config good = setup_of(six, "left_");
    Arm other{}, generic{};
    for (const Arm& a : described_arms()) {
        if (a.type == ROBOT_TYPE_GENERIC_7) generic = a;
        if (other.name.empty() && a.type != six.type && a.type != ROBOT_TYPE_GENERIC_7) other = a;
    }
    const Refusal refusals[] = {
        {"no nq_model", with(good, &Config::nq_model, "")},
        {"unknown nq_model", with(good, &Config::nq_model, "nq99")},
        {"unknown nq_sensor", with(good, &Config::nq_sensor, "x")},
        {"another arm's model", with(good, &Config::nq_model, model_and_sensor(other.name).first)},
        {"a tip other than tool0", with(good, &Config::tip, "left_flange")},
        {"a base of another prefix", with(good, &Config::base, "base_link")},
        {"a model without a solver", setup_of(generic)},
    };
    ASSERT_TRUE(load(good).initialized);
    for (const Refusal& r : refusals) EXPECT_FALSE(load(r.config).initialized) << r.what;
}

// RViz's MotionPlanning display loads the plugin in a node that declares nothing it is given.
TEST(PluginSetup, ParametersGivenToANodeThatDeclaresNoneOfThem) {
    Config given = setup_of(arm_with_joints(6));
    given.overrides_only = true;
    EXPECT_TRUE(load(given).initialized);
}

// The same arm under a prefix: the same answers, from the same seeds.
TEST(PluginSetup, PrefixChangesNoAnswer) {
    for (std::size_t joints : {6u, 7u}) {
        const Arm arm = arm_with_joints(joints);
        const Loaded plain = load(setup_of(arm)), prefixed = load(setup_of(arm, "right_arm/"));
        ASSERT_TRUE(plain.initialized && prefixed.initialized);
        EXPECT_EQ(prefixed.solver->getJointNames()[0], "right_arm/joint1");
        EXPECT_EQ(prefixed.solver->getTipFrame(), "right_arm/tool0");
        std::mt19937 random(3);
        for (int k = 0; k < 100; ++k) {
            const std::vector<double> q = random_joints(plain.reference, random);
            const std::vector<double> seed = random_joints(plain.reference, random);
            const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(plain.reference, q));
            std::vector<double> a, b;
            Codes code;
            ASSERT_TRUE(plain.solver->searchPositionIK(pose, seed, 1.0, a, code));
            ASSERT_TRUE(prefixed.solver->searchPositionIK(pose, seed, 1.0, b, code));
            EXPECT_EQ(a, b);
        }
    }
}

// One plugin, eight threads solving at once: each gets what it got alone.
// Meanwhile the process's own model (another arm, with a tool frame) and its
// forward kinematics stay as they were.
TEST(PluginSetup, EightThreadsAtOnceChangeNothing) {
    for (std::size_t joints : {6u, 7u}) {
        const Arm arm = arm_with_joints(joints);
        const Loaded loaded = load(setup_of(arm));
        ASSERT_TRUE(loaded.initialized);
        ASSERT_EQ(Algo_Init_Sys_Data(ROBOT_TYPE_28, SENSOR_TYPE_PG), 0);
        FRAME tool{};
        tool.pose.position[2] = 0.1f;
        tool.pose.quaternion.w = 1.0f;
        Algo_Set_ToolFrame(&tool);
        const float process_joints[6] = {10, 20, 30, 40, 50, 60};
        const Pose before = Algo_Forward_Kinematics(process_joints);

        constexpr int kThreads = 8, kPoses = 40;
        std::mt19937 random(11);
        std::vector<geometry_msgs::msg::Pose> poses;
        std::vector<std::vector<double>> seeds, alone(kPoses);
        for (int k = 0; k < kPoses; ++k) {
            poses.push_back(pose_msg(tool0_at(loaded.reference, random_joints(loaded.reference, random))));
            seeds.push_back(random_joints(loaded.reference, random));
            Codes code;
            ASSERT_TRUE(loaded.solver->searchPositionIK(poses[k], seeds[k], 1.0, alone[k], code));
        }
        std::vector<std::vector<std::vector<double>>> together(kThreads, std::vector<std::vector<double>>(kPoses));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int r = 0; r < kPoses; ++r) {
                    const int k = (r + 5 * t) % kPoses;  // each thread in its own order
                    Codes code;
                    loaded.solver->searchPositionIK(poses[k], seeds[k], 1.0, together[t][k], code);
                }
            });
        for (auto& t : threads) t.join();
        for (int t = 0; t < kThreads; ++t)
            for (int k = 0; k < kPoses; ++k) EXPECT_EQ(together[t][k], alone[k]) << t << " " << k;

        EXPECT_EQ(libalgo_get_robot_type(), ROBOT_TYPE_28);
        EXPECT_EQ(libalgo_get_sensor_type(), SENSOR_TYPE_PG);
        const Pose after = Algo_Forward_Kinematics(process_joints);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }
}

}  // namespace
}  // namespace nq_kinematics_test
