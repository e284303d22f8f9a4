// Matrix decompositions: worked cases, then random and degenerate matrices
// checked against Eigen.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kinematics/tests/linalg_test_util.h"
#include "nq_linalg.h"

using nq::test::from_eigen;
using nq::test::make_mat;
using nq::test::make_vec;
using nq::test::random_mat;
using nq::test::to_eigen;

namespace {

// The shape checks are ASSERTs, so a mismatch leaves this helper before the subtraction, which
// needs equal shapes; the calling test itself goes on. The tolerance is relative to the largest
// entry of want but never tighter than tol itself: with tol 1e-5 and a largest entry of 3, an
// error of 3e-5 passes. A tol of 0 demands exact equality.
void expect_near_eigen(const mat& got, const Eigen::MatrixXd& want, double tol, const char* what) {
    ASSERT_EQ(got.rows, want.rows()) << what;
    ASSERT_EQ(got.cols, want.cols()) << what;
    const double scale = std::max(1.0, want.cwiseAbs().maxCoeff());
    EXPECT_LE((to_eigen(got) - want).cwiseAbs().maxCoeff(), tol * scale) << what << "\n"
                                                                         << to_eigen(got) << "\nwant\n"
                                                                         << want;
}

// Reads column 0 only, since eigenvalues come back as an n x 1 matrix. The ascending order matches
// that of Eigen's SelfAdjointEigenSolver, so results can be compared index by index.
std::vector<double> sorted_column(const mat& v, bool absolute) {
    std::vector<double> out;
    for (int i = 0; i < v.rows; ++i) out.push_back(absolute ? std::fabs(v.data[i][0]) : v.data[i][0]);
    std::sort(out.begin(), out.end());
    return out;
}

// Rank-r matrix: product of random m x r and r x n factors.
mat rank_deficient(std::mt19937& rng, int m, int n, int r) {
    return mat_mult(random_mat(rng, m, r), random_mat(rng, r, n));
}

TEST(LinalgDecompCases, Diagonal) {
    const mat d = mat_diag(make_mat(1, 3, {1, 2, 3}));
    // mat_diag works in both directions: a single row is spread over a square matrix, while a 2x3
    // matrix gives its diagonal as a column, here 1 and 5.
    expect_near_eigen(d, Eigen::Vector3d(1, 2, 3).asDiagonal().toDenseMatrix(), 0, "row");
    expect_near_eigen(mat_diag(make_mat(2, 3, {1, 2, 3, 4, 5, 6})), Eigen::Vector2d(1, 5), 0, "2x3");
    // A 1x1 input is expected to give a result without rows, not a 1x1 diagonal.
    EXPECT_EQ(mat_diag(make_mat(1, 1, {4})).rows, 0);
}

TEST(LinalgDecompCases, WorkedExamples) {
    mat q, r;
    // QR is unique only up to signs, so these values pin the convention. The first column (0, 1)
    // has length 1 and R(0,0) is -1, which makes the first column of Q (0, -1); the second column
    // is already orthogonal to it and keeps +1.
    mat_qr(&q, &r, make_mat(2, 2, {0, 1, 1, 0}));
    EXPECT_NEAR(r.data[0][0], -1, 1e-6);
    EXPECT_NEAR(r.data[1][1], 1, 1e-6);
    EXPECT_NEAR(r.data[1][0], 0, 1e-6);
    // A zero column has no direction to reflect, so Q must stay exactly the 3x3 identity.
    mat_qr(&q, &r, mat_init(3, 2));
    expect_near_eigen(q, Eigen::Matrix3d::Identity(), 0, "zero Q");

    // The 99 is a marker: a non-square input must return 0 and leave the output as it was.
    mat values = make_vec({99});
    EXPECT_EQ(mat_eig(100, &values, 1e-6f, make_mat(2, 3, {})), 0);
    EXPECT_FLOAT_EQ(values.data[0][0], 99);
    // An empty matrix counts as a success and replaces the marker with a 0x0 result.
    EXPECT_EQ(mat_eig(1000, &values, 1e-6f, mat_init(0, 0)), 1);
    EXPECT_EQ(values.rows, 0);
    EXPECT_EQ(values.cols, 0);
    // mat_eig is expected to report magnitudes: the eigenvalues 3 and -2 come back as 3 and 2.
    EXPECT_EQ(mat_eig(1000, &values, 1e-6f, make_mat(2, 2, {3, 0, 0, -2})), 1);
    expect_near_eigen(values, Eigen::Vector2d(3, 2), 1e-6, "eig diag");

    mat vectors;
    // Success is 0 here, whereas mat_eig returns 1 for it. The matrix has eigenvalues 3 and 1, and
    // the vector for 3 is (1, 1) / sqrt(2) up to sign, hence the fabs below.
    EXPECT_EQ(mat_hermitian_eig(100, &values, &vectors, 1e-6f, make_mat(2, 2, {2, 1, 1, 2})), 0);
    expect_near_eigen(values, Eigen::Vector2d(3, 1), 1e-5, "hermitian");
    EXPECT_NEAR(std::fabs(vectors.data[0][0]), std::sqrt(0.5), 1e-5);
    // An input that is not symmetric is refused with -1.
    EXPECT_EQ(mat_hermitian_eig(100, &values, &vectors, 1e-6f, make_mat(2, 2, {1, 2, 0, 1})), -1);

    mat inv = make_mat(1, 1, {7});
    EXPECT_EQ(mat_inv(&inv, make_mat(2, 2, {0, 1, 1, 0})), 1);
    expect_near_eigen(inv, (Eigen::Matrix2d() << 0, 1, 1, 0).finished(), 0, "swap inverse");
    // The 7 is put back because the successful call above replaced it. Singular (-1) and
    // non-square (0) inputs have different codes, and neither may write to the output.
    inv = make_mat(1, 1, {7});
    EXPECT_EQ(mat_inv(&inv, make_mat(2, 2, {1, 2, 2, 4})), -1);
    EXPECT_EQ(mat_inv(&inv, mat_init(2, 3)), 0);
    EXPECT_FLOAT_EQ(inv.data[0][0], 7);  // untouched on failure
    EXPECT_EQ(mat_inv(&inv, mat_init(0, 0)), 1);

    // mat_pinv answers a singular matrix with an empty result. The SVD variant instead drops tiny
    // singular values: 1e-6 becomes 0 in the inverse, where dividing by it would give 1e6.
    EXPECT_EQ(mat_pinv(make_mat(2, 2, {1, 2, 2, 4})).rows, 0);
    expect_near_eigen(mat_pinv_svd(make_mat(2, 2, {2, 0, 0, 1e-6f})),
                      Eigen::Vector2d(0.5, 0).asDiagonal().toDenseMatrix(), 1e-6, "pinv_svd cut-off");

    // The leading 2x2 block has determinant 2*2 - 1*4 = 0, so elimination meets a zero pivot at
    // the second step, not the first. By cofactors the result is -2 - 25 + 18 = -9.
    EXPECT_FLOAT_EQ(mat_det(make_mat(3, 3, {2, 1, 1, 4, 2, 3, 1, 5, 7})), -9);
    EXPECT_FLOAT_EQ(mat_det(make_mat(2, 2, {0, 1, 1, 0})), -1);
    EXPECT_FLOAT_EQ(mat_det(mat_init(0, 0)), 1);
    // A non-square input reports on stderr and returns infinity, so the stream is captured around
    // the call and its text compared exactly.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(std::isinf(mat_det(mat_init(2, 3))));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "A is not a square matrix.");

    EXPECT_EQ(mat_rank(0, 1e-6f, make_mat(2, 2, {1, 2, 2, 4})), 1);
    // This matrix has rank 1 although both its eigenvalues are zero, so it separates the two modes
    // of the first argument: mode 0 gives 0 and mode 1 gives 1.
    EXPECT_EQ(mat_rank(0, 1e-6f, make_mat(2, 2, {0, 1, 0, 0})), 0);
    EXPECT_EQ(mat_rank(1, 1e-6f, make_mat(2, 2, {0, 1, 0, 0})), 1);

    mat l, u;
    // The factors show that rows are not swapped although 6 exceeds 4: the multiplier is 6 / 4 =
    // 1.5 and the last pivot is 3 - 1.5 * 3 = -1.5.
    EXPECT_EQ(mat_lu(&l, &u, 0.1f, make_mat(2, 2, {4, 3, 6, 3})), 1);
    expect_near_eigen(l, (Eigen::Matrix2d() << 1, 0, 1.5, 1).finished(), 1e-7, "L");
    expect_near_eigen(u, (Eigen::Matrix2d() << 4, 3, 0, -1.5).finished(), 1e-7, "U");
    // Unlike mat_inv and mat_eig, mat_lu returns 0 for an empty matrix.
    EXPECT_EQ(mat_lu(&l, &u, 0.1f, mat_init(0, 0)), 0);

    EXPECT_NEAR(mat_cond(make_mat(2, 2, {2, 0, 0, 1})), 2.0f, 1e-6);
    EXPECT_TRUE(std::isnan(mat_cond(mat_init(0, 3))));
}

// A 1x1 matrix or a single row/column once lost its only eigen/singular value.
TEST(LinalgDecompCases, OneByOneAndVectors) {
    mat values, vectors;
    // The two solvers differ in sign here: mat_eig gives the magnitude 4, the hermitian one keeps
    // -4. ASSERT stops the test before values is read after a failed call.
    ASSERT_EQ(mat_eig(1000, &values, 1e-6f, make_mat(1, 1, {-4})), 1);
    expect_near_eigen(values, Eigen::VectorXd::Constant(1, 4), 1e-6, "eig 1x1");
    ASSERT_EQ(mat_hermitian_eig(1000, &values, &vectors, 1e-6f, make_mat(1, 1, {-4})), 0);
    expect_near_eigen(values, Eigen::VectorXd::Constant(1, -4), 1e-6, "hermitian 1x1");

    mat u, s, v;
    const mat row = make_mat(1, 3, {1, 2, 3});
    mat_svd(&u, &s, &v, row);
    // The only singular value of a row is its length, sqrt(1 + 4 + 9). The product check below
    // does not depend on which signs U and V take.
    EXPECT_NEAR(s.data[0][0], std::sqrt(14.0), 1e-5);
    expect_near_eigen(mat_mult(mat_mult(u, s), mat_T(v)), to_eigen(row), 1e-5, "row svd");
    const Eigen::MatrixXd want = to_eigen(row).completeOrthogonalDecomposition().pseudoInverse();
    expect_near_eigen(mat_pinv_svd(row), want, 1e-5, "row pinv_svd");
    // The pseudo-inverse of a transpose is the transpose of the pseudo-inverse, so one reference
    // serves both the row and the column.
    expect_near_eigen(mat_pinv_svd(mat_T(row)), want.transpose(), 1e-5, "column pinv_svd");
    // With a single singular value, the largest and the smallest are the same and the ratio is 1.
    EXPECT_NEAR(mat_cond(mat_T(row)), 1.0f, 1e-6);
}

struct Shape {
    int rows, cols;
};

const std::vector<Shape> kSquare = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}, {7, 7}, {10, 10}, {20, 20}};
const std::vector<Shape> kRect = {{3, 2}, {2, 5}, {6, 7}, {7, 6}, {1, 4}, {4, 1}, {20, 3}};

