// The MoveIt kinematics plugin against Orocos KDL's ChainIkSolverPos_NR_JL
// (the solver MoveIt's KDL plugin builds on, with its random restarts inside
// the same 5 ms timeout) over the same 1,000 random reachable tool0 poses and
// random seeds per arm: success rate and time per call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_nr_jl.hpp>
#include <kdl/chainiksolvervel_pinv.hpp>

#include "plugin_fixture.h"

using namespace nq_kinematics_test;

namespace {

constexpr double kTimeout = 0.005;  // MoveIt's default kinematics_solver_timeout
constexpr int kPoses = 1000;

// Failed calls are timed too, so a solver that runs into the timeout shows it in its mean and
// percentiles.
struct Figures {
    int solved = 0;
    std::vector<double> micros;
    void add(bool ok, double us) {
        solved += ok;
        micros.push_back(us);
    }
    void print(const char* who) {
        // Sorts the member itself, not a copy, and the ratio printed in main depends on that
        // order. With 1000 samples the median is index 500 and p95 index 950.
        std::sort(micros.begin(), micros.end());
        double sum = 0;
        for (double v : micros) sum += v;
        std::printf("  %-6s solved %6.2f %%  median %9.2f us  mean %9.2f us  p95 %9.2f us\n", who,
                    100.0 * solved / micros.size(), micros[micros.size() / 2], sum / micros.size(),
                    micros[micros.size() * 95 / 100]);
    }
};

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Judges both solvers by the same reference chain, whatever they report themselves: inside the
// limits, and within 1e-5 in position and in angle.
bool on_pose(const UrdfChain& c, const std::vector<double>& q, const geometry_msgs::msg::Pose& p) {
    const auto [position, angle] = miss(c, q, p);
    return inside(c, q) && position <= 1e-5 && angle <= 1e-5;
}

}  // namespace

int main() {
    for (const Arm& arm : described_arms()) {
        if (arm.type == ROBOT_TYPE_GENERIC_7 || arm.sensor != SENSOR_TYPE_T) continue;
        const Loaded plugin = load(setup_of(arm));
        if (!plugin.initialized) return 1;
        // A reference into plugin, and the KDL solvers below in turn refer to this chain, so
        // plugin must outlive them all.
        const UrdfChain& c = plugin.reference;
        const unsigned n = c.chain.getNrOfJoints();
        KDL::JntArray lo(n), hi(n);
        for (unsigned i = 0; i < n; ++i) lo(i) = c.lower[i], hi(i) = c.upper[i];
        KDL::ChainFkSolverPos_recursive fk(c.chain);
        KDL::ChainIkSolverVel_pinv vel(c.chain);
        KDL::ChainIkSolverPos_NR_JL kdl(c.chain, lo, hi, fk, vel, 500, 1e-5);

        // Seeded anew for each arm, so an arm's first pose does not depend on the arms run before
        // it.
        std::mt19937 random(1);
        Figures ours, theirs;
        for (int k = 0; k < kPoses; ++k) {
            const std::vector<double> q = random_joints(c, random), seed = random_joints(c, random);
            // Made from a drawn configuration, so the pose can be reached; the seed is drawn
            // separately and may lie far from it.
            const geometry_msgs::msg::Pose pose = pose_msg(tool0_at(c, q));

            std::vector<double> solution;
            moveit_msgs::msg::MoveItErrorCodes code;
            auto t0 = std::chrono::steady_clock::now();
            const bool ok = plugin.solver->searchPositionIK(pose, seed, kTimeout, solution, code);
            ours.add(ok && on_pose(c, solution, pose), since(t0));

            KDL::JntArray start(n), out(n);
            for (unsigned i = 0; i < n; ++i) start(i) = seed[i];
            const KDL::Frame target = tool0_at(c, q);
            bool found = false;
            t0 = std::chrono::steady_clock::now();
            // Tries at least once. The clock is read only between tries, so the last one can run
            // past the limit of 5000 microseconds.
            do {
                found = kdl.CartToJnt(start, target, out) >= 0;
                if (!found) {
                    // Restarts draw from the generator that also makes the poses, so later poses
                    // depend on how many restarts came before; both solvers still get the same
                    // ones.
                    const std::vector<double> restart = random_joints(c, random);
                    for (unsigned i = 0; i < n; ++i) start(i) = restart[i];
                }
            } while (!found && since(t0) < kTimeout * 1e6);
            // Read before the answer is copied and judged, so only solving and restarts count.
            const double us = since(t0);
            std::vector<double> answer(n);
            for (unsigned i = 0; i < n; ++i) answer[i] = out(i);
            theirs.add(found && on_pose(c, answer, pose), us);
        }
        std::printf("%s (%u joints), %d poses, timeout %.0f ms\n", arm.name.c_str(), n, kPoses, kTimeout * 1e3);
        ours.print("plugin");
        theirs.print("KDL");
        // Index 500 is the median only because both print calls above have sorted their samples;
        // moving this line before them would compare two arbitrary calls.
        std::printf("  median ratio KDL / plugin: %.0fx\n", theirs.micros[kPoses / 2] / ours.micros[kPoses / 2]);
    }
    return 0;
}
