// Diagonal extraction, Householder QR and eigenvalues by unshifted QR iteration.
#include <cmath>

#include "kinematics/linalg/mat_ops.h"

namespace nq::la {
namespace {

// The diagonal of a square factor as an n x 1 column (0 x 0 when empty);
// unlike diag() a 1x1 matrix yields its single entry, so 1x1 eigenproblems
// have an eigenvalue.
void diagonal_column(const mat& r, mat& out) {
    const int n = span(r.rows < r.cols ? r.rows : r.cols);
    if (n == 0) return init(out, 0, 0);
    vec(out, n);
    for (int i = 0; i < n; ++i) out.data[i][0] = r.data[i][i];
}

float off_diagonal_abs_max(const mat& r) {
    float best = 0.0f;
    for (int i = 0; i < span(r.rows); ++i)
        for (int j = 0; j < span(r.cols); ++j)
            if (i != j && std::fabs(r.data[i][j]) > best) best = std::fabs(r.data[i][j]);
    return best;
}

// Runs the QR iteration on a square a. Leaves the last R in r and, when
// vectors is given, the accumulated product of the Q factors in it. With
// max_iter < 1 no factorisation runs and r is a itself.
void qr_iterate(int max_iter, float tol, const mat& a, mat& r, mat* vectors) {
    mat b = a, q;
    r = a;
    if (vectors) eye(*vectors, a.rows, a.cols);
    for (int it = 0; it < max_iter; ++it) {
        qr(b, q, r);
        mul(r, q, b);
        if (vectors) mul(*vectors, q, *vectors);
        if (off_diagonal_abs_max(r) < tol) break;
    }
}

}  // namespace

void diag(const mat& a, mat& out) {
    const int m = a.rows, n = a.cols;
    const int d = span(m > n ? m : n);
    const mat src = a;  // out may alias a
    if (m == 1 && n > 1) {
        init(out, d, d);
        for (int i = 0; i < d; ++i) out.data[i][i] = src.data[0][i];
    } else if (m > 1 && n == 1) {
        init(out, d, d);
        for (int i = 0; i < d; ++i) out.data[i][i] = src.data[i][0];
    } else if (m > 1 && n > 1) {
        diagonal_column(src, out);
    } else {
        init(out, 0, 0);
    }
}

void qr(const mat& a, mat& q_out, mat& r_out) {
    const int m = span(a.rows), steps = span(a.rows < a.cols ? a.rows : a.cols);
    mat r = a, q, x, v, vt, p, h;
    eye(q, a.rows, a.rows);
    for (int k = 0; k < steps; ++k) {
        vec(x, m - k);
        bool all_zero = true;
        for (int i = 0; i < m - k; ++i) {
            x.data[i][0] = r.data[k + i][k];
            all_zero = all_zero && x.data[i][0] == 0.0f;
        }
        if (all_zero) continue;
        const float s = x.data[0][0] < 0.0f ? -1.0f : 1.0f;
        x.data[0][0] += s * norm2(x);
        vec_scale(1.0f / norm2(x), x, v);
        transpose(v, vt);
        mul(v, vt, p);
        scale(2.0f, p, p);
        eye(h, a.rows, a.rows);
        for (int i = 0; i < m - k; ++i)
            for (int j = 0; j < m - k; ++j) h.data[k + i][k + j] -= p.data[i][j];
        mul(h, r, r);
        mul(q, h, q);
    }
    q_out = q;
    r_out = r;
}

int eig(int max_iter, float tol, const mat& a, mat& values) {
    if (a.rows != a.cols) return 0;
    mat r;
    qr_iterate(max_iter, tol, a, r, nullptr);
    diagonal_column(r, values);
    for (int i = 0; i < span(values.rows); ++i) values.data[i][0] = std::fabs(values.data[i][0]);
    return 1;
}

int hermitian_eig(int max_iter, float tol, const mat& a, mat& values, mat& vectors) {
    if (is_hermitian(a) != 1) return -1;
    mat r, w, lambda, shifted, ident;
    qr_iterate(max_iter, tol, a, r, &w);
    diagonal_column(r, lambda);
    // R's diagonal carries the eigenvalues up to sign: keep the sign that
    // makes A - lambda*I singular.
    eye(ident, a.rows, a.cols);
    for (int i = 0; i < span(lambda.rows); ++i) {
        scale(lambda.data[i][0], ident, shifted);
        sub(a, shifted, shifted);
        if (std::fabs(det(shifted)) > 1e-16f) lambda.data[i][0] = -lambda.data[i][0];
    }
    values = lambda;
    vectors = w;
    return 0;
}

}  // namespace nq::la

using namespace nq::la;

mat mat_diag(mat A) {
    mat out;
    diag(A, out);
    return out;
}

void mat_qr(mat* Q, mat* R, mat A) {
    mat q, r;
    qr(A, q, r);
    if (Q) *Q = q;
    if (R) *R = r;
}

int mat_eig(int max_iter, mat* values, float tol, mat A) {
    mat v;
    const int status = eig(max_iter, tol, A, v);
    if (status == 1 && values) *values = v;
    return status;
}

int mat_hermitian_eig(int max_iter, mat* values, mat* vectors, float tol, mat A) {
    mat v, w;
    const int status = hermitian_eig(max_iter, tol, A, v, w);
    if (status == 0) {
        if (values) *values = v;
        if (vectors) *vectors = w;
    }
    return status;
}
