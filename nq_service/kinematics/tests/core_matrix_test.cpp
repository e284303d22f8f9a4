// 4x4 and 7x7 matrix operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "nq_kinematics.h"

namespace {

Matrix make(int rows, int cols, std::initializer_list<float> values) {
    Matrix m = zero_matrix(static_cast<int16_t>(rows), static_cast<int16_t>(cols));
    int i = 0;
    for (float v : values) {
        m.data[i / cols][i % cols] = v;
        ++i;
    }
    return m;
}

Matrix random_rigid(std::mt19937& rng) {
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f), len(-1.0f, 1.0f);
    Pose p{{len(rng), len(rng), len(rng)}, {1, 0, 0, 0}, {angle(rng), angle(rng), angle(rng)}};
    return pose_euler_to_transformation_matrix(p);
}

Matrix random_general(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> v(-2.0f, 2.0f);
    Matrix m = zero_matrix(static_cast<int16_t>(n), static_cast<int16_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m.data[i][j] = v(rng) + (i == j ? 3.0f : 0.0f);
    return m;
}

template <class M>
void expect_identity_block(const M& m, int n, float tol) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) EXPECT_NEAR(m.data[i][j], i == j ? 1.0f : 0.0f, tol) << i << "," << j;
}

TEST(CoreMatrix, ProductTransformsAColumnOverTheInnerCountOfA) {
    Matrix t = make(4, 4, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    Matrix col = make(4, 1, {1, 0, 0, 1});
    Matrix r = matrix_m(t, col);
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.cols, 1);
    EXPECT_FLOAT_EQ(r.data[0][0], 1.0f);
    EXPECT_FLOAT_EQ(r.data[1][0], 3.0f);
    EXPECT_FLOAT_EQ(r.data[2][0], 3.0f);
    EXPECT_FLOAT_EQ(r.data[3][0], 1.0f);
    col.rows = 2;  // b's row count is not read
    EXPECT_FLOAT_EQ(matrix_m(t, col).data[1][0], 3.0f);
}

TEST(CoreMatrix, TransposeSumScaleAndHeaders) {
    Matrix col = make(3, 1, {1, 2, 3});
    Matrix row = matrix_t(col);
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(row.cols, 3);
    EXPECT_FLOAT_EQ(row.data[0][2], 3.0f);
    Matrix empty = matrix_t(zero_matrix(0, 4));
    EXPECT_EQ(empty.rows, 4);
    EXPECT_EQ(empty.cols, 0);

    Matrix a = make(2, 2, {1, 2, 3, 4}), b = make(2, 2, {10, 20, 30, 40});
    EXPECT_FLOAT_EQ(matrix_a(a, b, 1).data[1][1], 44.0f);
    EXPECT_FLOAT_EQ(matrix_a(a, b, 0).data[1][1], -36.0f);
    EXPECT_FLOAT_EQ(matrix_a(a, b, -1).data[0][1], -18.0f);
    EXPECT_FLOAT_EQ(matrix_m_num(a, 0.5f).data[1][0], 1.5f);

    Matrix u3 = unit_matrix(3);
    EXPECT_EQ(u3.rows, 3);
    expect_identity_block(u3, 3, 0.0f);
    EXPECT_EQ(u3.data[3][3], 0.0f);
    EXPECT_EQ(unit_matrix(0).rows, 0);
}

// Counts past the storage never index past it: they are clamped.
TEST(CoreMatrix, CountsAboveTheStorageAreClamped) {
    Matrix big = unit_matrix(9);
    EXPECT_EQ(big.rows, 4);
    Matrix claims6 = unit_matrix(4);
    claims6.rows = claims6.cols = 6;
    Matrix p = matrix_m(claims6, claims6);
    EXPECT_EQ(p.rows, 4);
    expect_identity_block(p, 4, 0.0f);
    EXPECT_EQ(matrix_t(claims6).rows, 4);
    expect_identity_block(matrix_inv(claims6), 4, 0.0f);

    Matrix_dim7 u = unit_matrix_dim7(12);
    EXPECT_EQ(u.rows, 7);
    expect_identity_block(u, 7, 0.0f);
    Matrix_dim7 claims9 = u;
    claims9.rows = claims9.cols = 9;
    EXPECT_EQ(matrix_m_dim7(claims9, claims9).rows, 7);
}

TEST(CoreMatrix, InversesOfRigidAndGeneralMatrices) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 50; ++trial) {
        Matrix t = random_rigid(rng);
        expect_identity_block(matrix_m(matrix_inv(t), t), 4, 1e-5f);
        expect_identity_block(matrix_m(matrix_inv_full_rank(t), t), 4, 1e-5f);
        expect_identity_block(matrix_m(matrix_inv_coordinate_system(t), t), 4, 1e-5f);
        Matrix g = random_general(rng, 4);
        expect_identity_block(matrix_m(matrix_inv(g), g), 4, 1e-4f);
        expect_identity_block(matrix_m(g, matrix_inv_full_rank(g)), 4, 1e-4f);
        Matrix g3 = random_general(rng, 3);
        expect_identity_block(matrix_m(g3, matrix_inv(g3)), 3, 1e-4f);
    }
}

