// Seven-joint inverse kinematics: local mode (a 2 ms step from the reference) and
// search mode (a random reachable target from a random reference), per model,
// against orocos-kdl's joint-limited Newton-Raphson solver on the same targets.
// Reports median and p99 time per call and the share of calls whose answer lies
// inside the limits and lands on the target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_nr_jl.hpp>
#include <kdl/chainiksolvervel_pinv.hpp>

#include "kinematics/ik7/ik7_deps.h"
#include "nq_ikine7.h"

namespace {

constexpr int kNq51 = 1, kMor5 = 7;
// Metres and radians, applied by lands to the answers of both solvers.
constexpr double kPosTol = 1e-4, kRotTol = 1e-3;

// The limits are the library's joint values without the DH offset, so they must be shifted before
// being compared with KDL angles. Entries 0 to 6 are used.
struct Arm {
    KDL::Chain chain;
    DH_Params dh;
    float lo[8], hi[8], vmax[8];
};

// Modified DH links RotX(alpha) TransX(a) RotZ(q + offset) TransZ(d); the KDL side
// works on modelling angles (q + offset) and limits.
Arm make_arm(int type) {
    // Selects the model in the library, so the getters below must follow it.
    libalgo_set_robot_and_sensor_type(type, 0);
    Arm arm;
    libalgo_get_dh_value(&arm.dh);
    libalgo_get_jointlim_min(arm.lo);
    libalgo_get_jointlim_max(arm.hi);
    libalgo_get_joint_vel_maxlim(arm.vmax);
    static const double nq51_alpha[7] = {0, -90, 90, -90, 90, -90, 90};
    static const double mor5_alpha[7] = {0, -90, 90, 90, -90, 90, 90};
    const double* alpha = type == kNq51 ? nq51_alpha : mor5_alpha;
    for (int i = 0; i < 7; ++i) {
        // For kNq51 the link lengths are taken as zero whatever dh.a holds; the other type uses
        // the library's values.
        const double a = type == kNq51 ? 0.0 : arm.dh.a[i];
        const KDL::Frame twist(KDL::Rotation::RotX(alpha[i] * M_PI / 180.0), KDL::Vector(a, 0, 0));
        // Each joint takes two segments, the constant twist and then the rotation with its Tz(d):
        // 14 segments but seven joints, which is the size of the joint arrays.
        arm.chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), twist));
        arm.chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame(KDL::Vector(0, 0, arm.dh.d[i]))));
    }
    return arm;
}

using Joints = std::array<float, 7>;

// Goes from library joint values to the chain's modelling angles. Answers from the library pass
// through here before lands; answers from KDL are already in that form.
KDL::JntArray to_kdl(const Arm& arm, const Joints& q) {
    KDL::JntArray j(7);
    for (int i = 0; i < 7; ++i) j(i) = q[i] + arm.dh.offset[i];
    return j;
}

// target_mat is the float copy of target handed to the library solver; the double version stays
// the yardstick for both.
struct Case {
    Joints ref;
    KDL::Frame target;
    mat target_mat;
};

// Of the bottom row only the corner is written here; its other three entries keep what mat_init
// gave them.
mat to_mat(const KDL::Frame& F) {
    mat m = mat_init(4, 4);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.data[i][j] = static_cast<float>(F.M(i, j));
        m.data[i][3] = static_cast<float>(F.p(i));
    }
    m.data[3][3] = 1.0f;
    return m;
}

// The margin is taken off both ends, so each joint's range must be wider than twice the margin.
Joints random_joints(const Arm& arm, std::mt19937& rng, float margin) {
    Joints q;
    for (int i = 0; i < 7; ++i)
        q[i] = std::uniform_real_distribution<float>(arm.lo[i] + margin, arm.hi[i] - margin)(rng);
    return q;
}

// local: the target of a step of one control period at up to the joint speed
// limits; search: a random in-limit configuration's pose from a random reference.
std::vector<Case> make_cases(const Arm& arm, bool local, int n) {
    KDL::ChainFkSolverPos_recursive fk(arm.chain);
    // Fixed seeds give both solvers the same cases for a given arm and mode.
    std::mt19937 rng(local ? 101 : 202);
    std::vector<Case> cases;
    while (static_cast<int>(cases.size()) < n) {
        Case c;
        Joints truth = random_joints(arm, rng, 0.01f);
        // In local mode this is only a starting value, moved by one step below.
        c.ref = local ? truth : random_joints(arm, rng, 0.01f);
        if (local)
            for (int i = 0; i < 7; ++i) {
                // A joint with a limit of 3 rad/s moves at most 0.006 rad in the 2 ms period.
                const float step = arm.vmax[i] * 0.002f;
                const float moved = truth[i] + std::uniform_real_distribution<float>(-step, step)(rng);
                // The true configuration keeps 0.01 rad from the limits, so clamping matters only
                // for joints faster than 5 rad/s; it keeps the reference legal for them.
                c.ref[i] = std::clamp(moved, arm.lo[i], arm.hi[i]);
            }
        // The target is computed from a configuration inside the limits, so at least one valid
        // answer exists.
        fk.JntToCart(to_kdl(arm, truth), c.target);
        c.target_mat = to_mat(c.target);
        cases.push_back(c);
    }
    return cases;
}

