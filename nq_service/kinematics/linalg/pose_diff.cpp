// Six-component differences between two homogeneous transforms (translation
// first, rotation second), the pose error the iterative solvers drive to zero.
#include <cmath>

#include "kinematics/linalg/mat_ops.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

// M = R2 * R1^T over the 3x3 blocks, single-precision sums in index order.
void relative_rotation(const mat& t1, const mat& t2, float m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            // Indexing t1 by [j][k] supplies the transpose of its rotation. The product is the
            // turn that carries the first orientation to the second, in the axes both transforms
            // are expressed in.
            for (int k = 0; k < 3; ++k) sum += t2.data[i][k] * t1.data[j][k];
            m[i][j] = sum;
        }
}

// Half turn: w vanishes, the axis is read from the diagonal of M.
void half_turn(const float m[3][3], float a[3]) {
    // A half turn about z has the diagonal (-1, -1, 1), which gives (0, 0, pi).
    for (int i = 0; i < 3; ++i) a[i] = kHalfPi * (m[i][i] + 1.0f);
}

// Callers compute d and a completely before this call, so out may be one of their input
// transforms.
void six_vector(const float d[3], const float a[3], mat& out) {
    nq::la::vec(out, 6);
    for (int i = 0; i < 3; ++i) {
        out.data[i][0] = d[i];
        out.data[i + 3][0] = a[i];
    }
}

// Accumulates in double, so squares of small floats do not underflow. An empty range counts as
// zero, and a NaN does not.
bool is_zero_vec_double(const float* v, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum) < 1e-10;
}

}  // namespace

namespace nq::la {

// Expresses the difference in the axes of t1: d is R1^T (p2 - p1), and m is R1^T R2.
void tdiff(const mat& t1, const mat& t2, mat& out) {
    float d[3], a[3], m[3][3];
    for (int k = 0; k < 3; ++k)
        d[k] = t1.data[0][k] * (t2.data[0][3] - t1.data[0][3]) + t1.data[1][k] * (t2.data[1][3] - t1.data[1][3]) +
               t1.data[2][k] * (t2.data[2][3] - t1.data[2][3]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = t1.data[0][i] * t2.data[0][j] + t1.data[1][i] * t2.data[1][j] + t1.data[2][i] * t2.data[2][j];
    // Half the antisymmetric part of m is the axis times the sine of the angle. A quarter turn
    // about z therefore gives 1 in the last component and not pi/2, so the value matches the angle
    // only for small turns.
    a[0] = 0.5f * (m[2][1] - m[1][2]);
    a[1] = 0.5f * (m[0][2] - m[2][0]);
    a[2] = 0.5f * (m[1][0] - m[0][1]);
    six_vector(d, a, out);
}

// Gives the rotation as axis times angle, with both parts in the common base axes, in contrast to
// tdiff.
void angle_axis_diff(const mat& t1, const mat& t2, mat& out) {
    float m[3][3], d[3], a[3];
    for (int i = 0; i < 3; ++i) d[i] = t2.data[i][3] - t1.data[i][3];
    relative_rotation(t1, t2, m);
    mat w;
    vec(w, 3);
    w.data[0][0] = m[2][1] - m[1][2];
    w.data[1][0] = m[0][2] - m[2][0];
    w.data[2][0] = m[1][0] - m[0][1];
    const float t = (0.0f + m[0][0] + m[1][1]) + m[2][2];
    // w has length 2 sin(angle) and t - 1 is 2 cos(angle), so atan2 recovers the angle up to pi.
    // For a quarter turn about z, w is (0, 0, 2) and t is 1, so k is pi/4 and a is (0, 0, pi/2).
    if (!(norm2(w) < 1e-16f)) {
        const float n = norm2(w);
        const float k = static_cast<float>(std::atan2(static_cast<double>(n), static_cast<double>(t - 1.0f)) / n);
        for (int i = 0; i < 3; ++i) a[i] = k * w.data[i][0];
    } else if (t > 0.0f) {
        // With w at zero the trace tells the two cases apart: it is 3 for no rotation and -1 for a
        // half turn.
        a[0] = a[1] = a[2] = 0.0f;
    } else {
        half_turn(m, a);
    }
    six_vector(d, a, out);
}

}  // namespace nq::la

using namespace nq::la;

// Averages each off-diagonal pair, so any symmetric part of R cancels, whereas skew_to_vec reads a
// single entry of each pair.
mat vec_vex(mat R) {
    mat v;
    vec(v, 3);
    v.data[0][0] = 0.5f * (R.data[2][1] - R.data[1][2]);
    v.data[1][0] = 0.5f * (R.data[0][2] - R.data[2][0]);
    v.data[2][0] = 0.5f * (R.data[1][0] - R.data[0][1]);
    return v;
}

mat vec_Tdiff(mat T1, mat T2) {
    mat out;
    tdiff(T1, T2, out);
    return out;
}

mat vec_angle_axis_diff(mat T1, mat T2) {
    mat out;
    angle_axis_diff(T1, T2, out);
    return out;
}

// Same steps as angle_axis_diff, but with a single-precision atan2 and a wider zero threshold of
// 1e-10, so the two can differ slightly, above all near zero and half turns.
mat utils_angle_axis_diff(mat T1, mat T2) {
    float m[3][3], d[3], a[3], w[3];
    for (int i = 0; i < 3; ++i) d[i] = T2.data[i][3] - T1.data[i][3];
    relative_rotation(T1, T2, m);
    w[0] = m[2][1] - m[1][2];
    w[1] = m[0][2] - m[2][0];
    w[2] = m[1][0] - m[0][1];
    const float t = (m[0][0] + m[1][1]) + m[2][2];
    if (!is_zero_vec_double(w, 3)) {
        const float n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        const float k = std::atan2(n, t - 1.0f) / n;
        for (int i = 0; i < 3; ++i) a[i] = k * w[i];
    } else if (t > 0.0f) {
        a[0] = a[1] = a[2] = 0.0f;
    } else {
        half_turn(m, a);
    }
    mat out;
    six_vector(d, a, out);
    return out;
}

// Tests column 0 only, over the row count, so a 1x6 row is judged by its first entry alone.
int utils_is_zero_vec(mat v) {
    if (v.rows <= 0) return 1;
    float column[kMax];
    const int n = span(v.rows);
    for (int i = 0; i < n; ++i) column[i] = v.data[i][0];
    return is_zero_vec_double(column, n) ? 1 : 0;
}
