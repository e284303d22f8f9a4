// Singular value decomposition, pseudo-inverses and the condition number.
#include <cmath>
#include <limits>

#include "kinematics/linalg/mat_ops.h"

namespace nq::la {
namespace {

constexpr int kEigIterations = 1000;

void column(const mat& a, int j, mat& out) {
    vec(out, a.rows);
    for (int r = 0; r < span(a.rows); ++r) out.data[r][0] = a.data[r][j];
}

}  // namespace

void svd(const mat& a, mat& u_out, mat& s_out, mat& v_out) {
    const int m = span(a.rows), n = span(a.cols);
    mat at, gram_cols, gram_rows, lambda, mu, u, v, s;
    transpose(a, at);
    mul(at, a, gram_cols);
    mul(a, at, gram_rows);
    // Defaults for an input the eigen solver refuses (one holding NaN).
    init(lambda, 0, 0);
    init(mu, 0, 0);
    eye(u, m, m);
    eye(v, n, n);
    hermitian_eig(kEigIterations, 1e-16f, gram_rows, lambda, u);
    hermitian_eig(kEigIterations, 1e-16f, gram_cols, mu, v);

    init(s, m, n);
    const int k = lambda.rows < mu.rows ? lambda.rows : mu.rows;
    for (int i = 0; i < k; ++i) s.data[i][i] = std::sqrt(std::fabs(lambda.data[i][0]));

    // U and V come from separate eigenproblems: flip a column of U whose
    // sign disagrees with A v = s u.
    mat vj, uj, av, residual;
    for (int j = 0; j < k; ++j) {
        column(v, j, vj);
        column(u, j, uj);
        mul(a, vj, av);
        vec_scale(s.data[j][j], uj, residual);
        sub(av, residual, residual);
        if (static_cast<double>(norm2(residual)) > 1e-5)
            for (int r = 0; r < m; ++r) u.data[r][j] = -u.data[r][j];
    }
    u_out = u;
    s_out = s;
    v_out = v;
}

}  // namespace nq::la

using namespace nq::la;

void mat_svd(mat* U, mat* S, mat* V, mat A) {
    mat u, s, v;
    svd(A, u, s, v);
    if (U) *U = u;
    if (S) *S = s;
    if (V) *V = v;
}

mat mat_pinv_svd(mat A) {
    const int m = span(A.rows), n = span(A.cols);
    mat u, s, v, s_plus, ut, vs, out;
    svd(A, u, s, v);
    init(s_plus, n, m);
    for (int i = 0; i < (m < n ? m : n); ++i)
        if (std::fabs(static_cast<double>(s.data[i][i])) > 1e-5) s_plus.data[i][i] = 1.0f / s.data[i][i];
    mul(v, s_plus, vs);
    transpose(u, ut);
    mul(vs, ut, out);
    return out;
}

mat mat_pinv(mat A) {
    mat at, gram, inv, out;
    transpose(A, at);
    if (A.rows < A.cols) {
        mul(A, at, gram);
        if (inverse(gram, inv) == 1) {
            mul(at, inv, out);
            return out;
        }
    } else if (A.rows == A.cols) {
        if (inverse(A, out) == 1) return out;
    } else {
        mul(at, A, gram);
        if (inverse(gram, inv) == 1) {
            mul(inv, at, out);
            return out;
        }
    }
    init(out, 0, 0);
    return out;
}

// NaN for a matrix without rows or columns: it has no condition number.
float mat_cond(mat A) {
    const int k = span(A.rows < A.cols ? A.rows : A.cols);
    mat at, gram, e;
    transpose(A, at);
    mul(at, A, gram);
    if (k < 1 || eig(kEigIterations, 1e-10f, gram, e) != 1 || e.rows < k)
        return std::numeric_limits<float>::quiet_NaN();
    return std::sqrt(e.data[0][0] / e.data[k - 1][0]);
}
