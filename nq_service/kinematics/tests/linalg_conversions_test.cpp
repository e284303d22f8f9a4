// Conversions between mat and Matrix / Matrix_dim7, transform blocks and the
// pose-difference six-vectors.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>

#include "kinematics/tests/linalg_test_util.h"
#include "nq_linalg.h"

using nq::test::make_vec;

namespace {

// Checks conversions and pose differences against hand-worked values and against Eigen, which
// serves as the double-precision reference. Most poses are built here from an Eigen rotation and
// translation rounded to float; starting from the identity supplies the bottom row 0 0 0 1. The
// differences go to expect_six, which expects translation in the first three entries and rotation
// in the last three. Several cases exist to tell near-alike functions apart: exact or tolerant
// zero tests, and rotation given as an angle or as its sine.
mat transform(const Eigen::Matrix3d& r, const Eigen::Vector3d& p) {
    mat t = mat_eye(4, 4);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) t.data[i][j] = static_cast<float>(r(i, j));
        t.data[i][3] = static_cast<float>(p(i));
    }
    return t;
}

void expect_six(const mat& v, std::initializer_list<double> want, double tol) {
    ASSERT_EQ(v.rows, 6);
    ASSERT_EQ(v.cols, 1);
    int i = 0;
    // The index has already moved on when the message is built, so i - 1 names the entry just
    // compared.
    for (double w : want) EXPECT_NEAR(v.data[i++][0], w, tol) << "entry " << i - 1;
}

TEST(LinalgConversions, MatrixRoundTripsAndHeaders) {
    Matrix m{};
    m.rows = m.cols = 4;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.data[i][j] = static_cast<float>(i * 4 + j + 1);
    const mat a = matrix_to_mat(m);
    EXPECT_EQ(a.rows, 4);
    EXPECT_FLOAT_EQ(a.data[3][3], 16);
    const Matrix back = mat_to_matrix(a);
    // This compares the whole record, counts included, so the round trip has to restore every byte
    // of m.
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);

    // Only the counts shrink; m still holds 16 in its last corner. The zero expected at [3][3]
    // below shows that just the 3x3 block is copied, while [2][2] is 2*4 + 2 + 1 = 11.
    m.rows = m.cols = 3;
    const mat r = matrix_to_mat(m);
    EXPECT_EQ(r.rows, 3);
    EXPECT_FLOAT_EQ(r.data[2][2], 11);
    EXPECT_FLOAT_EQ(r.data[3][3], 0);

    // A 6x6 mat cannot live in a Matrix: the header is clamped so that later
    // 4x4 arithmetic stays inside the array.
    const Matrix clamped = mat_to_matrix(mat_eye(6, 6));
    EXPECT_EQ(clamped.rows, 4);
    EXPECT_EQ(clamped.cols, 4);
    EXPECT_FLOAT_EQ(clamped.data[3][3], 1);
    const Matrix_dim7 seven = mat_to_matrix_more(mat_eye(9, 9));
    EXPECT_EQ(seven.rows, 7);
    EXPECT_FLOAT_EQ(seven.data[6][6], 1);
    EXPECT_EQ(matrix_more_to_mat(seven).rows, 7);
    // Clamping applies to the upper end only; a negative count passes through.
    EXPECT_EQ(mat_to_matrix(mat_init(-1, 3)).rows, -1);
}

TEST(LinalgConversions, BlocksTraceAndInverse) {
    const Eigen::Matrix3d r = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    const mat t = transform(r, {0.1, -0.2, 0.3});
    const mat rot = mat_T2R(t), p = mat_T2p(t);
    EXPECT_EQ(rot.rows, 3);
    EXPECT_FLOAT_EQ(rot.data[1][2], t.data[1][2]);
    EXPECT_EQ(p.rows, 3);
    EXPECT_FLOAT_EQ(p.data[2][0], 0.3f);
    EXPECT_FLOAT_EQ(mat_trace(mat_init(0, 4)), 0);
    // For a 2x3 matrix the diagonal ends at the smaller count: 1 + 5 = 6.
    EXPECT_FLOAT_EQ(mat_trace(nq::test::make_mat(2, 3, {1, 2, 3, 4, 5, 6})), 6);

    // The inverse of a rigid transform, not the transform itself.
    const mat prod = mat_mult(mat_homogen_trans_inv(t), t);
    EXPECT_LE((nq::test::to_eigen(prod) - Eigen::Matrix4d::Identity()).cwiseAbs().maxCoeff(), 1e-6);

    const mat shifted = vec_add_scalar(make_vec({1, 2}), 0.5f);
    EXPECT_FLOAT_EQ(shifted.data[1][0], 2.5f);
    EXPECT_EQ(vec_is_zeros(make_vec({0, 0, 0})), 1);
    // vec_is_zeros is exact, so 1e-10 is already nonzero, whereas utils_is_zero_vec below accepts
    // 1e-11.
    EXPECT_EQ(vec_is_zeros(make_vec({1e-10f, 0, 0})), 0);
    EXPECT_EQ(utils_is_zero_vec(mat_init(0, 1)), 1);
    EXPECT_EQ(utils_is_zero_vec(make_vec({1e-11f, 0, 0})), 1);
    // The entries cancel when added, so a test on their signed sum would wrongly report zero.
    EXPECT_EQ(utils_is_zero_vec(make_vec({1e-9f, -1e-9f, 0})), 0);
    const mat vex = vec_vex(mat_T2R(
        transform(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()).toRotationMatrix(), Eigen::Vector3d::Zero())));
    // The off-diagonal entries of a turn about z are plus and minus sin(0.3), so the result is the
    // sine, about 0.2955, not the angle.
    EXPECT_NEAR(vex.data[2][0], std::sin(0.3), 1e-7);
}

