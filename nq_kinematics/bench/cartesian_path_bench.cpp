// Cartesian paths through moveit_core's own interpolation
// (CartesianInterpolator::computeCartesianPath, what MoveGroupInterface's
// computeCartesianPath has move_group run) with the plugin and with MoveIt's
// KDL plugin, both loaded by name and initialized as move_group does, over the
// same requests: from random starts away from the limits and from a straight
// elbow or wrist, 1 to 3 waypoints, each a move of 5 to 30 cm and a turn of up
// to 30 degrees, jump_threshold 0, MoveIt's default 5 ms IK timeout; at 5 mm
// and 1 mm steps. Per solver: paths completed, paths completed with no joint
// step over 0.2 rad, steps, time per step, what a path that stops short costs
// beyond its steps (its last, failing call), and the IK part of a path.
// Usage: cartesian_path_bench [requests per arm]
#include "moveit_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "plugin_fixture.h"

using namespace nq_kinematics_test;

namespace {

constexpr double kTimeout = 0.005;  // MoveIt's default kinematics_solver_timeout
constexpr double kJump = 0.2;       // rad: a joint step larger than this is a flip

struct Request {
    std::vector<double> start;
    EigenSTL::vector_Isometry3d waypoints;
};

// Away from the limits (a fifth of each range) and from the singularities a
// path would start on: a straight elbow (joint 3 of six, 4 of seven) or wrist.
bool clear_start(const UrdfChain& c, const std::vector<double>& q) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double margin = 0.2 * (c.upper[i] - c.lower[i]);
        if (q[i] < c.lower[i] + margin || q[i] > c.upper[i] - margin) return false;
    }
    const std::size_t elbow = q.size() == 6 ? 2 : 3, wrist = q.size() == 6 ? 4 : 5;
    return std::fabs(q[elbow]) > 0.2 && std::fabs(q[wrist]) > 0.2;
}

std::vector<Request> requests(const UrdfChain& c, int count, std::mt19937& random) {
    std::vector<Request> out;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto direction = [&] {
        Eigen::Vector3d v(unit(random), unit(random), unit(random));
        return v.norm() > 1e-3 ? Eigen::Vector3d(v.normalized()) : Eigen::Vector3d::UnitX();
    };
    while (static_cast<int>(out.size()) < count) {
        Request r{random_joints(c, random), {}};
        if (!clear_start(c, r.start)) continue;
        const KDL::Frame f = tool0_at(c, r.start);
        double x, y, z, w;
        f.M.GetQuaternion(x, y, z, w);
        Eigen::Isometry3d at(Eigen::Quaterniond(w, x, y, z));
        at.translation() = Eigen::Vector3d(f.p.x(), f.p.y(), f.p.z());
        const int n = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < n; ++k) {
            const double length = std::uniform_real_distribution<double>(0.05, 0.30)(random);
            const double turn = std::uniform_real_distribution<double>(0.0, M_PI / 6)(random);
            Eigen::Isometry3d next = at;
            next.translation() += length * direction();
            next.linear() = Eigen::AngleAxisd(turn, direction()).toRotationMatrix() * at.linear();
            r.waypoints.push_back(next);
            at = next;
        }
        out.push_back(r);
    }
    return out;
}

struct Figures {
    int paths = 0, completed = 0, smooth = 0, short_paths = 0;
    long steps = 0;
    double complete_ms = 0, short_ms = 0, short_steps = 0;
    void print(const char* who) const {
        const double per_step = steps ? complete_ms / static_cast<double>(steps) : 0.0;
        const double stop = short_paths ? (short_ms - short_steps * per_step) / short_paths : 0.0;
        std::printf(
            "  %-7s completed %3d  with no step over %.1f rad %3d  of %d   %7.3f ms per step   "
            "%6.2f ms per path   stopping short %6.2f ms\n",
            who, completed, kJump, smooth, paths, per_step, paths ? (complete_ms + short_ms) / paths : 0.0, stop);
    }
};

void run(const Loaded& loaded, const Request& r, double max_step, Figures& f) {
    moveit::core::JointModelGroup* group = loaded.model->getJointModelGroup("arm");
    moveit::core::RobotState state(loaded.model);
    state.setToDefaultValues();
    state.setJointGroupPositions(group, r.start);
    state.update();
    std::vector<moveit::core::RobotStatePtr> path;
    const auto t0 = std::chrono::steady_clock::now();
    const double fraction = moveit::core::CartesianInterpolator::computeCartesianPath(
        &state, group, path, group->getLinkModels().back(), r.waypoints, true, moveit::core::MaxEEFStep(max_step),
        nq_kinematics::unchecked_cartesian_steps());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++f.paths;
    double most = 0;
    std::vector<double> previous = r.start, here;
    for (const auto& s : path) {
        s->copyJointGroupPositions(group, here);
        for (std::size_t i = 0; i < here.size(); ++i) most = std::max(most, std::fabs(here[i] - previous[i]));
        previous = here;
    }
    if (fraction >= 1.0) {
        ++f.completed;
        f.smooth += most <= kJump;
        f.steps += static_cast<long>(path.size());
        f.complete_ms += ms;
    } else {
        ++f.short_paths;
        f.short_ms += ms;
        f.short_steps += static_cast<double>(path.size());
    }
}

Loaded loaded_with(const Arm& arm, const char* solver) {
    Config config = setup_of(arm);
    config.solver = solver;
    Loaded l = load(config);
    if (l.initialized) {
        moveit::core::JointModelGroup* group = l.model->getJointModelGroup("arm");
        const std::shared_ptr<kinematics::KinematicsBase> s = l.solver;
        group->setSolverAllocators([s](const moveit::core::JointModelGroup*) { return s; });
        group->setDefaultIKTimeout(kTimeout);
    }
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    const int per_arm = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    for (const char* name : {"nq41_t", "nq51_t", "57_t"}) {
        Arm arm{-1, -1, ""};
        for (const Arm& a : described_arms())
            if (a.name == name) arm = a;
        const Loaded ours = loaded_with(arm, "nq_kinematics/NqKinematicsPlugin");
        const Loaded kdl = loaded_with(arm, "kdl_kinematics_plugin/KDLKinematicsPlugin");
        if (!ours.initialized || !kdl.initialized) {
            std::fprintf(stderr, "%s: a solver did not initialize\n", name);
            return 1;
        }
        std::mt19937 random(1);
        const std::vector<Request> all = requests(ours.reference, per_arm, random);
        for (const double max_step : {0.005, 0.001}) {
            Figures mine, theirs;
            // Interleaved, so that a busy spell of the machine falls on both.
            for (const Request& r : all) {
                run(ours, r, max_step, mine);
                run(kdl, r, max_step, theirs);
            }
            std::printf("%s (%zu joints), %d requests, max_step %.0f mm, IK timeout %.0f ms\n", name,
                        ours.reference.lower.size(), per_arm, max_step * 1e3, kTimeout * 1e3);
            mine.print("plugin");
            theirs.print("KDL");
        }
    }
    return 0;
}
