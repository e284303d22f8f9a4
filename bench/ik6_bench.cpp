// Inverse kinematics of every six-joint model on random reachable targets
// near the reference, against orocos-kdl's numeric ChainIkSolverPos_LMA on
// the same targets. Reports the median and 99th percentile per call and the
// share of targets solved (forward kinematics within 0.1 mm and 5e-4).
#include <benchmark/benchmark.h>

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "nq_ikine.h"
#include "nq_kinematics.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr int kTargets = 2000;

// The twists are modified DH angles in degrees, one per joint; lengths and offsets are read from
// the library once the type is set.
struct Model {
    int type;
    double twist_deg[6];
};

// Benchmarks pick an entry by its position, not by robot type: argument 2 runs type 4. The
// DenseRange(0, 5) registrations must follow the number of entries.
const Model kModels[] = {
    {0, {0, 90, 0, 90, -90, 90}}, {3, {0, -90, 0, 90, -90, -90}}, {4, {0, -90, 0, 90, -90, 90}},
    {5, {0, -90, 0, 0, 90, -90}}, {6, {0, -90, 0, 0, 90, -90}},   {8, {0, -90, 0, 0, 90, -90}},
};

// One target in two forms: target is what the library solver gets, flange is what KDL gets and
// what both answers are judged against.
struct Case {
    float q[6];    // the configuration, degrees
    float ref[6];  // reference near it, degrees
    Pose target;   // tool pose (no frames: the flange in base coordinates)
    Matrix flange;
};

// Also selects the robot type in the library, so kdl_chain and dh_offsets must be called after it
// to read the parameters of the same arm.
std::vector<Case> make_cases(int type) {
    libalgo_set_robot_and_sensor_type(type, 0);
    float lo[8], hi[8];
    libalgo_get_jointlim_min(lo);
    libalgo_get_jointlim_max(hi);
    // A seed fixed by the type gives the library and KDL benchmarks the same cases in the same
    // order.
    std::mt19937 rng(1000 + type);
    std::uniform_real_distribution<float> nudge(-5.0f, 5.0f);
    std::vector<Case> cases(kTargets);
    for (Case& c : cases) {
        float rad[8] = {};
        for (int i = 0; i < 6; ++i) {
            // The limits come in radians and are narrowed by 5 degrees at each end, as much as the
            // nudge can add. With limits of -170 and 170, q stays within 165 and the reference
            // within 170, so both are legal joint values.
            const float l = static_cast<float>(lo[i] / kDeg) + 5.0f, h = static_cast<float>(hi[i] / kDeg) - 5.0f;
            c.q[i] = std::uniform_real_distribution<float>(l, h)(rng);
            c.ref[i] = c.q[i] + nudge(rng);
            rad[i] = static_cast<float>(c.q[i] * kDeg);
        }
        c.target = forward_kinematics(rad);
        c.flange = forward_kinematics_e(rad);
    }
    return cases;
}

// Compares element by element, in metres for the last column: each axis may be off by 0.1 mm, so
// the straight-line distance can be slightly more.
bool reaches(const Matrix& f, const Matrix& target) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(f.data[i][3] - target.data[i][3]) > 1e-4) return false;
        for (int j = 0; j < 3; ++j)
            if (std::fabs(f.data[i][j] - target.data[i][j]) > 5e-4) return false;
    }
    return true;
}

// Modified DH chain Rx(alpha) Tx(a) Rz(theta) Tz(d) per joint; its joint
// values are DH angles (joint + offset, see dh_offsets).
KDL::Chain kdl_chain(const Model& m) {
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    KDL::Chain chain;
    // link(i) is the constant part Rx Tx in front of joint i. The index 6 stands for "after the
    // last joint" and gives the identity, so the final tip ends at Tz(d).
    auto link = [&](int i) {
        return i < 6 ? KDL::Frame(KDL::Rotation::RotX(m.twist_deg[i] * kDeg), KDL::Vector(dh.a[i], 0, 0))
                     : KDL::Frame::Identity();
    };
    // The part before the first joint does not move, so it gets a fixed segment; each later one is
    // folded into the tip of the joint before it. That makes seven segments with six joints.
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::Fixed), link(0)));
    for (int i = 0; i < 6; ++i)
        chain.addSegment(
            KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame(KDL::Vector(0, 0, dh.d[i])) * link(i + 1)));
    return chain;
}

// Radians, to be added to a library joint value to get the angle the KDL chain expects. They
// belong to the robot type selected last.
std::vector<double> dh_offsets() {
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    return std::vector<double>(dh.offset, dh.offset + 6);
}

// KDL's Rotation constructor takes its nine numbers row by row, matching data[row][column]; column
// 3 holds the position.
KDL::Frame kdl_frame(const Matrix& m) {
    return KDL::Frame(KDL::Rotation(m.data[0][0], m.data[0][1], m.data[0][2], m.data[1][0], m.data[1][1], m.data[1][2],
                                    m.data[2][0], m.data[2][1], m.data[2][2]),
                      KDL::Vector(m.data[0][3], m.data[1][3], m.data[2][3]));
}

// Sorts the caller's samples in place.
void report(benchmark::State& state, std::vector<double>& us, long solved, long tried) {
    std::sort(us.begin(), us.end());
    // Guards the indexing below, and the division too, since every sample comes with one count in
    // tried.
    if (us.empty()) return;
    state.counters["median_us"] = us[us.size() / 2];
    // With 20000 samples this is index 19800; with 2000 it is 1980. The min keeps the index on the
    // last element at most.
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["success_%"] = 100.0 * static_cast<double>(solved) / static_cast<double>(tried);
}