TEST(LinalgDecompEigen, QrFactorsAnyShape) {
    // A fixed seed makes a failure repeatable. The matrices are drawn in turn from one generator,
    // so inserting a shape changes the data of those after it.
    std::mt19937 rng(11);
    std::vector<Shape> shapes = kSquare;
    shapes.insert(shapes.end(), kRect.begin(), kRect.end());
    for (const Shape& sh : shapes) {
        const mat a = random_mat(rng, sh.rows, sh.cols);
        mat q, r;
        mat_qr(&q, &r, a);
        const Eigen::MatrixXd Q = to_eigen(q), R = to_eigen(r);
        // Q is the full rows x rows factor, even for tall inputs, so it is compared with an
        // identity of that size.
        EXPECT_LE((Q.transpose() * Q - Eigen::MatrixXd::Identity(sh.rows, sh.rows)).cwiseAbs().maxCoeff(), 1e-5);
        EXPECT_LE((Q * R - to_eigen(a)).cwiseAbs().maxCoeff(), 1e-5);
        // Only entries below the diagonal are checked, and the inner bound keeps tall shapes in
        // range: in row 10 of a 20x3 matrix, columns 0 to 2.
        for (int i = 0; i < sh.rows; ++i)
            for (int j = 0; j < std::min(i, sh.cols); ++j) EXPECT_NEAR(R(i, j), 0.0, 1e-5);
    }
}

