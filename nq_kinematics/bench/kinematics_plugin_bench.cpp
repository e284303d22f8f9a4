// The MoveIt kinematics plugin beside MoveIt's own KDL plugin
// (kdl_kinematics_plugin/KDLKinematicsPlugin), both loaded by name through
// pluginlib and initialized as move_group does, over the same 1,000 random
// reachable tool0 poses and random seeds per arm, each call with MoveIt's
// default 5 ms timeout: success rate and time per searchPositionIK.
// Usage: kinematics_plugin_bench [poses per arm]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "plugin_fixture.h"

using namespace nq_kinematics_test;

namespace {

constexpr double kTimeout = 0.005;  // MoveIt's default kinematics_solver_timeout
// What a planner asks of an answer (m, rad); both solvers aim tighter.
constexpr double kOnPose = 1e-4;

struct Figures {
    int answered = 0;  // returned true
    int solved = 0;    // and the answer is inside the limits, on the pose
    std::vector<double> micros;
    void add(bool returned, bool ok, double us) {
        answered += returned;
        solved += ok;
        micros.push_back(us);
    }
    double at(double fraction) {
        std::sort(micros.begin(), micros.end());
        return micros[static_cast<std::size_t>(static_cast<double>(micros.size() - 1) * fraction)];
    }
    void print(const char* who) {
        double sum = 0;
        for (double v : micros) sum += v;
        const double n = static_cast<double>(micros.size());
        std::printf("  %-6s solved %6.2f %% (answered %6.2f %%)  median %9.2f us  mean %9.2f us  p95 %9.2f us\n", who,
                    100.0 * solved / n, 100.0 * answered / n, at(0.5), sum / n, at(0.95));
    }
};

// Each solver over every pose in a loop of its own, as a planner calls one:
// neither runs on caches the other has just filled with its own.
Figures run(const Loaded& loaded, const UrdfChain& c, const std::vector<geometry_msgs::msg::Pose>& poses,
            const std::vector<std::vector<double>>& seeds) {
    Figures f;
    for (std::size_t k = 0; k < poses.size(); ++k) {
        std::vector<double> solution;
        moveit_msgs::msg::MoveItErrorCodes code;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = loaded.solver->searchPositionIK(poses[k], seeds[k], kTimeout, solution, code);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        bool on_pose = false;
        if (ok && inside(c, solution)) {
            const auto [position, angle] = miss(c, solution, poses[k]);
            on_pose = position <= kOnPose && angle <= kOnPose;
        }
        f.add(ok, on_pose, us);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Poses per arm: 1,000 unless given (more to look for rare failures).
    const int poses_per_arm = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    for (const Arm& arm : described_arms()) {
        if (arm.type == ROBOT_TYPE_GENERIC_7 || arm.sensor != SENSOR_TYPE_T) continue;
        Config ours_config = setup_of(arm), kdl_config = ours_config;
        kdl_config.solver = "kdl_kinematics_plugin/KDLKinematicsPlugin";
        const Loaded ours = load(ours_config), kdl = load(kdl_config);
        if (!ours.initialized || !kdl.initialized) {
            std::fprintf(stderr, "%s: a solver did not initialize\n", arm.name.c_str());
            return 1;
        }
        const UrdfChain& c = ours.reference;
        std::mt19937 random(1);
        std::vector<std::vector<double>> seeds;
        std::vector<geometry_msgs::msg::Pose> poses;
        for (int k = 0; k < poses_per_arm; ++k) {
            poses.push_back(pose_msg(tool0_at(c, random_joints(c, random))));
            seeds.push_back(random_joints(c, random));
        }
        Figures mine = run(ours, c, poses, seeds), theirs = run(kdl, c, poses, seeds);
        std::printf("%s (%zu joints), %d poses, timeout %.0f ms\n", arm.name.c_str(), c.lower.size(), poses_per_arm,
                    kTimeout * 1e3);
        mine.print("plugin");
        theirs.print("KDL");
        std::printf("  median ratio KDL / plugin: %.0fx\n", theirs.at(0.5) / mine.at(0.5));
    }
    return 0;
}
