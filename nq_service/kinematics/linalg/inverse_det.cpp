// Inverse by Gauss-Jordan elimination, determinant, rank and LU factorisation.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "kinematics/linalg/mat_ops.h"

namespace nq::la {
namespace {

// Laplace expansion costs n! terms; above this size a zero pivot is
// handled by row exchanges instead so a large matrix cannot stall a caller.
constexpr int kCofactorMaxSize = 6;

// Expands along the first row and recurses on minors one size smaller, down to the closed forms
// for sizes 1 and 2.
float det_cofactor(const mat& a) {
    if (a.rows != a.cols || a.rows < 1) return 0.0f;
    const int n = span(a.rows);
    if (n == 1) return a.data[0][0];
    if (n == 2) return a.data[0][0] * a.data[1][1] - a.data[0][1] * a.data[1][0];
    float sum = 0.0f;
    mat minor;
    init(minor, n - 1, n - 1);
    for (int j = 0; j < n; ++j) {
        for (int r = 1; r < n; ++r)
            for (int c = 0, mc = 0; c < n; ++c)
                if (c != j) minor.data[r - 1][mc++] = a.data[r][c];
        // Signs alternate from plus at column 0. Each product is formed in double, but the running
        // sum is rounded back to float after every term.
        const double term =
            ((j % 2) ? -1.0 : 1.0) * static_cast<double>(a.data[0][j]) * static_cast<double>(det_cofactor(minor));
        sum = static_cast<float>(sum + term);
    }
    return sum;
}

// Gaussian elimination with the largest entry of each column as pivot. The input must be square,
// since only its row count is read. Each row exchange flips the sign of the determinant, which the
// final product starts from.
float det_pivoted(mat w) {
    const int n = span(w.rows);
    float sign = 1.0f;
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(w.data[i][k]) > std::fabs(w.data[p][k])) p = i;
        // The largest candidate is zero, so the whole remaining column is zero and so is the
        // determinant.
        if (w.data[p][k] == 0.0f) return 0.0f;
        if (p != k) {
            std::swap(w.data[p], w.data[k]);
            sign = -sign;
        }
        for (int i = k + 1; i < n; ++i) {
            const float f = w.data[i][k] / w.data[k][k];
            for (int c = k + 1; c < n; ++c) w.data[i][c] -= f * w.data[k][c];
            w.data[i][k] = 0.0f;
        }
    }
    float product = sign;
    for (int k = 0; k < n; ++k) product *= w.data[k][k];
    return product;
}

void swap_rows(mat& w, int a, int b, int n) {
    for (int c = 0; c < n; ++c) std::swap(w.data[a][c], w.data[b][c]);
}

void swap_cols(mat& w, int a, int b, int n) {
    for (int r = 0; r < n; ++r) std::swap(w.data[r][a], w.data[r][b]);
}

}  // namespace

// In-place Gauss-Jordan with full pivoting: w is turned step by step into the inverse of the
// permuted matrix, then the exchanges are undone. For [0 2; 4 0] the pivot 4 swaps the rows to [4
// 0; 0 2], elimination gives [0.25 0; 0 0.5], and swapping the columns back gives [0 0.25; 0.5 0].
int inverse(const mat& a, mat& out) {
    if (a.rows != a.cols) return 0;
    const int n = span(a.rows);
    if (n <= 0) {
        out = a;
        return 1;
    }
    mat w = a;
    int prow[kMax], pcol[kMax];
    float s[kMax], c[kMax];
    for (int k = 0; k < n; ++k) {
        int p = k, q = k;
        // If the remaining block is all zero, piv stays 0 and the division below yields a value
        // that the finiteness test rejects.
        float piv = 0.0f, best = 0.0f;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(w.data[i][j]) > best) {
                    best = std::fabs(w.data[i][j]);
                    p = i;
                    q = j;
                    piv = w.data[i][j];
                }
        if (p != k) swap_rows(w, p, k, n);
        if (q != k) swap_cols(w, q, k, n);
        prow[k] = p;
        pcol[k] = q;
        // The pivot column and row are saved in s and c and cleared in w, because the update below
        // adds s[i] * c[j] to every entry, theirs included. piv was copied earlier, as
        // w.data[k][k] is cleared here too.
        for (int j = 0; j < n; ++j) {
            s[j] = j == k ? 1.0f : w.data[j][k];
            c[j] = j == k ? 1.0f / piv : -w.data[k][j] / piv;
            // No tolerance is applied to the pivot: a matrix is reported singular only when a
            // scaled entry is NaN or infinite.
            if (std::isnan(c[j]) || std::fabs(c[j]) > FLT_MAX) return -1;
            w.data[k][j] = 0.0f;
            w.data[j][k] = 0.0f;
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) w.data[i][j] += s[i] * c[j];
    }
    // A row exchange in the matrix corresponds to a column exchange in its inverse, and the
    // reverse. They must be undone last first, since later exchanges acted on the result of
    // earlier ones.
    for (int p = n - 1; p >= 0; --p) {
        if (prow[p] != p) swap_cols(w, prow[p], p, n);
        if (pcol[p] != p) swap_rows(w, pcol[p], p, n);
    }
    out = w;
    return 1;
}

