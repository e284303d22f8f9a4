// Conversions between mat and the 4x4 / 7x7 kinematics matrices, blocks of
// homogeneous transforms and the plain-array helpers of the seven-joint solvers.
#include <algorithm>
#include <cstdint>

#include "kinematics/linalg/mat_ops.h"

namespace {

template <class Small>
void small_to_mat(const Small& m, int limit, mat& out) {
    // The counts are carried over as given, up to kMax, even when they exceed limit. Only the part
    // that the small type stores is copied, and the rest stays zero from init.
    nq::la::init(out, m.rows, m.cols);
    if (m.rows <= 0 || m.cols <= 0) return;
    const int rows = std::min<int>(m.rows, limit), cols = std::min<int>(m.cols, limit);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) out.data[r][c] = m.data[r][c];
}

// The header is clamped to what the small type can hold, so later 4x4 / 7x7
// arithmetic on the result never runs past its array.
template <class Small, int Limit>
Small mat_to_small(const mat& a) {
    Small m{};
    // The lower bound keeps the cast to int16_t in range. A 9x6 input becomes its top-left 4x4
    // block when Limit is 4, while a zero or negative count is kept and returned with all data
    // zero.
    m.rows = static_cast<int16_t>(std::clamp(a.rows, -32768, Limit));
    m.cols = static_cast<int16_t>(std::clamp(a.cols, -32768, Limit));
    if (m.rows <= 0 || m.cols <= 0) return m;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c) m.data[r][c] = a.data[r][c];
    return m;
}

}  // namespace

namespace nq::la {

void from_matrix(const Matrix& m, mat& out) { small_to_mat(m, 4, out); }

void rigid_inverse(const mat& t, mat& out) {
    const mat src = t;  // out may alias t
    // This clears out, so it has to follow the copy above. It also supplies the last row 0 0 0 1,
    // which the loop does not touch.
    eye(out, 4, 4);
    // Column i of the rotation becomes row i, and p gathers the same column times the translation.
    // For a quarter turn about z with translation (1, 0, 0), the second pass sums to -1, so the
    // inverse translation is (0, 1, 0).
    for (int i = 0; i < 3; ++i) {
        float p = 0.0f;
        for (int k = 0; k < 3; ++k) {
            out.data[i][k] = src.data[k][i];
            p += src.data[k][i] * src.data[k][3];
        }
        out.data[i][3] = -p;
    }
}

float trace(const mat& a) {
    float sum = 0.0f;
    // The shorter side bounds the sum, so a non-square matrix is accepted and an empty one gives
    // 0.
    for (int i = 0; i < span(a.rows < a.cols ? a.rows : a.cols); ++i) sum += a.data[i][i];
    return sum;
}

}  // namespace nq::la

using namespace nq::la;

mat matrix_to_mat(Matrix m) {
    mat out;
    from_matrix(m, out);
    return out;
}

mat matrix_more_to_mat(Matrix_dim7 m) {
    mat out;
    small_to_mat(m, 7, out);
    return out;
}

Matrix mat_to_matrix(mat a) { return mat_to_small<Matrix, 4>(a); }
Matrix_dim7 mat_to_matrix_more(mat a) { return mat_to_small<Matrix_dim7, 7>(a); }

// T's counts are not consulted: the top-left 3x3 block is read whatever they say.
mat mat_T2R(mat T) {
    mat r;
    init(r, 3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.data[i][j] = T.data[i][j];
    return r;
}

mat mat_T2p(mat T) {
    mat p;
    vec(p, 3);
    for (int i = 0; i < 3; ++i) p.data[i][0] = T.data[i][3];
    return p;
}

// The inverse [R^T, -R^T p; 0 0 0 1] of a rigid transform.
mat mat_homogen_trans_inv(mat T) {
    mat out;
    rigid_inverse(T, out);
    return out;
}

float mat_trace(mat a) { return trace(a); }

// Only column 0 changes, over v.rows entries; v is a copy, so the caller's vector is untouched.
mat vec_add_scalar(mat v, float s) {
    for (int i = 0; i < span(v.rows); ++i) v.data[i][0] += s;
    return v;
}

// An empty vector has norm 0 and therefore counts as zero.
int vec_is_zeros(mat v) { return norm2(v) < 1e-16f ? 1 : 0; }

void marr_m(const float* a, const float* b, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) return;
    // Working from copies lets out be a or b. Only twelve floats are read from each, since the
    // last row is taken as 0 0 0 1.
    float A[12], B[12];
    std::copy(a, a + 12, A);
    std::copy(b, b + 12, B);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[4 * i + j] = A[4 * i] * B[j] + A[4 * i + 1] * B[4 + j] + A[4 * i + 2] * B[8 + j];
        // The translation of b is rotated by a and then shifted by a's own translation.
        out[4 * i + 3] = A[4 * i] * B[3] + A[4 * i + 1] * B[7] + A[4 * i + 2] * B[11] + A[4 * i + 3];
    }
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}

void array_cross(const float* a, const float* b, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) return;
    // All six inputs are read before the first write, so out may be a or b.
    const float a0 = a[0], a1 = a[1], a2 = a[2], b0 = b[0], b1 = b[1], b2 = b[2];
    out[0] = a1 * b2 - a2 * b1;
    out[1] = a2 * b0 - a0 * b2;
    out[2] = a0 * b1 - a1 * b0;
}