TEST(LinalgDecompEigen, InverseAndDeterminant) {
    std::mt19937 rng(12);
    for (const Shape& sh : kSquare) {
        const mat a = random_mat(rng, sh.rows, sh.cols);
        const Eigen::MatrixXd A = to_eigen(a);
        mat inv;
        ASSERT_EQ(mat_inv(&inv, a), 1);
        // The tolerance is looser than for QR because the error of an inverse grows with the
        // condition number of the random matrix.
        EXPECT_LE((A * to_eigen(inv) - Eigen::MatrixXd::Identity(sh.rows, sh.rows)).cwiseAbs().maxCoeff(), 1e-3)
            << sh.rows;
        const double d = A.fullPivLu().determinant();
        EXPECT_NEAR(mat_det(a), d, 1e-4 * std::max(1.0, std::fabs(d))) << sh.rows;
    }
}

// A zero first pivot falls back to another method; large sizes must not stall.
TEST(LinalgDecompEigen, DeterminantWithZeroPivots) {
    std::mt19937 rng(13);
    for (int n : {3, 5, 6, 7, 12, 20}) {
        mat a = random_mat(rng, n, n);
        // Only the corner entry is cleared, so the determinant is in general not zero and a wrong
        // fallback would show.
        a.data[0][0] = 0.0f;
        const double d = to_eigen(a).fullPivLu().determinant();
        EXPECT_NEAR(mat_det(a), d, 1e-4 * std::max(1.0, std::fabs(d))) << n;
    }
    // The identity with its first entry cleared has an empty first row, so the result must be
    // exactly 0.
    mat diag20 = mat_eye(20, 20);
    diag20.data[0][0] = 0.0f;
    EXPECT_EQ(mat_det(diag20), 0.0f);
}

