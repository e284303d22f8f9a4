// Products, transposes, sums, scalar multiples and the vector operations.
#include <cmath>

#include "kinematics/linalg/mat_ops.h"

namespace nq::la {
namespace {

// Element-wise result of a's counts; out may be a or b (each element is read
// before it is written), otherwise it starts cleared.
template <class Fn>
void elementwise(const mat& a, const mat* b, mat& out, Fn fn) {
    // Clearing is skipped when out is an operand, because it would wipe the values still to be
    // read.
    if (&out != &a && &out != b) init(out, a.rows, a.cols);
    // If out is a, this also rewrites the counts that the loops read. Capping does not alter what
    // span returns, so the bounds stay the same.
    out.rows = cap(a.rows);
    out.cols = cap(a.cols);
    for (int r = 0; r < span(a.rows); ++r)
        for (int c = 0; c < span(a.cols); ++c) out.data[r][c] = fn(a.data[r][c], b ? b->data[r][c] : 0.0f);
}

// Vector form: a copy of a whose first column (a.rows entries) is replaced.
template <class Fn>
void columnwise(const mat& a, const mat* b, mat& out, Fn fn) {
    // Three cases: in place when out is a, through a temporary when out is b, since copying a over
    // it would lose the second operand, and otherwise straight into a copy of a.
    if (&out != &a) {
        if (&out == b) {
            mat tmp;
            columnwise(a, b, tmp, fn);
            out = tmp;
            return;
        }
        out = a;
    }
    for (int i = 0; i < span(a.rows); ++i) out.data[i][0] = fn(a.data[i][0], b ? b->data[i][0] : 0.0f);
}

// A 1x6 header gives length 6 just as 6x1 does, but the callers still read the elements down
// column 0.
int vec_length(const mat& v) { return span(v.rows > v.cols ? v.rows : v.cols); }

}  // namespace

void mul(const mat& a, const mat& b, mat& out) {
    // This test has to come before init, which would clear an operand that shares storage with
    // out.
    if (&out == &a || &out == &b) {
        mat tmp;
        mul(a, b, tmp);
        out = tmp;
        return;
    }
    init(out, a.rows, b.cols);
    // init has already zeroed the data, so only the counts remain to be reset for the 0x0 result.
    if (a.cols != b.rows) {
        out.rows = out.cols = 0;
        return;
    }
    // The inner bound is clamped like the outer ones, so oversized counts cannot index past the
    // storage. With an inner count of 0, the result keeps its outer counts and holds zeros.
    const int n = span(a.rows), m = span(b.cols), inner = span(a.cols);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < inner; ++k) sum += a.data[i][k] * b.data[k][j];
            out.data[i][j] = sum;
        }
}

void transpose(const mat& a, mat& out) {
    if (&out == &a) {
        mat tmp;
        transpose(a, tmp);
        out = tmp;
        return;
    }
    init(out, a.cols, a.rows);
    for (int r = 0; r < span(a.rows); ++r)
        for (int c = 0; c < span(a.cols); ++c) out.data[c][r] = a.data[r][c];
}

void add(const mat& a, const mat& b, mat& out) {
    // The counts are compared before anything is written. On a mismatch out is cleared even if it
    // is one of the operands, so that operand is lost.
    if (a.rows != b.rows || a.cols != b.cols) return init(out, 0, 0);
    elementwise(a, &b, out, [](float x, float y) { return x + y; });
}

void sub(const mat& a, const mat& b, mat& out) {
    if (a.rows != b.rows || a.cols != b.cols) return init(out, 0, 0);
    elementwise(a, &b, out, [](float x, float y) { return x - y; });
}

void scale(float k, const mat& a, mat& out) {
    elementwise(a, nullptr, out, [k](float x, float) { return k * x; });
}

// Squares are summed in float, so very small entries can underflow to zero and very large ones
// overflow to infinity.
float norm2(const mat& v) {
    float sum = 0.0f;
    for (int i = 0; i < vec_length(v); ++i) sum += v.data[i][0] * v.data[i][0];
    return std::sqrt(sum);
}

