// Forward kinematics per arm model against orocos-kdl on the same random
// in-limit configurations: the flange transform (KDL's ChainFkSolverPos) and
// the tool pose in work coordinates with install angles, tool and work frames
// (KDL frames multiplied the same way, then quaternion and RPY). Prints the
// KDL/ours time ratio per model at the end (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/frames.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "nq_kinematics.h"

namespace {

const double kDeg = 0.017453292519943295;

// The classic flag picks the DH convention in chain_of and, in fixture_of, whether the joint
// offset is added. twist_deg holds one entry per moving joint, so its size sets the joint count of
// the KDL chain.
struct Model {
    int type;
    const char* name;
    bool classic;
    std::vector<double> twist_deg;
};

// main hands the address of each entry to benchmarks that run after the registering loop has
// ended, so the table needs static storage and entries that stay in place.
const Model kModels[] = {
    {0, "NQ41", false, {0, 90, 0, 90, -90, 90}},     {1, "NQ51", true, {-90, 90, -90, 90, -90, 90, 0}},
    {3, "28", false, {0, -90, 0, 90, -90, -90}},     {4, "28-second", false, {0, -90, 0, 90, -90, 90}},
    {5, "ZEV41", false, {0, -90, 0, 0, 90, -90}},    {6, "27", false, {0, -90, 0, 0, 90, -90}},
    {7, "57", false, {0, -90, 90, 90, -90, 90, 90}}, {8, "ZEV28", false, {0, -90, 0, 0, 90, -90}},
};

// The same float values go to the library and, widened to double, to KDL, so both sides start from
// identically rounded frames. Angles are in radians, as KDL's RPY takes them.
const float kInstall[3] = {0.2f, -0.1f, 0.5f};
const float kTool[6] = {0.01f, -0.02f, 0.12f, 0.2f, -0.4f, 0.9f};
const float kWork[6] = {0.4f, 0.1f, -0.05f, -0.3f, 0.1f, 2.0f};
constexpr int kConfigs = 256;

// q[c] and jnt[c] describe the same configuration: q for the library, padded with zeros to eight
// values, jnt for KDL as modelling angles.
struct Fixture {
    KDL::Chain chain;
    KDL::Frame install, tool, work_inverse;
    std::vector<std::array<float, 8>> q;
    std::vector<KDL::JntArray> jnt;
};

// These calls take no handle: the model and frames they set hold for every later library call.
// Each benchmark therefore loads its own model before its timed loop, or it would measure the arm
// loaded last.
void load(const Model& m) {
    libalgo_set_robot_and_sensor_type(m.type, 0);
    libalgo_set_robot_install_angle(kInstall);
    libalgo_set_tool_cs_params(kTool);
    libalgo_set_work_cs_params(kWork);
}

// Modified DH: A_i = Rx(alpha_i) Tx(a_i) Rz(q_i + offset_i) Tz(d_i), regrouped into
// a fixed base segment and one Rz joint per link carrying Tz(d_i) and the next
// link's Rx Tx. Classic DH: A_i = Rz(q_i) Tz(d_i) Tx(a_i) Rx(alpha_i). KDL takes
// the modelling angle q_i + offset_i (its own joint offset is folded into the
// segment's tip at construction, so it cannot carry the DH offset).
KDL::Chain chain_of(const Model& m) {
    // The lengths come from whichever model the library has loaded, the twists from m, so load(m)
    // must have run first or the chain would mix two arms.
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    const std::size_t n = m.twist_deg.size();
    KDL::Chain chain;
    if (m.classic) {
        for (std::size_t i = 0; i < n; ++i)
            chain.addSegment(
                KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame::DH(dh.a[i], m.twist_deg[i] * kDeg, dh.d[i], 0)));
        return chain;
    }
    chain.addSegment(
        KDL::Segment(KDL::Joint(KDL::Joint::None), KDL::Frame::DH_Craig1989(dh.a[0], m.twist_deg[0] * kDeg, 0, 0)));
    // Six joints give seven segments here, but the fixed base segment does not count as a joint,
    // so getNrOfJoints still says six.
    for (std::size_t i = 0; i < n; ++i) {
        KDL::Frame tip(KDL::Vector(0, 0, dh.d[i]));
        // The tip of joint i carries the twist of link i + 1. The last joint has no next link and
        // ends at Tz(d), which also keeps the index inside twist_deg.
        if (i + 1 < n) tip = tip * KDL::Frame::DH_Craig1989(dh.a[i + 1], m.twist_deg[i + 1] * kDeg, 0, 0);
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), tip));
    }
    return chain;
}

KDL::Frame frame_of(const float p[6]) {
    return KDL::Frame(KDL::Rotation::RPY(p[3], p[4], p[5]), KDL::Vector(p[0], p[1], p[2]));
}