TEST(LinalgDecompEigen, SingularAndRankDeficient) {
    std::mt19937 rng(14);
    struct Case {
        int m, n, r;
    };
    for (const Case c : std::vector<Case>{{3, 3, 1}, {4, 4, 2}, {5, 3, 2}, {3, 6, 2}, {6, 6, 5}, {20, 20, 7}}) {
        const mat a = rank_deficient(rng, c.m, c.n, c.r);
        Eigen::FullPivLU<Eigen::MatrixXd> lu(to_eigen(a));
        // Entries rounded to float leave noise far above Eigen's default threshold for doubles,
        // which would count as extra rank. Both sides therefore use 1e-4.
        lu.setThreshold(1e-4);
        EXPECT_EQ(mat_rank(0, 1e-4f, a), lu.rank()) << c.m << "x" << c.n;
        EXPECT_EQ(mat_rank(1, 1e-4f, a), lu.rank()) << c.m << "x" << c.n;
        if (c.m == c.n) {
            EXPECT_NEAR(mat_det(a), 0.0, 1e-4);
        }
    }
    mat inv;
    EXPECT_EQ(mat_inv(&inv, mat_init(4, 4)), -1);
    // The second row is twice the first, so the matrix is singular without being zero.
    EXPECT_EQ(mat_inv(&inv, make_mat(3, 3, {1, 2, 3, 2, 4, 6, 0, 1, 1})), -1);
}

