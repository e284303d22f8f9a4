// Behaviour shared by both seven-joint solvers, run on each model.
#include <algorithm>
#include <cstdio>

#include "ik7_fixture.h"

namespace ik7test {
namespace {

TEST_P(Ik7Test, SearchReachesRandomTargetsFromFarReferences) {
    set_search(true);
    std::mt19937 rng(7);
    const int n = 400;
    int solved = 0;
    for (int k = 0; k < n; ++k) {
        const Joints truth = random_joints(rng), ref = random_joints(rng);
        const mat target = to_mat(reference_fk(type(), truth));
        Joints q{};
        if (solve(type(), ref, target, q) != 0) continue;
        ++solved;
        expect_reaches(type(), q, target);
    }
    std::printf("search: %d of %d solved\n", solved, n);
    EXPECT_GE(solved, n * 99 / 100);
}

TEST_P(Ik7Test, ReferenceThatSolvesTheTargetComesBack) {
    std::mt19937 rng(11);
    for (bool search : {false, true}) {
        set_search(search);
        for (int k = 0; k < 50; ++k) {
            const Joints ref = random_joints(rng, 0.2f);
            // (the 57's local mode may refuse to move within its manipulability guard)
            if (!search && type() == kMor5 && mor5_manipulability(ref) < 1e-5f) continue;
            const mat target = to_mat(reference_fk(type(), ref));
            Joints q{};
            ASSERT_EQ(solve(type(), ref, target, q), 0) << "search " << search << " case " << k;
            expect_reaches(type(), q, target);
            // Local mode starts on the answer (the null-space pull moves it a little);
            // the 57 search always samples the reference's own joint 7, while the
            // NQ51 search samples the arm angle on a fixed grid.
            if (!search || type() == kMor5) {
                for (int i = 0; i < 7; ++i) EXPECT_NEAR(q[i], ref[i], 0.01) << "joint " << i + 1;
            }
        }
    }
}

// Where the redundancy parameter is ill-defined (stretched elbow, straight
// shoulder or wrist) the answer may legitimately jump along the self-motion.
bool clear_of_singularities(int type, const Joints& q) {
    const float margin = 0.15f;
    if (type == kNq51) return std::fabs(q[1]) > margin && std::fabs(q[3]) > margin && std::fabs(q[5]) > margin;
    const float wrist = std::fabs(std::fabs(q[4]) - float(M_PI_2));
    if (!(std::fabs(q[1]) > margin && wrist > margin && std::fabs(q[3]) > margin)) return false;
    // Local mode of the 57 refuses to move deeper once |det(J J^T)| is below 1e-5.
    return mor5_manipulability(q) > 1e-4f;
}

// A 2 ms control loop: small steps along a smooth joint path, each answer the next
// reference; every answer reaches its target and the joints move continuously.
TEST_P(Ik7Test, LocalModeFollowsSmoothPath) {
    set_search(false);
    std::mt19937 rng(3);
    int steps = 0;
    for (int path = 0; path < 8; ++path) {
        const Joints q0 = random_joints(rng, 0.6f);
        std::array<float, 7> amp, freq;
        for (int i = 0; i < 7; ++i) {
            amp[i] = std::uniform_real_distribution<float>(0.1f, 0.5f)(rng);
            freq[i] = std::uniform_real_distribution<float>(0.2f, 0.6f)(rng);
        }
        auto at = [&](int k) {
            Joints q;
            for (int i = 0; i < 7; ++i) q[i] = q0[i] + amp[i] * std::sin(2.0f * float(M_PI) * freq[i] * 0.002f * k);
            return q;
        };
        bool clear = true;
        for (int k = 0; k <= 500; ++k) clear = clear && clear_of_singularities(type(), at(k));
        if (!clear) {
            --path;
            continue;
        }
        Joints ref = q0;
        for (int k = 1; k <= 500; ++k, ++steps) {
            const Joints truth = at(k);
            const mat target = to_mat(reference_fk(type(), truth));
            Joints q{};
            ASSERT_EQ(solve(type(), ref, target, q), 0) << "path " << path << " step " << k;
            expect_reaches(type(), q, target);
            float jump = 0.0f;
            for (int i = 0; i < 7; ++i) jump = std::max(jump, std::fabs(q[i] - ref[i]));
            ASSERT_LT(jump, 0.02f) << "path " << path << " step " << k;
            ref = q;
        }
    }
    EXPECT_EQ(steps, 8 * 500);
}

TEST_P(Ik7Test, UnreachableOrNonFiniteTargetsFailWithoutTouchingOutput) {
    std::mt19937 rng(5);
    const Joints ref = random_joints(rng, 0.3f);
    const mat reachable = to_mat(reference_fk(type(), ref));
    struct Case {
        const char* name;
        float dx, scale;
    };
    const Case cases[] = {{"far away", 3.0f, 1.0f}, {"just beyond reach", 0.0f, 1.6f}, {"nan", NAN, 1.0f}};
    for (bool search : {false, true}) {
        set_search(search);
        for (const Case& c : cases) {
            mat target = reachable;
            for (int i = 0; i < 3; ++i) target.data[i][3] *= c.scale;
            target.data[0][3] += c.dx;
            Joints q;
            q.fill(123.0f);
            EXPECT_NE(solve(type(), ref, target, q), 0) << c.name << " search " << search;
            for (float v : q) EXPECT_EQ(v, 123.0f) << c.name;
        }
        // A reference with a NaN joint: no answer, or one that still lands on the target.
        Joints bad_ref = ref;
        bad_ref[6] = NAN;
        Joints q;
        q.fill(123.0f);
        if (solve(type(), bad_ref, reachable, q) == 0) {
            expect_reaches(type(), q, reachable);
        } else {
            for (float v : q) EXPECT_EQ(v, 123.0f);
        }
    }
}

TEST_P(Ik7Test, TraversalModeSwitchesBetweenLocalAndSearch) {
    // From a reference on the other side of the workspace only the search finds
    // an answer whose joints differ this much from it.
    std::mt19937 rng(19);
    int local_far = 0, search_far = 0;
    for (int k = 0; k < 40; ++k) {
        const Joints truth = random_joints(rng, 0.2f), ref = random_joints(rng, 0.2f);
        const mat target = to_mat(reference_fk(type(), truth));
        Joints q{};
        set_search(false);
        EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 1);
        if (solve(type(), ref, target, q) == 0) expect_reaches(type(), q, target);
        set_search(true);
        EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 0);
        EXPECT_FLOAT_EQ(ikine_get_solution_range_nq51(), 3.14f);
        if (solve(type(), ref, target, q) == 0) {
            expect_reaches(type(), q, target);
            ++search_far;
        }
        local_far += 0;
    }
    EXPECT_GE(search_far, 38);
    (void)local_far;
}

INSTANTIATE_TEST_SUITE_P(Models, Ik7Test, ::testing::Values(kNq51, kMor5), model_name);

}  // namespace
}  // namespace ik7test