// Eliminates without exchanges as long as the pivots are nonzero. A non-square input prints a
// message and returns infinity, while an empty square one returns 1.
float det(const mat& a) {
    if (a.rows != a.cols) {
        std::fputs("A is not a square matrix.", stderr);
        return std::numeric_limits<float>::infinity();
    }
    const int n = span(a.rows);
    if (n < 1) return 1.0f;
    if (n == 1) return a.data[0][0];
    mat w = a;
    for (int k = 0; k < n - 1; ++k) {
        // The partly reduced w can be handed on in place of a, because the row subtractions made
        // so far leave the determinant unchanged.
        if (w.data[k][k] == 0.0f) return n <= kCofactorMaxSize ? det_cofactor(w) : det_pivoted(w);
        for (int i = k + 1; i < n; ++i) {
            const float f = w.data[i][k] / w.data[k][k];
            for (int c = k + 1; c < n; ++c) w.data[i][c] -= f * w.data[k][c];
            w.data[i][k] = 0.0f;
        }
    }
    float product = 1.0f;
    for (int k = 0; k < n; ++k) product *= w.data[k][k];
    return product;
}

}  // namespace nq::la

using namespace nq::la;

int mat_inv(mat* out, mat A) {
    // The separate result keeps *out unchanged on failure, and a null out still yields the status.
    mat result;
    const int status = inverse(A, result);
    if (status == 1 && out) *out = result;
    return status;
}

float mat_det(mat A) { return det(A); }

int mat_rank(int transpose_first, float tol, mat A) {
    mat w;
    if (transpose_first == 1)
        transpose(A, w);
    else
        w = A;
    const int m = span(w.rows), n = span(w.cols);
    int k = 0;
    while (k < (m < n ? m : n)) {
        int p = k;
        for (int i = k + 1; i < m; ++i)
            if (std::fabs(w.data[i][k]) > std::fabs(w.data[p][k])) p = i;
        // Written as a negation so that a NaN pivot also ends the count.
        if (!(std::fabs(w.data[p][k]) > tol)) break;
        swap_rows(w, k, p, n);
        for (int i = k + 1; i < m; ++i) {
            const float f = w.data[i][k] / w.data[k][k];
            for (int c = 0; c < n; ++c) w.data[i][c] -= f * w.data[k][c];
        }
        ++k;
    }
    return k;
}

// Factors A into L times U without row exchanges, so the pivots used as divisors must be nonzero.
// For [2 1; 4 5] the multiplier is 2, giving L = [1 0; 2 1] and U = [2 1; 0 3].
int mat_lu(mat* L, mat* U, float tol, mat A) {
    const int m = span(A.rows), n = span(A.cols);
    mat l, u = A;
    eye(l, A.rows, A.rows);
    for (int k = 0; k + 1 < n && k < m; ++k)
        for (int i = k + 1; i < m; ++i) {
            l.data[i][k] = u.data[i][k] / u.data[k][k];
            for (int c = k; c < n; ++c) u.data[i][c] -= l.data[i][k] * u.data[k][c];
        }
    if (L) *L = l;
    if (U) *U = u;
    // No last pivot in an empty matrix.
    if (m < 1 || n < 1) return 0;
    // The result is 1 when the bottom-right entry of U has magnitude of at least tol. L and U are
    // delivered in either case.
    return tol <= std::fabs(u.data[m - 1][n - 1]) ? 1 : 0;
}