void BM_ClosedForm(benchmark::State& state) {
    const Model& model = kModels[state.range(0)];
    const std::vector<Case> cases = make_cases(model.type);
    std::vector<double> us;
    long solved = 0, tried = 0;
    size_t i = 0;
    for (auto _ : state) {
        // The 20000 iterations registered below pass over the 2000 cases ten times.
        const Case& c = cases[i++ % cases.size()];
        float out[6];
        // The clock is read around the solver call alone, so the forward kinematics check does not
        // enter the reported median and percentile. The framework's own time column does include
        // it.
        const auto t0 = std::chrono::steady_clock::now();
        const int status = Algo_Inverse_Kinematics(c.ref, &c.target, out, 0);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out);
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        float rad[8] = {};
        // The solver answers in degrees, while forward_kinematics_e takes radians.
        for (int k = 0; k < 6; ++k) rad[k] = static_cast<float>(out[k] * kDeg);
        ++tried;
        // A zero status is not enough: the answer must also bring the flange back to the target.
        if (status == 0 && reaches(forward_kinematics_e(rad), c.flange)) ++solved;
    }
    state.SetLabel("robot type " + std::to_string(model.type));
    report(state, us, solved, tried);
}

void BM_KdlLma(benchmark::State& state) {
    const Model& model = kModels[state.range(0)];
    const std::vector<Case> cases = make_cases(model.type);
    const KDL::Chain chain = kdl_chain(model);
    // Position and rotation weighed alike (the default weighs rotation 0.01).
    Eigen::Matrix<double, 6, 1> weights = Eigen::Matrix<double, 6, 1>::Ones();
    // The solver's own goal of 1e-5 is tighter than the tolerances in reaches, so a converged
    // answer has room to pass. At most 500 iterations are spent per target.
    KDL::ChainIkSolverPos_LMA solver(chain, weights, 1e-5, 500, 1e-15);
    KDL::ChainFkSolverPos_recursive fk(chain);
    const std::vector<double> offset = dh_offsets();
    KDL::JntArray init(6), result(6);
    std::vector<double> us;
    long solved = 0, tried = 0, iterations = 0;
    size_t i = 0;
    for (auto _ : state) {
        const Case& c = cases[i++ % cases.size()];
        // Degrees to radians, then the DH offset, since the chain's zero differs from the
        // library's joint zero.
        for (int k = 0; k < 6; ++k) init(k) = c.ref[k] * kDeg + offset[k];
        const KDL::Frame goal = kdl_frame(c.flange);
        const auto t0 = std::chrono::steady_clock::now();
        // The status is not used: a float target's rotation is orthonormal
        // only to rounding, so the solver may stop short of its own eps while
        // the answer is within the tolerance applied to both solvers.
        benchmark::DoNotOptimize(solver.CartToJnt(init, goal, result));
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        KDL::Frame reached;
        fk.JntToCart(result, reached);
        // Copied into the library's matrix type so that reaches applies one test to both solvers.
        Matrix m{};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) m.data[r][k] = static_cast<float>(reached.M(r, k));
            m.data[r][3] = static_cast<float>(reached.p(r));
        }
        ++tried;
        // Counted for failed targets as well, so the average below covers every call.
        iterations += solver.lastNrOfIter;
        if (reaches(m, c.flange)) ++solved;
    }
    state.SetLabel("robot type " + std::to_string(model.type));
    report(state, us, solved, tried);
    state.counters["iterations"] = static_cast<double>(iterations) / static_cast<double>(tried);
}

// Sanity check of the KDL chain against the library's forward kinematics.
void BM_KdlChainMatchesLibrary(benchmark::State& state) {
    const Model& model = kModels[state.range(0)];
    const std::vector<Case> cases = make_cases(model.type);
    const KDL::Chain chain = kdl_chain(model);
    KDL::ChainFkSolverPos_recursive fk(chain);
    const std::vector<double> offset = dh_offsets();
    long matched = 0, tried = 0;
    for (auto _ : state) {
        for (const Case& c : cases) {
            KDL::JntArray q(6);
            // Uses the true configuration q rather than the reference, so the result should be the
            // stored flange itself. A share below 100 % means twists, lengths or offsets differ,
            // and the KDL figures would then be for another arm.
            for (int k = 0; k < 6; ++k) q(k) = c.q[k] * kDeg + offset[k];
            KDL::Frame f;
            fk.JntToCart(q, f);
            ++tried;
            if (KDL::Equal(f, kdl_frame(c.flange), 1e-5)) ++matched;
        }
    }
    state.SetLabel("robot type " + std::to_string(model.type));
    state.counters["match_%"] = 100.0 * static_cast<double>(matched) / static_cast<double>(tried);
}

}  // namespace

// The counts are fixed so that the shares are over whole passes: ten for the closed form, one for
// KDL. The chain check needs one iteration, since it walks all cases inside it.
BENCHMARK(BM_ClosedForm)->DenseRange(0, 5)->Iterations(20000);
BENCHMARK(BM_KdlLma)->DenseRange(0, 5)->Iterations(2000);
BENCHMARK(BM_KdlChainMatchesLibrary)->DenseRange(0, 5)->Iterations(1);

BENCHMARK_MAIN();
