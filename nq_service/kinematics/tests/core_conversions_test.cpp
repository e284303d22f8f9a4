// Orientation and pose conversions: round trips, gimbal lock, branch cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "float_pi.h"
#include "nq_kinematics.h"

namespace {

void expect_same_rotation(const Matrix& a, const Matrix& b, float tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.data[i][j], b.data[i][j], tol) << i << "," << j;
}

// q and -q are the same orientation.
void expect_same_quat(Quat a, Quat b, float tol) {
    const float sign = (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.w, sign * b.w, tol);
    EXPECT_NEAR(a.x, sign * b.x, tol);
    EXPECT_NEAR(a.y, sign * b.y, tol);
    EXPECT_NEAR(a.z, sign * b.z, tol);
}

// The Euler convention written out independently: Rz * Ry * Rx.
TEST(CoreConversions, EulerMatrixIsRzRyRx) {
    Euler e{0.4f, -0.7f, 2.1f};
    Matrix expected = matrix_m(rotz(e.rz), matrix_m(roty(e.ry), rotx(e.rx)));
    Matrix m = Algo_Euler2Matrix(e);
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.cols, 3);
    expect_same_rotation(m, expected, 1e-6f);
    EXPECT_EQ(m.data[3][3], 0.0f);
    expect_same_rotation(quat_to_matrix(euler_to_quat(e)), m, 1e-6f);
}

TEST(CoreConversions, EulerRoundTripsAwayFromTheGimbal) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> ang(-3.1f, 3.1f), pitch(-1.5f, 1.5f);
    for (int i = 0; i < 500; ++i) {
        Euler e{ang(rng), pitch(rng), ang(rng)};
        Euler back = matrix_to_euler(euler_to_matrix(e));
        EXPECT_NEAR(back.rx, e.rx, 2e-4f);
        EXPECT_NEAR(back.ry, e.ry, 2e-4f);
        EXPECT_NEAR(back.rz, e.rz, 2e-4f);
        Quat q = euler_to_quat(e);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);
        expect_same_quat(matrix_to_quat(euler_to_matrix(e)), q, 1e-5f);
        Euler via_quat = Algo_Quaternion2Euler(Algo_Euler2Quaternion(e));
        expect_same_rotation(euler_to_matrix(via_quat), euler_to_matrix(e), 1e-5f);
    }
}

// Near ry = +-pi/2 the x and z turns merge into rx; the orientation survives.
TEST(CoreConversions, GimbalLockAndWrapCases) {
    struct Case {
        Euler in;
        Euler expected;
        float tol;
    } cases[] = {
        {{0.3f, kPi / 2, 0.2f}, {0.1f, kPi / 2, 0.0f}, 2e-3f},
        {{0.3f, -kPi / 2, 0.2f}, {0.5f, -kPi / 2, 0.0f}, 2e-3f},
        {{0.0f, 0.0f, -3.135f}, {0.0f, 0.0f, 3.1481855f}, 1e-5f},
        {{0.0f, 0.0f, -3.12f}, {0.0f, 0.0f, -3.12f}, 1e-5f},
        {{-3.135f, 0.0f, 0.0f}, {3.1481855f, 0.0f, 0.0f}, 1e-5f},
    };
    for (const auto& c : cases) {
        Euler out = matrix_to_euler(euler_to_matrix(c.in));
        EXPECT_NEAR(out.rx, c.expected.rx, c.tol);
        EXPECT_NEAR(out.ry, c.expected.ry, c.tol);
        EXPECT_NEAR(out.rz, c.expected.rz, c.tol);
        expect_same_rotation(euler_to_matrix(out), euler_to_matrix(c.in), 2e-3f);
    }
}

TEST(CoreConversions, QuaternionToEulerTable) {
    struct Case {
        Quat q;
        Euler expected;
    } cases[] = {
        {{1, 0, 0, 0}, {0, 0, 0}},       {{2, 0, 0, 0}, {0, 0, 0}},  // normalised on the way
        {{0.0005f, 0, 0, 0}, {0, 0, 0}},                             // squared length below 1e-6: no rotation
        {{0, 0, 0, 0}, {0, 0, 0}},       {{0, 0, 0, 1}, {0, 0, kPi}},
        {{0, 0, 0, -1}, {0, 0, kPi}},    {{std::cos(0.25f), std::sin(0.25f), 0, 0}, {0.5f, 0, 0}},
    };
    for (const auto& c : cases) {
        Euler e = Algo_Quaternion2Euler(c.q);
        EXPECT_NEAR(e.rx, c.expected.rx, 1e-6f);
        EXPECT_NEAR(e.ry, c.expected.ry, 1e-6f);
        EXPECT_NEAR(e.rz, c.expected.rz, 1e-6f);
    }
}