TEST(CoreMatrix, InverseEdgeCases) {
    // A zero at (0, 0) is handled by pivoting.
    Matrix swap = make(2, 2, {0, 1, 1, 0});
    Matrix inv = matrix_inv(swap);
    EXPECT_FLOAT_EQ(inv.data[0][1], 1.0f);
    EXPECT_FLOAT_EQ(inv.data[1][0], 1.0f);
    EXPECT_FLOAT_EQ(inv.data[0][0], 0.0f);
    // Entries outside the block pass through; rows 0 returns the argument.
    Matrix with_extra = swap;
    with_extra.data[3][3] = 42.0f;
    EXPECT_FLOAT_EQ(matrix_inv(with_extra).data[3][3], 42.0f);
    Matrix none = with_extra;
    none.rows = 0;
    EXPECT_FLOAT_EQ(matrix_inv(none).data[0][1], 1.0f);
    // Singular: non-finite entries, no crash.
    Matrix zero = zero_matrix(2, 2);
    EXPECT_FALSE(std::isfinite(matrix_inv(zero).data[0][0]));
    // The coordinate-system inverse ignores row 3 of its argument.
    std::mt19937 rng(3);
    Matrix t = random_rigid(rng);
    Matrix junk = t;
    junk.data[3][0] = 5.0f;
    junk.data[3][3] = -2.0f;
    Matrix a = matrix_inv_coordinate_system(t), b = matrix_inv_coordinate_system(junk);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(a.data[i][j], b.data[i][j]);
}

// Full pivoting swaps rows and columns; the swaps must be undone in reverse.
TEST(CoreMatrix, PivotSwapsAreUndone) {
    Matrix m = make(3, 3, {0, 0, 1, 0, 2, 0, 3, 0, 0});
    Matrix inv = matrix_inv(m);
    const float expected[3][3] = {{0, 0, 1.0f / 3}, {0, 0.5f, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(inv.data[i][j], expected[i][j]) << i << "," << j;
    // Equal largest magnitudes in several places.
    Matrix tied = make(3, 3, {2, -2, 1, 2, 1, -2, 1, 2, 2});
    expect_identity_block(matrix_m(matrix_inv(tied), tied), 3, 1e-6f);
}

TEST(CoreMatrix, StructuredSevenBySevenInverse) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(-1.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial) {
        Matrix_dim7 m = unit_matrix_dim7(7);
        for (int i = 1; i <= 5; ++i) {
            m.data[i][i - 1] = v(rng);
            m.data[i][i] = 3.0f + v(rng);
            m.data[i][i + 1] = v(rng);
        }
        Matrix_dim7 ref = matrix_inv_dim7(m);
        Matrix_dim7 fast = simp_matrix_inv77(m);
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j) EXPECT_NEAR(fast.data[i][j], ref.data[i][j], 1e-5f);
        Matrix_dim7 outside = m;
        outside.data[1][4] = 9.0f;
        outside.data[0][3] = 9.0f;
        outside.data[6][2] = 9.0f;
        Matrix_dim7 same = simp_matrix_inv77(outside);
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j) EXPECT_EQ(same.data[i][j], fast.data[i][j]);
        expect_identity_block(matrix_m_dim7(m, ref), 7, 1e-5f);
    }
}

TEST(CoreMatrix, RotationsAndCross) {
    const float a = 0.3f;
    struct Case {
        Matrix r;
        Matrix expected;
    } cases[] = {
        {rotx(a), make(3, 3, {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)})},
        {roty(a), make(3, 3, {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)})},
        {rotz(a), make(3, 3, {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.r.rows, 3);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(c.r.data[i][j], c.expected.data[i][j]);
    }
    Matrix z = cross(make(3, 1, {1, 0, 0}), make(3, 1, {0, 1, 0}));
    EXPECT_EQ(z.rows, 3);
    EXPECT_EQ(z.cols, 1);
    EXPECT_FLOAT_EQ(z.data[2][0], 1.0f);
    EXPECT_FLOAT_EQ(z.data[0][0], 0.0f);
    std::mt19937 rng(1);
    Matrix t2r = matrix_T2R(random_rigid(rng));
    EXPECT_EQ(t2r.rows, 3);
    EXPECT_EQ(t2r.data[0][3], 0.0f);
    EXPECT_EQ(t2r.data[3][3], 0.0f);
}

TEST(CoreMatrix, ScalarHelpers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(nq_sign(2.0f), 1);
    EXPECT_EQ(nq_sign(-0.1f), -1);
    EXPECT_EQ(nq_sign(0.0f), 0);
    EXPECT_EQ(nq_sign(-0.0f), 0);
    EXPECT_EQ(nq_sign(nan), 0);
    const float pi = 3.14159265f;
    struct {
        float y, x, expected;
    } cases[] = {
        {0.0f, -1.0f, pi}, {-0.0f, -1.0f, pi}, {1.0f, 0.0f, pi / 2}, {-1.0f, 1.0f, -pi / 4}, {2.0f, 2.0f, pi / 4}};
    for (const auto& c : cases) EXPECT_NEAR(my_atan2f(c.y, c.x), c.expected, 1e-6f) << c.y << "," << c.x;
    EXPECT_TRUE(std::isnan(my_atan2f(0.0f, 0.0f)));
}

}  // namespace
