// General matrix and vector library: counts, access, arithmetic, vectors,
// sorting and printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kinematics/tests/linalg_test_util.h"
#include "nq_linalg.h"

using nq::test::make_mat;
using nq::test::make_vec;

namespace {

// Pins down the library's edge behaviour with small hand-worked matrices: what bad counts and
// indices do, how equality is decided, and that sorting is stable. Most tests go through
// expect_block, which compares a result with values listed row by row and needs at least rows *
// cols of them. It checks the counts first and returns on a mismatch, so the values are never
// walked with the wrong shape; the calling test then carries on. The tests share no state.
void expect_block(const mat& m, int rows, int cols, std::initializer_list<float> values) {
    ASSERT_EQ(m.rows, rows);
    ASSERT_EQ(m.cols, cols);
    auto it = values.begin();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c, ++it) EXPECT_FLOAT_EQ(m.data[r][c], *it) << "at " << r << "," << c;
}

TEST(LinalgCounts, MismatchedCountsGiveEmptyMatrix) {
    const mat a23 = make_mat(2, 3, {1, 2, 3, 4, 5, 6});
    const mat a32 = make_mat(3, 2, {1, 2, 3, 4, 5, 6});
    const mat b34 = make_mat(3, 4, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
    // Each pair disagrees: the product needs 3 inner columns to meet 3 rows but finds 2, and the
    // sums pair 2x3 with 3x2.
    for (const mat& m : {mat_mult(a23, a23), mat_add(a23, a32), mat_sub(a23, a32)}) {
        EXPECT_EQ(m.rows, 0);
        EXPECT_EQ(m.cols, 0);
    }
    // b34 is the identity with a column of ones appended, so the product is a23 followed by its
    // row sums, 1+2+3 = 6 and 4+5+6 = 15.
    expect_block(mat_mult(a23, b34), 2, 4, {1, 2, 3, 6, 4, 5, 6, 15});
    expect_block(mat_T(a23), 3, 2, {1, 4, 2, 5, 3, 6});
    expect_block(mat_sub(a23, mat_kM(2.0f, a23)), 2, 3, {-1, -2, -3, -4, -5, -6});
}

TEST(LinalgCounts, ConstructorsAndOversizedCounts) {
    expect_block(mat_eye(2, 3), 2, 3, {1, 0, 0, 0, 1, 0});
    const mat v0 = vec_zeros(0);
    EXPECT_EQ(v0.rows, 0);
    EXPECT_EQ(v0.cols, 1);
    const mat neg = mat_init(-2, 3);
    // A negative count is kept in the header as given; only counts that are too large are cut
    // down.
    EXPECT_EQ(neg.rows, -2);
    // Counts beyond the 20x20 storage are clamped instead of overrunning it.
    const mat big = mat_eye(50, 25);
    EXPECT_EQ(big.rows, 20);
    EXPECT_EQ(big.cols, 20);
    EXPECT_EQ(mat_T(big).rows, 20);
    // Both counts were clamped to 20, so the matrix is square and the product is again an
    // identity, with largest entry 1.
    EXPECT_FLOAT_EQ(mat_find_abs_max(mat_mult(big, big)), 1.0f);
}

TEST(LinalgAccess, RowsColumnsAndSwaps) {
    mat a = make_mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Row and column indices start at 1, so column 2 is {2, 5, 8}.
    expect_block(mat_get_Mcol_j(2, a), 3, 1, {2, 5, 8});
    expect_block(mat_get_Mrow_i(1, a), 1, 3, {1, 2, 3});
    // A shorter row overwrites only as many entries as it has, so the 6 in the third column
    // survives. The column setter below leaves the 9 in the same way.
    mat_set_Mrow_i(2, &a, make_mat(1, 2, {-1, -2}));
    expect_block(a, 3, 3, {1, 2, 3, -1, -2, 6, 7, 8, 9});
    mat_set_Mcol_j(3, &a, make_vec({0, 0}));
    expect_block(a, 3, 3, {1, 2, 0, -1, -2, 0, 7, 8, 9});
    const mat before = a;
    swap_row(&a, 1, 1);
    EXPECT_EQ(mat_is_equal(a, before), 1);
    swap_row(&a, 1, 3);
    swap_col(&a, 1, 2);
    // Swapping rows 1 and 3 gives {7, 8, 9}, {-1, -2, 0}, {1, 2, 0}; swapping columns 1 and 2 then
    // gives these values.
    expect_block(a, 3, 3, {8, 7, 9, -2, -1, 0, 2, 1, 0});
}

TEST(LinalgAccess, IndicesOutsideTheBlockChangeNothing) {
    mat a = make_mat(2, 2, {1, 2, 3, 4});
    const mat before = a;
    swap_row(&a, 0, 1);
    // Row 3 lies inside the 20x20 storage but outside the 2x2 block; the block is what counts.
    swap_row(&a, 1, 3);
    swap_col(&a, 2, 21);
    swap_col(&a, -5, 1);
    mat_set_Mrow_i(21, &a, make_mat(1, 2, {9, 9}));
    mat_set_Mcol_j(0, &a, make_vec({9, 9}));
    EXPECT_EQ(mat_is_equal(a, before), 1);
    // Getters report a bad index through an empty matrix, so callers have to look at the counts.
    EXPECT_EQ(mat_get_Mrow_i(3, a).rows, 0);
    EXPECT_EQ(mat_get_Mcol_j(0, a).rows, 0);
}

TEST(LinalgTests, HermitianEqualityAndExtremes) {
    // The result has three values: -1 for a matrix that is not square, 0 for no and 1 for yes. An
    // empty square matrix counts as yes.
    EXPECT_EQ(mat_is_hermitian(mat_init(2, 3)), -1);
    EXPECT_EQ(mat_is_hermitian(mat_init(0, 0)), 1);
    EXPECT_EQ(mat_is_hermitian(make_mat(2, 2, {1, 2, 2.0001f, 1})), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN differs from itself, so even a 1x1 matrix fails; the diagonal is tested too.
    EXPECT_EQ(mat_is_hermitian(make_mat(1, 1, {nan})), 0);

    const mat a = make_mat(1, 2, {-3, 2});
    EXPECT_FLOAT_EQ(mat_find_abs_max(a), 3.0f);
    EXPECT_FLOAT_EQ(mat_find_abs_min(a), 2.0f);
    EXPECT_FLOAT_EQ(mat_find_abs_max(mat_init(0, 3)), 0.0f);
    // With no entries the minimum comes back as 1e10, which must not be taken for a real entry.
    EXPECT_FLOAT_EQ(mat_find_abs_min(mat_init(0, 3)), 1e10f);

    const mat z = make_mat(1, 2, {0.0f, 1});
    const mat copy = z;
    EXPECT_EQ(mat_is_equal(z, copy), 1);
    // 0.0f and -0.0f are equal under ==, yet the matrices count as different, so equality here is
    // stricter than comparing values.
    EXPECT_EQ(mat_is_equal(z, make_mat(1, 2, {-0.0f, 1})), 0);
    EXPECT_EQ(mat_is_equal(z, make_mat(2, 1, {0.0f, 1})), 0);
}

TEST(LinalgTests, EqualityIgnoresStorageOutsideTheBlock) {
    mat a = make_mat(2, 2, {1, 2, 3, 4});
    mat b = a;
    b.data[5][5] = 42.0f;  // garbage beyond the block of a caller's record
    // This entry sits directly right of the block in row 0, so a comparison of whole storage rows
    // would fail here.
    b.data[0][2] = 7.0f;
    EXPECT_EQ(mat_is_equal(a, b), 1);
}

TEST(LinalgVectors, NormsProductsAndSkew) {
    EXPECT_FLOAT_EQ(vec_norm2(make_vec({3, 4})), 5.0f);
    EXPECT_FLOAT_EQ(vec_normInf(make_vec({1, 2, -7})), 7.0f);
    EXPECT_FLOAT_EQ(vec_normInf(make_vec({-2})), 2.0f);
    EXPECT_FLOAT_EQ(vec_norm2(vec_zeros(0)), 0.0f);
    EXPECT_FLOAT_EQ(vec_dot(make_vec({1, 2, 3}), make_vec({4, 5, 6})), 32.0f);
    expect_block(vec_add(make_vec({1, 2}), make_vec({3, 4})), 2, 1, {4, 6});
    expect_block(vec_sub(make_vec({1, 2}), make_vec({3, 4})), 2, 1, {-2, -2});
    expect_block(vec_minus(make_vec({1, -2})), 2, 1, {-1, 2});
    expect_block(vec_kV(3.0f, make_vec({1, -2})), 2, 1, {3, -6});
    expect_block(vec3x3_cross(make_vec({1, 0, 0}), make_vec({0, 1, 0})), 3, 1, {0, 0, 1});
    const mat s = vec_to_skew(make_vec({1, 2, 3}));
    // Multiplying this matrix by u gives the cross product of (1, 2, 3) and u, which fixes the
    // signs.
    expect_block(s, 3, 3, {0, -3, 2, 3, 0, -1, -2, 1, 0});
    expect_block(skew_to_vec(s), 3, 1, {1, 2, 3});
}

struct SortCase {
    std::vector<float> in;
    int descending;
    std::vector<float> out;
};

TEST(LinalgSort, SmallCases) {
    const std::vector<SortCase> cases = {
        {{3, 1, 2}, 0, {1, 2, 3}},
        {{3, 1, 2}, 1, {3, 2, 1}},
        {{5}, 0, {5}},
        {{}, 0, {}},
    };
    for (const auto& c : cases) {
        auto v = c.in;
        merge_sort(c.descending, v.data(), static_cast<int>(v.size()));
        EXPECT_EQ(v, c.out);
    }
}

TEST(LinalgSort, EqualValuesKeepTheirOrder) {
    for (int descending : {0, 1}) {
        // The two zeros compare equal, so only the sign bit shows whether a sort in either
        // direction swapped them.
        float v[] = {-0.0f, 0.0f};
        merge_sort(descending, v, 2);
        EXPECT_TRUE(std::signbit(v[0]));
        EXPECT_FALSE(std::signbit(v[1]));
    }
}

// Beyond the 2000 values the fixed buffers once held, the sort still works
// and stays stable: zeros of both signs are equal, so their order shows it.
TEST(LinalgSort, LongInputsSortStablyWithoutOverrun) {
    std::mt19937 rng(7);
    // Only 41 distinct values over thousands of entries guarantee many ties.
    std::uniform_int_distribution<int> dist(-20, 20);
    for (int n : {1999, 2048, 2049, 5001, 20000}) {
        for (int descending : {0, 1}) {
            std::vector<float> v(n);
            for (auto& x : v) {
                const int k = dist(rng);
                // About half the zeros become negative. If all had the same sign, a lost order
                // among equals would go unseen.
                x = k == 0 && (rng() & 1) ? -0.0f : static_cast<float>(k);
            }
            std::vector<float> ref = v;
            std::stable_sort(ref.begin(), ref.end(),
                             [descending](float a, float b) { return descending ? a > b : a < b; });
            merge_sort(descending, v.data(), n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(v[i], ref[i]) << "n=" << n << " i=" << i;
                // The value check above treats both zeros as equal, so this one is what tests
                // stability.
                ASSERT_EQ(std::signbit(v[i]), std::signbit(ref[i])) << "n=" << n << " i=" << i;
            }
        }
    }
}

TEST(LinalgPrint, Format) {
    testing::internal::CaptureStdout();
    mat_print(make_mat(1, 2, {1.0f, 2.5f}));
    // Each entry is followed by a comma and a tab, the last one included.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mat = \n\t1.000000,\t2.500000,\t\n");
    testing::internal::CaptureStdout();
    mat_print(mat_init(0, 3));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mat = \n");
}

}  // namespace
