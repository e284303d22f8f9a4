// The MoveIt kinematics plugin against Orocos KDL as MoveIt's KDL plugin drives
// it (Newton steps through KDL's velocity solver, clipped at the joint limits,
// a smaller step where the error grew, a random restart after each failed run
// of 500 steps, all within the same 5 ms timeout) over the same 1,000 random
// reachable tool0 poses and random seeds per arm: success rate and time per call.
// Usage: kinematics_plugin_bench [poses per arm]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolvervel_wdls.hpp>
#include <limits>

#include "plugin_fixture.h"

using namespace nq_kinematics_test;

namespace {

constexpr double kTimeout = 0.005;  // MoveIt's default kinematics_solver_timeout
constexpr unsigned kSteps = 500;    // MoveIt's default max_solver_iterations
constexpr double kEpsilon = 1e-5;   // and epsilon

struct Figures {
    int solved = 0;
    std::vector<double> micros;
    void add(bool ok, double us) {
        solved += ok;
        micros.push_back(us);
    }
    double median() {
        std::sort(micros.begin(), micros.end());
        return micros[micros.size() / 2];
    }
    void print(const char* who) {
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

bool on_pose(const UrdfChain& c, const std::vector<double>& q, const geometry_msgs::msg::Pose& p) {
    const auto [position, angle] = miss(c, q, p);
    return inside(c, q) && position <= 1e-5 && angle <= 1e-5;
}

// One run of MoveIt's KDL plugin from start: true when tool0 comes within
// kEpsilon of target (m and rad) inside kSteps steps.
bool kdl_run(KDL::ChainFkSolverPos_recursive& fk, KDL::ChainIkSolverVel_wdls& vel, const KDL::JntArray& lo,
             const KDL::JntArray& hi, const KDL::JntArray& start, const KDL::Frame& target, KDL::JntArray& q) {
    const unsigned n = q.rows();
    KDL::JntArray dq(n), backup(n);
    Eigen::VectorXd weights = Eigen::VectorXd::Ones(n);
    double last = std::numeric_limits<double>::max(), step = 1.0;
    q = start;
    for (unsigned i = 0; i < kSteps; ++i) {
        KDL::Frame at;
        fk.JntToCart(q, at);
        const KDL::Twist error = KDL::diff(at, target);
        const double norm = std::max(error.vel.Norm(), error.rot.Norm());
        if (norm <= kEpsilon) return true;
        if (norm >= last) {  // worse: back to the last better point with a smaller step
            const double old = step;
            step *= std::min(0.2, last / norm);
            KDL::Multiply(dq, step / old, dq);
            q = backup;
        } else {
            backup = q;
            step = 1.0;
            last = norm;
            vel.setWeightJS(weights.asDiagonal());
            vel.CartToJnt(q, error, dq);
        }
        weights.setOnes();
        for (unsigned j = 0; j < n; ++j) {  // clipped joints weigh less in the next step
            const double up = hi(j) - q(j), down = lo(j) - q(j);
            if (dq(j) > up || dq(j) < down) {
                dq(j) = std::clamp(dq(j), down, up);
                weights[j] = 0.01;
            }
        }
        if (dq.data.lpNorm<1>() < kEpsilon) {  // stuck: give up when the step shrank to nothing, else wiggle
            if (step < kEpsilon) return false;
            last = std::numeric_limits<double>::max();
            dq.data.setRandom();
            dq.data *= std::min(0.1, norm);
            for (unsigned j = 0; j < n; ++j) dq(j) = std::clamp(dq(j), lo(j) - q(j), hi(j) - q(j));
            weights.setOnes();
        }
        KDL::Add(q, dq, q);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Poses per arm: 1,000 unless given (more to look for rare failures).
    const int poses_per_arm = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    for (const Arm& arm : described_arms()) {
        if (arm.type == ROBOT_TYPE_GENERIC_7 || arm.sensor != SENSOR_TYPE_T) continue;
        const Loaded plugin = load(setup_of(arm));
        if (!plugin.initialized) return 1;
        const UrdfChain& c = plugin.reference;
        const unsigned n = c.chain.getNrOfJoints();
        KDL::JntArray lo(n), hi(n);
        for (unsigned i = 0; i < n; ++i) lo(i) = c.lower[i], hi(i) = c.upper[i];
        KDL::ChainFkSolverPos_recursive fk(c.chain);
        KDL::ChainIkSolverVel_wdls vel(c.chain);

        std::mt19937 random(1);
        std::vector<std::vector<double>> seeds;
        std::vector<geometry_msgs::msg::Pose> poses;
        for (int k = 0; k < poses_per_arm; ++k) {
            poses.push_back(pose_msg(tool0_at(c, random_joints(c, random))));
            seeds.push_back(random_joints(c, random));
        }
        // Each solver over every pose in a loop of its own, as a planner calls
        // one: neither runs on caches the other has just filled with its own.
        Figures ours, theirs;
        for (int k = 0; k < poses_per_arm; ++k) {
            std::vector<double> solution;
            moveit_msgs::msg::MoveItErrorCodes code;
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = plugin.solver->searchPositionIK(poses[k], seeds[k], kTimeout, solution, code);
            ours.add(ok && on_pose(c, solution, poses[k]), since(t0));
        }
        for (int k = 0; k < poses_per_arm; ++k) {
            KDL::JntArray start(n), out(n);
            for (unsigned i = 0; i < n; ++i) start(i) = seeds[k][i];
            const geometry_msgs::msg::Pose& p = poses[k];
            const KDL::Frame target(
                KDL::Rotation::Quaternion(p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w),
                KDL::Vector(p.position.x, p.position.y, p.position.z));
            bool found = false;
            const auto t0 = std::chrono::steady_clock::now();
            do {
                found = kdl_run(fk, vel, lo, hi, start, target, out);
                if (!found) {
                    const std::vector<double> restart = random_joints(c, random);
                    for (unsigned i = 0; i < n; ++i) start(i) = restart[i];
                }
            } while (!found && since(t0) < kTimeout * 1e6);
            const double us = since(t0);
            std::vector<double> answer(n);
            for (unsigned i = 0; i < n; ++i) answer[i] = out(i);
            theirs.add(found && on_pose(c, answer, p), us);
        }
        std::printf("%s (%u joints), %d poses, timeout %.0f ms\n", arm.name.c_str(), n, poses_per_arm, kTimeout * 1e3);
        ours.print("plugin");
        theirs.print("KDL");
        std::printf("  median ratio KDL / plugin: %.0fx\n", theirs.median() / ours.median());
    }
    return 0;
}