TEST(LinalgDecompEigen, SymmetricEigenvalues) {
    std::mt19937 rng(15);
    for (int n : {2, 3, 4, 6, 7}) {
        const mat b = random_mat(rng, n, n);
        // Symmetric positive definite with well separated values: the
        // unshifted iteration converges within its 1000 steps.
        Eigen::MatrixXd B = to_eigen(b);
        Eigen::MatrixXd A = B.transpose() * B;
        for (int i = 0; i < n; ++i) A(i, i) += 2.0 * (i + 1);
        mat a = from_eigen(A);
        // The upper triangle is copied onto the lower one so that the pairs are equal to the last
        // bit; mat_hermitian_eig refuses matrices that are not symmetric.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) a.data[i][j] = a.data[j][i];
        mat values, vectors;
        ASSERT_EQ(mat_hermitian_eig(1000, &values, &vectors, 1e-7f, a), 0);
        // The reference is computed from the float matrix, so rounding in the conversion does not
        // count as an error.
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(to_eigen(a));
        const auto got = sorted_column(values, false);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], es.eigenvalues()(i), 1e-3 * es.eigenvalues().maxCoeff()) << n;
        const Eigen::MatrixXd V = to_eigen(vectors);
        EXPECT_LE((V.transpose() * V - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-4);
        mat general;
        ASSERT_EQ(mat_eig(1000, &general, 1e-7f, a), 1);
        // The matrix is positive definite, so the magnitudes from mat_eig equal the eigenvalues
        // and can be compared with the same reference.
        const auto abs_values = sorted_column(general, true);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(abs_values[i], es.eigenvalues()(i), 1e-3 * es.eigenvalues().maxCoeff());
    }
}

TEST(LinalgDecompEigen, SvdPseudoInverseAndCondition) {
    std::mt19937 rng(16);
    for (const Shape& sh : std::vector<Shape>{{2, 2}, {3, 3}, {3, 2}, {2, 4}, {6, 7}, {7, 6}, {5, 5}}) {
        const mat a = random_mat(rng, sh.rows, sh.cols);
        const Eigen::MatrixXd A = to_eigen(a);
        Eigen::JacobiSVD<Eigen::MatrixXd> ref(A);
        mat u, s, v;
        mat_svd(&u, &s, &v, a);
        std::vector<double> got;
        for (int i = 0; i < std::min(sh.rows, sh.cols); ++i) got.push_back(s.data[i][i]);
        // Sorting through reverse iterators gives descending order, which is how JacobiSVD lists
        // its singular values.
        std::sort(got.rbegin(), got.rend());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], ref.singularValues()(i), 2e-3) << sh.rows << "x" << sh.cols;
        EXPECT_LE((to_eigen(u) * to_eigen(s) * to_eigen(v).transpose() - A).cwiseAbs().maxCoeff(), 5e-3)
            << sh.rows << "x" << sh.cols;

        const Eigen::MatrixXd pinv = A.completeOrthogonalDecomposition().pseudoInverse();
        expect_near_eigen(mat_pinv(a), pinv, 1e-3, "pinv");
        expect_near_eigen(mat_pinv_svd(a), pinv, 5e-3, "pinv_svd");
        const auto& sv = ref.singularValues();
        if (sh.rows >= sh.cols) {
            // The ratio divides by the smallest singular value, which magnifies its error, so the
            // tolerance is 2% of the expected value.
            EXPECT_NEAR(mat_cond(a), sv(0) / sv(sv.size() - 1), 2e-2 * sv(0) / sv(sv.size() - 1));
        }
    }
}

// Decomposing a large diagonal matrix used to reach an n! determinant
// expansion through the eigenvalue sign repair; it must finish and be right.
TEST(LinalgDecompEigen, SvdOfLargeDiagonalWithZeros) {
    mat a = mat_init(12, 12);
    // The diagonal becomes 0, 1, 2, 0, 4, 5, 0, 7, 8, 0, 10, 11: four zeros, the first of them in
    // the corner.
    for (int i = 0; i < 12; ++i) a.data[i][i] = i % 3 == 0 ? 0.0f : static_cast<float>(i);
    mat u, s, v;
    mat_svd(&u, &s, &v, a);
    EXPECT_LE((to_eigen(u) * to_eigen(s) * to_eigen(v).transpose() - to_eigen(a)).cwiseAbs().maxCoeff(), 1e-4);
}

}  // namespace