// Loads the model first, since the chain, limits and offsets are all read back from the library.
Fixture fixture_of(const Model& m) {
    load(m);
    Fixture f;
    f.chain = chain_of(m);
    f.install = KDL::Frame(KDL::Rotation::RPY(kInstall[0], kInstall[1], kInstall[2]));
    f.tool = frame_of(kTool);
    f.work_inverse = frame_of(kWork).Inverse();
    float lo[8], hi[8];
    libalgo_get_jointlim_min(lo);
    libalgo_get_jointlim_max(hi);
    const int dof = libalgo_get_rbt_dof();
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    // The seed depends on the model alone, so the library benchmark, the KDL benchmark and the
    // agreement check each rebuild the same 256 configurations.
    std::mt19937 rng(42 + m.type);
    for (int c = 0; c < kConfigs; ++c) {
        std::array<float, 8> q{};
        KDL::JntArray j(f.chain.getNrOfJoints());
        for (int i = 0; i < dof; ++i) {
            q[i] = std::uniform_real_distribution<float>(lo[i], hi[i])(rng);
            // The bound keeps the write inside the KDL array should the library report more joints
            // than the chain has. The cast makes the sum in double, so adding the offset does not
            // round to float.
            if (i < static_cast<int>(j.rows())) j(i) = m.classic ? q[i] : static_cast<double>(q[i]) + dh.offset[i];
        }
        f.q.push_back(q);
        f.jnt.push_back(j);
    }
    return f;
}

// Largest position difference between the two over all configurations.
double agreement(const Fixture& f) {
    // The library side reads the loaded model, so f must come from the latest fixture_of call.
    KDL::ChainFkSolverPos_recursive solver(f.chain);
    double worst = 0;
    for (int c = 0; c < kConfigs; ++c) {
        KDL::Frame out;
        solver.JntToCart(f.jnt[c], out);
        const Matrix ours = forward_kinematics_e(f.q[c].data());
        for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(ours.data[i][3] - out.p(i)));
    }
    return worst;
}

void nq_flange(benchmark::State& state, const Model* m) {
    // Built before the loop, so loading, drawing joints and building the chain stay out of the
    // measured time.
    const Fixture f = fixture_of(*m);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(forward_kinematics_e(f.q[i].data()));
        i = (i + 1) % kConfigs;
    }
}

void kdl_flange(benchmark::State& state, const Model* m) {
    const Fixture f = fixture_of(*m);
    KDL::ChainFkSolverPos_recursive solver(f.chain);
    KDL::Frame out;
    std::size_t i = 0;
    for (auto _ : state) {
        solver.JntToCart(f.jnt[i], out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kConfigs;
    }
}

void nq_tool_pose(benchmark::State& state, const Model* m) {
    const Fixture f = fixture_of(*m);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(forward_kinematics(f.q[i].data()));
        i = (i + 1) % kConfigs;
    }
}

void kdl_tool_pose(benchmark::State& state, const Model* m) {
    const Fixture f = fixture_of(*m);
    KDL::ChainFkSolverPos_recursive solver(f.chain);
    KDL::Frame flange;
    std::size_t i = 0;
    for (auto _ : state) {
        solver.JntToCart(f.jnt[i], flange);
        // Read from the right: a point in the tool frame goes to the flange, to the arm's base,
        // through the install rotation, and then into work coordinates. The inverse of the work
        // frame was taken once in the fixture and is not timed.
        const KDL::Frame pose = f.work_inverse * (f.install * (flange * f.tool));
        double x, y, z, w, roll, pitch, yaw;
        pose.M.GetQuaternion(x, y, z, w);
        pose.M.GetRPY(roll, pitch, yaw);
        benchmark::DoNotOptimize(pose);
        // Using all seven numbers in one sum keeps the compiler from dropping the quaternion or
        // RPY conversion as unused.
        benchmark::DoNotOptimize(w + roll + pitch + yaw + x + y + z);
        i = (i + 1) % kConfigs;
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // CPU time per iteration, keyed by the full benchmark name, for example "flange/kdl/NQ41";
    // main rebuilds the same keys for its table.
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows such as a mean over repetitions are passed over, so they add no keys.
        // With repetitions the last one stays in the map.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) ns[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* kinds[] = {"flange", "tool_pose"};
    for (const Model& m : kModels) {
        benchmark::RegisterBenchmark((std::string("flange/nq/") + m.name).c_str(), nq_flange, &m);
        benchmark::RegisterBenchmark((std::string("flange/kdl/") + m.name).c_str(), kdl_flange, &m);
        benchmark::RegisterBenchmark((std::string("tool_pose/nq/") + m.name).c_str(), nq_tool_pose, &m);
        benchmark::RegisterBenchmark((std::string("tool_pose/kdl/") + m.name).c_str(), kdl_tool_pose, &m);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-10s %-10s %10s %10s %12s %14s\n", "model", "what", "ours ns", "kdl ns", "kdl/ours", "max |dp| m");
    for (const Model& m : kModels) {
        // fixture_of loads the model again, as the benchmarks left another one set. The figure
        // compares flange positions, and both rows of the model show it.
        const double dp = agreement(fixture_of(m));
        for (const char* kind : kinds) {
            const std::string ours = std::string(kind) + "/nq/" + m.name, kdl = std::string(kind) + "/kdl/" + m.name;
            // A command line filter may have left out either side. Without this test the map's
            // operator[] would insert a zero and the ratio would be meaningless.
            if (!reporter.ns.count(ours) || !reporter.ns.count(kdl)) continue;
            std::printf("%-10s %-10s %10.1f %10.1f %12.2f %14.2e\n", m.name, kind, reporter.ns[ours], reporter.ns[kdl],
                        reporter.ns[kdl] / reporter.ns[ours], dp);
        }
    }
    return 0;
}
