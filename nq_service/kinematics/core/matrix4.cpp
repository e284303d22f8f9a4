// 4x4 matrix operations, elementary rotations and two scalar helpers.
#include <cmath>

#include "kinematics/core/small_matrix.h"
#include "nq_kinematics.h"

using nq::zeroed;

// These wrappers give the shared templates fixed 4x4 names; matrix7.cpp wraps the same templates
// for the 7x7 type, so a change in a template reaches both sizes. Arguments are taken by value, so
// a caller's matrix is left as it was.
Matrix zero_matrix(int16_t rows, int16_t cols) { return zeroed<Matrix>(rows, cols); }
Matrix unit_matrix(int16_t n) { return nq::identity_of<Matrix>(n); }
Matrix matrix_t(Matrix a) { return nq::transpose_of(a); }
Matrix matrix_m(Matrix a, Matrix b) { return nq::product_of(a, b); }
Matrix matrix_a(Matrix a, Matrix b, int op) { return nq::sum_of(a, b, op); }
Matrix matrix_m_num(Matrix a, float s) { return nq::scaled_of(a, s); }
Matrix matrix_inv(Matrix a) { return nq::inverse_of(a); }

// Adjugate of the whole 4x4 array over its determinant, single precision.
Matrix matrix_inv_full_rank(Matrix a) {
    // Reads the array as 16 floats in row order: m[4 * i + j] is element (i, j), so m[6] is row 1,
    // column 2. The rows and cols fields of the argument are not consulted.
    const float* m = &a.data[0][0];
    float inv[16];
    // inv[4 * i + j] is the cofactor of element (j, i), so the transpose of the adjugate is
    // already built in. For example inv[1] uses rows 0, 2, 3 and columns 1, 2, 3, which is the
    // cofactor of element (1, 0).
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expansion along row 0: its four entries meet their own cofactors, which sit in column 0 of
    // inv.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The matrix must be invertible: a zero determinant gives infinite or NaN entries, not an
    // error.
    const float rdet = 1.0f / det;
    Matrix r = zeroed<Matrix>(4, 4);
    for (int i = 0; i < 16; ++i) r.data[i / 4][i % 4] = inv[i] * rdet;
    return r;
}

// [R p; 0 1]^-1 = [R^-1, -R^-1 p; 0 1]; R need not be orthogonal.
Matrix matrix_inv_coordinate_system(Matrix t) {
    // Only the top three rows are read; the bottom row is taken to be 0 0 0 1. For any other
    // bottom row matrix_inv_full_rank is the one to use.
    const auto& m = t.data;
    // The cofactors of row 0 serve twice: they give the determinant and, scaled, the first column
    // of the inverse.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    const float rdet = 1.0f / det;
    float inv[3][3];
    inv[0][0] = c00 * rdet;
    inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * rdet;
    inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * rdet;
    inv[1][0] = c01 * rdet;
    inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * rdet;
    inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * rdet;
    inv[2][0] = c02 * rdet;
    inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * rdet;
    inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * rdet;
    Matrix r = zeroed<Matrix>(4, 4);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.data[i][j] = inv[i][j];
        // With a quarter turn about z and position (1, 0, 0), R^-1 p is (0, -1, 0), so the new
        // position is (0, 1, 0).
        r.data[i][3] = -(inv[i][0] * m[0][3] + inv[i][1] * m[1][3] + inv[i][2] * m[2][3]);
    }
    r.data[3][3] = 1.0f;
    return r;
}

// Drops the position and marks the result as 3 by 3, the size the rotation helpers here also
// return.
Matrix matrix_T2R(Matrix t) {
    Matrix r = zeroed<Matrix>(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.data[i][j] = t.data[i][j];
    return r;
}

namespace {
// Rotation about one axis: the entries (i0, i0), (i0, i1), (i1, i0), (i1, i1)
// hold c, -s, s, c and the remaining axis carries 1.
Matrix axis_rotation(float theta, int i0, int i1) {
    const float c = std::cos(theta), s = std::sin(theta);
    Matrix r = zeroed<Matrix>(3, 3);
    // The whole diagonal is set first; the two entries in the plane of the turn are then
    // overwritten, which leaves the 1 on the axis itself.
    r.data[0][0] = r.data[1][1] = r.data[2][2] = 1.0f;
    r.data[i0][i0] = c;
    r.data[i0][i1] = -s;
    r.data[i1][i0] = s;
    r.data[i1][i1] = c;
    return r;
}
}  // namespace

Matrix rotx(float theta) { return axis_rotation(theta, 1, 2); }
// The index order is 2, 0 and not 0, 2: it puts -s at (2, 0) and s at (0, 2), the signs of a
// right-handed turn about y.
Matrix roty(float theta) { return axis_rotation(theta, 2, 0); }
Matrix rotz(float theta) { return axis_rotation(theta, 0, 1); }

// Both arguments are column vectors, read from column 0. The x axis crossed with the y axis gives
// (0, 0, 1).
Matrix cross(Matrix a, Matrix b) {
    const float a0 = a.data[0][0], a1 = a.data[1][0], a2 = a.data[2][0];
    const float b0 = b.data[0][0], b1 = b.data[1][0], b2 = b.data[2][0];
    Matrix r = zeroed<Matrix>(3, 1);
    r.data[0][0] = a1 * b2 - a2 * b1;
    r.data[1][0] = a2 * b0 - a0 * b2;
    r.data[2][0] = a0 * b1 - a1 * b0;
    return r;
}

// NaN fails both comparisons and gives 0, as does zero of either sign.
int nq_sign(float x) { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); }

// Angle of (x, y) through the arc cosine; (0, 0) gives NaN.
float my_atan2f(float y, float x) {
    // acos covers 0 to pi, so the sign of y picks the half plane: y = -2, x = 0 gives acos(0) =
    // pi/2, returned as -pi/2. On the negative x axis y = 0 counts as positive and the result is
    // pi.
    const float r = std::sqrt(x * x + y * y);
    const float angle = std::acos(x / r);
    return y >= 0.0f ? angle : -angle;
}