TEST(LinalgConversions, PoseDifferences) {
    const mat id = mat_eye(4, 4);
    const mat tz = transform(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitZ()).toRotationMatrix(), {1, 2, 3});
    for (auto diff : {vec_angle_axis_diff, utils_angle_axis_diff}) {
        // Equal poses leave the rotation axis undefined; the result has to be zeros rather than
        // NaN.
        expect_six(diff(tz, tz), {0, 0, 0, 0, 0, 0}, 1e-7);
        expect_six(diff(id, tz), {1, 2, 3, 0, 0, 0.5}, 1e-6);
        const mat half_x =
            transform(Eigen::AngleAxisd(M_PI, Eigen::Vector3d::UnitX()).toRotationMatrix(), Eigen::Vector3d::Zero());
        // At a half turn the rotation matrix is symmetric, so its antisymmetric part vanishes and
        // cannot supply the axis. Both +x and -x describe this turn; the test fixes +x.
        const mat hx = diff(id, half_x);
        EXPECT_NEAR(hx.data[3][0], M_PI, 1e-5);
        EXPECT_NEAR(hx.data[4][0], 0, 1e-5);
        mat half_xy = mat_eye(4, 4);  // half turn about (1, 1, 0)/sqrt(2), exact entries
        half_xy.data[0][0] = 0, half_xy.data[0][1] = 1, half_xy.data[1][0] = 1, half_xy.data[1][1] = 0,
        half_xy.data[2][2] = -1;
        // The expected rotation equals pi/2 times (diagonal + 1): the diagonal (0, 0, -1) gives
        // (pi/2, pi/2, 0), just as (1, -1, -1) gave (pi, 0, 0) for half_x.
        expect_six(diff(id, half_xy), {0, 0, 0, M_PI / 2, M_PI / 2, 0}, 1e-6);
    }
    // Random pair against Eigen's angle-axis of R2 * R1^T.
    const Eigen::Matrix3d r1 = Eigen::AngleAxisd(1.1, Eigen::Vector3d(0.3, -1, 0.2).normalized()).toRotationMatrix();
    const Eigen::Matrix3d r2 = Eigen::AngleAxisd(-2.0, Eigen::Vector3d(1, 0.4, 0.9).normalized()).toRotationMatrix();
    // R2 * R1^T is the turn that takes R1 to R2 expressed in base axes, so the order of the
    // factors matters.
    const Eigen::AngleAxisd aa(r2 * r1.transpose());
    const Eigen::Vector3d rot = aa.angle() * aa.axis();
    expect_six(vec_angle_axis_diff(transform(r1, {0, 0, 0}), transform(r2, {0.1, 0.2, 0.3})),
               {0.1, 0.2, 0.3, rot(0), rot(1), rot(2)}, 1e-5);

    const mat small = transform(Eigen::AngleAxisd(0.01, Eigen::Vector3d::UnitZ()).toRotationMatrix(), {0, 0, 0});
    // vec_Tdiff returns the sine of a small angle. sin(0.01) is about 1.7e-7 below 0.01, and the
    // 1e-8 tolerance is tight enough to tell them apart.
    expect_six(vec_Tdiff(id, small), {0, 0, 0, 0, 0, std::sin(0.01)}, 1e-8);
    // Translation part of the body-frame difference is in T1's axes.
    const mat t1 = transform(Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix(), {0, 0, 0});
    // T1's x axis points along base y, so a base shift of (0, 1, 0) reads as (1, 0, 0).
    expect_six(
        vec_Tdiff(t1, transform(Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix(), {0, 1, 0})),
        {1, 0, 0, 0, 0, 0}, 1e-6);
}

TEST(LinalgConversions, PlainArrayHelpers) {
    float a[16], b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i % 5) - 1.5f;
        b[i] = static_cast<float>((i * 7) % 4) + 0.25f;
    }
    float separate[16];
    marr_m(a, b, separate);
    EXPECT_FLOAT_EQ(separate[0], a[0] * b[0] + a[1] * b[4] + a[2] * b[8]);
    // The product treats both inputs as having the bottom row 0 0 0 1: a[3] is added unscaled and
    // b[15] is not used, although the arrays hold other numbers there.
    EXPECT_FLOAT_EQ(separate[3], a[0] * b[3] + a[1] * b[7] + a[2] * b[11] + a[3]);
    EXPECT_FLOAT_EQ(separate[12], 0);
    EXPECT_FLOAT_EQ(separate[15], 1);
    float aliased[16];
    std::copy(a, a + 16, aliased);
    // Output and first input are the same array. Writing results straight into it would spoil
    // entries of a that are still to be read.
    marr_m(aliased, b, aliased);
    EXPECT_EQ(std::memcmp(aliased, separate, sizeof separate), 0);

    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // The result overwrites x. Storing x[0] = 0 before computing the z entry, 1*1 - 0*0, would
    // turn the expected 1 into 0.
    array_cross(x, y, x);
    EXPECT_FLOAT_EQ(x[0], 0);
    EXPECT_FLOAT_EQ(x[2], 1);
}

}  // namespace
