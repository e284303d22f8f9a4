// Solving while another thread changes the install angles: every answer is
// the answer of one whole model, never of a mix (run under ThreadSanitizer
// as well).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kinematics/tests/ik6_test_util.h"

namespace {

using namespace nq::test;

// The tool pose in base coordinates of joints q (radians) under install
// angles (radians): I * F(q); F itself does not read the install angles.
Matrix tool_in_base(const float install[3], const float q[8]) {
    const Matrix i = euler_to_matrix(Euler{install[0], install[1], install[2]});
    Matrix rot = unit_matrix(4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rot.data[r][c] = i.data[r][c];
    return matrix_m(rot, forward_kinematics_e(q));
}

bool near(const Matrix& a, const Pose& target) {
    const Matrix t = pose_quat_to_transformation_matrix(target);
    for (int r = 0; r < 3; ++r) {
        if (std::fabs(a.data[r][3] - t.data[r][3]) > 1e-4f) return false;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a.data[r][c] - t.data[r][c]) > 5e-4f) return false;
    }
    return true;
}

TEST(Ik6Concurrency, AnswersBelongToOneModel) {
    load_model(0);
    const float a[3] = {0, 0, 0}, b[3] = {0.2f, -0.1f, 0.3f};
    const float q[6] = {10, -20, 30, 40, 50, 60};
    const Pose target = fk_deg(q);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int n = 0; !stop.load(); ++n) libalgo_set_robot_install_angle(n % 2 ? b : a);
    });
    std::atomic<int> bad{0}, solved{0};
    std::vector<std::thread> solvers;
    for (int t = 0; t < 2; ++t)
        solvers.emplace_back([&] {
            for (int n = 0; n < 2000; ++n) {
                float out[6];
                if (Algo_Inverse_Kinematics(q, &target, out, 0) != 0) continue;
                ++solved;
                float rad[8] = {};
                for (int i = 0; i < 6; ++i) rad[i] = static_cast<float>(out[i] * kRadPerDeg);
                if (!near(tool_in_base(a, rad), target) && !near(tool_in_base(b, rad), target)) ++bad;
            }
        });
    for (auto& s : solvers) s.join();
    stop = true;
    writer.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(solved.load(), 0);
}

}  // namespace