// Expects modelling angles, hence the shifted limits. The slack of 1e-6 absorbs rounding between
// float and double, and the negated form of the test also turns away NaN.
bool lands(const Arm& arm, const KDL::JntArray& q, const KDL::Frame& target) {
    for (int i = 0; i < 7; ++i)
        if (!(q(i) >= arm.lo[i] + arm.dh.offset[i] - 1e-6 && q(i) <= arm.hi[i] + arm.dh.offset[i] + 1e-6)) return false;
    KDL::ChainFkSolverPos_recursive fk(arm.chain);
    KDL::Frame F;
    fk.JntToCart(q, F);
    // The summed squares are close to twice the squared angle between the rotations. For 1 mrad
    // the sum is about 2e-6, half of it 1e-6, and the root 0.001, so the result reads as radians.
    double dr = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dr += std::pow(F.M(i, j) - target.M(i, j), 2);
    return (F.p - target.p).Norm() < kPosTol && std::sqrt(dr / 2) < kRotTol;
}

// success: the answer lies inside the limits and KDL's forward kinematics puts it
// within 0.1 mm (Euclidean) and 1 mrad of the target; answered: status 0.
void report(benchmark::State& state, std::vector<double>& us, int solved, int answered, int calls) {
    // Needs at least one sample, which the fixed iteration counts guarantee. For 5000 calls the
    // 99th percentile is index 4950.
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["success_%"] = 100.0 * solved / calls;
    state.counters["answered_%"] = 100.0 * answered / calls;
}

void BM_Nq(benchmark::State& state, int type, bool local) {
    const Arm arm = make_arm(type);
    // Set on every run, since the mode stays in the library from one benchmark to the next: false
    // for local, true for search.
    Algo_Set_Redundant_Parameter_Traversal_Mode(!local);
    // The number of cases equals the registered iterations, so each case is solved once; the
    // modulo matters only if those counts drift apart.
    const std::vector<Case> cases = make_cases(arm, local, local ? 20000 : 5000);
    std::vector<double> us;
    us.reserve(cases.size());
    int solved = 0, answered = 0, calls = 0;
    for (auto _ : state) {
        const Case& c = cases[calls % cases.size()];
        // A copy, since c is const and the solver is handed a writable pointer.
        Joints ref = c.ref, out{};
        const auto t0 = std::chrono::steady_clock::now();
        const int st = type == kNq51 ? inverse_kinematics_nq_51(ref.data(), out.data(), c.target_mat)
                                     : inverse_kinematics_mor5(ref.data(), out.data(), c.target_mat);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out);
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        answered += st == 0;
        // answered counts what the solver claims, solved what the independent check confirms; a
        // gap between them means zero statuses with wrong or out-of-limit answers.
        if (st == 0 && lands(arm, to_kdl(arm, out), c.target)) ++solved;
        ++calls;
    }
    report(state, us, solved, answered, calls);
}

void BM_Kdl(benchmark::State& state, int type, bool local) {
    const Arm arm = make_arm(type);
    const std::vector<Case> cases = make_cases(arm, local, local ? 20000 : 5000);
    KDL::JntArray lo(7), hi(7);
    for (int i = 0; i < 7; ++i) {
        // The solver clamps in modelling angles, so the limits get the same offset as the joints.
        lo(i) = arm.lo[i] + arm.dh.offset[i];
        hi(i) = arm.hi[i] + arm.dh.offset[i];
    }
    KDL::ChainFkSolverPos_recursive fk(arm.chain);
    KDL::ChainIkSolverVel_pinv vel(arm.chain);
    // At most 100 iterations from the one reference, with no restarts, so a start that leads
    // nowhere counts as a failure.
    KDL::ChainIkSolverPos_NR_JL ik(arm.chain, lo, hi, fk, vel, 100, 1e-6);
    std::vector<double> us;
    us.reserve(cases.size());
    int solved = 0, answered = 0, calls = 0;
    KDL::JntArray out(7);
    for (auto _ : state) {
        const Case& c = cases[calls % cases.size()];
        const KDL::JntArray init = to_kdl(arm, c.ref);
        const auto t0 = std::chrono::steady_clock::now();
        const int st = ik.CartToJnt(init, c.target, out);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        // KDL reports errors as negative values, so zero and positive codes count as answers.
        answered += st >= 0;
        if (st >= 0 && lands(arm, out, c.target)) ++solved;
        ++calls;
    }
    report(state, us, solved, answered, calls);
}

// Each pair shares arm, mode and count, so its two rows compare directly. The counts must stay in
// step with the 20000 and 5000 cases made above.
BENCHMARK_CAPTURE(BM_Nq, NQ51_local, kNq51, true)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kdl, NQ51_local, kNq51, true)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Nq, NQ51_search, kNq51, false)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kdl, NQ51_search, kNq51, false)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Nq, Model57_local, kMor5, true)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kdl, Model57_local, kMor5, true)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Nq, Model57_search, kMor5, false)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kdl, Model57_search, kMor5, false)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