TEST(CoreConversions, EulerToQuaternionAndMatrixBranches) {
    Quat id = Algo_Euler2Quaternion({0, 0, 0});
    EXPECT_FLOAT_EQ(id.w, 1.0f);
    Quat z90 = Algo_Euler2Quaternion({0, 0, kPi / 2});
    EXPECT_NEAR(z90.w, std::cos(kPi / 4), 1e-7f);
    EXPECT_NEAR(z90.z, std::sin(kPi / 4), 1e-7f);

    struct Case {
        float d0, d1, d2;
        Quat expected;
    } cases[] = {
        {1, 1, 1, {1, 0, 0, 0}},
        {1, -1, -1, {0, 1, 0, 0}},
        {-1, 1, -1, {0, 0, 1, 0}},
        {-1, -1, 1, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        Matrix m = zero_matrix(3, 3);
        m.data[0][0] = c.d0;
        m.data[1][1] = c.d1;
        m.data[2][2] = c.d2;
        Quat q = matrix_to_quat(m);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
    }
}

// Rotations close to a half turn, where the quaternion branches switch.
TEST(CoreConversions, NearHalfTurnsRoundTrip) {
    const float axes[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}, {0.48f, 0.6f, 0.64f}};
    const float angles[] = {kPi - 1e-3f, kPi, -kPi + 1e-4f, 1e-4f, 2.0f};
    for (const auto& ax : axes)
        for (float a : angles) {
            const float s = std::sin(a / 2);
            Quat q{std::cos(a / 2), ax[0] * s, ax[1] * s, ax[2] * s};
            Matrix m = quat_to_matrix(q);
            expect_same_quat(matrix_to_quat(m), q, 2e-4f);
            expect_same_rotation(euler_to_matrix(quat_to_euler(q)), m, 2e-4f);
        }
}

TEST(CoreConversions, PosesAndTransforms) {
    Pose p{{0.1f, -0.2f, 0.3f}, {1, 0, 0, 0}, {0.2f, 0.3f, -0.4f}};
    Matrix t = Algo_Pos2Matrix(p);  // follows the Euler angles, not the quaternion
    EXPECT_EQ(t.rows, 4);
    expect_same_rotation(t, euler_to_matrix(p.euler), 0.0f);
    EXPECT_FLOAT_EQ(t.data[1][3], -0.2f);
    EXPECT_FLOAT_EQ(t.data[3][3], 1.0f);
    EXPECT_FLOAT_EQ(t.data[3][0], 0.0f);
    Matrix tq = pose_quat_to_transformation_matrix(p);  // follows the quaternion
    expect_same_rotation(tq, unit_matrix(3), 0.0f);
    EXPECT_FLOAT_EQ(tq.data[2][3], 0.3f);

    Pose back = Algo_Matrix2Pos(t);
    EXPECT_FLOAT_EQ(back.position[0], 0.1f);
    EXPECT_NEAR(back.euler.rx, 0.2f, 1e-6f);
    EXPECT_NEAR(back.euler.rz, -0.4f, 1e-6f);
    expect_same_quat(back.quaternion, euler_to_quat(p.euler), 1e-6f);
    Matrix three = t;
    three.rows = three.cols = 3;  // header not read: column 3 still the position
    EXPECT_FLOAT_EQ(transformation_matrix_to_pose(three).position[2], 0.3f);
}

TEST(CoreConversions, QuaternionInterpolationEnds) {
    Quat q1 = euler_to_quat({0, 0, 0.2f}), q2 = euler_to_quat({0, 0, 1.4f});
    const float theta = 0.6f;  // half of the 1.2 rad turn between them
    expect_same_quat(quaternion_interpolation(theta, 0.0f, q1, q2), q1, 1e-6f);
    expect_same_quat(quaternion_interpolation(theta, theta, q1, q2), q2, 1e-6f);
    expect_same_quat(quaternion_interpolation(theta, theta / 2, q1, q2), euler_to_quat({0, 0, 0.8f}), 1e-6f);
}

}  // namespace