// NaN entries fail the comparison and are passed over; an empty vector gives 0.
float norm_inf(const mat& v) {
    float best = 0.0f;
    for (int i = 0; i < vec_length(v); ++i)
        if (std::fabs(v.data[i][0]) > best) best = std::fabs(v.data[i][0]);
    return best;
}

// b is read over the length of a, whatever its own counts say.
float dot(const mat& a, const mat& b) {
    float sum = 0.0f;
    for (int i = 0; i < vec_length(a); ++i) sum += a.data[i][0] * b.data[i][0];
    return sum;
}

void vec_add(const mat& a, const mat& b, mat& out) {
    columnwise(a, &b, out, [](float x, float y) { return x + y; });
}

void vec_sub(const mat& a, const mat& b, mat& out) {
    columnwise(a, &b, out, [](float x, float y) { return x - y; });
}

void vec_scale(float k, const mat& v, mat& out) {
    columnwise(v, nullptr, out, [k](float x, float) { return k * x; });
}

}  // namespace nq::la

using namespace nq::la;

namespace {
// Adapts an output-parameter function to the by-value interface. fn has to fill out completely,
// because nothing is set here beforehand.
template <class Fn>
mat result_of(Fn fn) {
    mat out;
    fn(out);
    return out;
}
}  // namespace

mat mat_mult(mat A, mat B) {
    return result_of([&](mat& o) { mul(A, B, o); });
}
mat mat_T(mat A) {
    return result_of([&](mat& o) { transpose(A, o); });
}
mat mat_add(mat A, mat B) {
    return result_of([&](mat& o) { add(A, B, o); });
}
mat mat_sub(mat A, mat B) {
    return result_of([&](mat& o) { sub(A, B, o); });
}
mat mat_kM(float k, mat A) {
    return result_of([&](mat& o) { scale(k, A, o); });
}

float vec_norm2(mat v) { return norm2(v); }
float vec_normInf(mat v) { return norm_inf(v); }
float vec_dot(mat a, mat b) { return dot(a, b); }
mat vec_add(mat a, mat b) {
    return result_of([&](mat& o) { nq::la::vec_add(a, b, o); });
}
mat vec_sub(mat a, mat b) {
    return result_of([&](mat& o) { nq::la::vec_sub(a, b, o); });
}
// Only column 0 is negated; further columns of a would be carried over unchanged.
mat vec_minus(mat a) {
    return result_of([&](mat& o) { vec_scale(-1.0f, a, o); });
}
mat vec_kV(float k, mat v) {
    return result_of([&](mat& o) { vec_scale(k, v, o); });
}

// Reads the first three entries of column 0 from each operand without checking counts, and returns
// a 3x1 vector.
mat vec3x3_cross(mat a, mat b) {
    mat out;
    vec(out, 3);
    out.data[0][0] = a.data[1][0] * b.data[2][0] - a.data[2][0] * b.data[1][0];
    out.data[1][0] = a.data[2][0] * b.data[0][0] - a.data[0][0] * b.data[2][0];
    out.data[2][0] = a.data[0][0] * b.data[1][0] - a.data[1][0] * b.data[0][0];
    return out;
}

// The result S satisfies S u = v x u. For v = (1, 2, 3) its rows are (0, -3, 2), (3, 0, -1) and
// (-2, 1, 0), with the zero diagonal coming from init.
mat vec_to_skew(mat v) {
    const float x = v.data[0][0], y = v.data[1][0], z = v.data[2][0];
    mat s;
    init(s, 3, 3);
    s.data[0][1] = -z;
    s.data[0][2] = y;
    s.data[1][0] = z;
    s.data[1][2] = -x;
    s.data[2][0] = -y;
    s.data[2][1] = x;
    return s;
}

// Inverts vec_to_skew by reading the entry that holds each component with a plus sign. The
// mirrored entries are ignored, so S is assumed to be skew-symmetric.
mat skew_to_vec(mat S) {
    mat v;
    vec(v, 3);
    v.data[0][0] = S.data[2][1];
    v.data[1][0] = S.data[0][2];
    v.data[2][0] = S.data[1][0];
    return v;
}
