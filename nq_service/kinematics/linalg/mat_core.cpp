// Construction, element access, exchange, tests, extremes and printing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kinematics/linalg/mat_ops.h"

namespace nq::la {

void init(mat& out, int rows, int cols) {
    // The whole record is zeroed, including slots outside the block, and the counts must be set
    // afterwards because they are cleared with it.
    std::memset(&out, 0, sizeof out);
    out.rows = cap(rows);
    out.cols = cap(cols);
}

// A rectangular shape gets ones along its shorter side; a zero or negative count gets none.
void eye(mat& out, int rows, int cols) {
    init(out, rows, cols);
    const int n = span(rows < cols ? rows : cols);
    for (int k = 0; k < n; ++k) out.data[k][k] = 1.0f;
}

void vec(mat& out, int n) { init(out, n, 1); }

// An empty matrix gives 0, and NaN entries are skipped because the comparison fails for them.
float abs_max(const mat& a) {
    float best = 0.0f;
    for (int r = 0; r < span(a.rows); ++r)
        for (int c = 0; c < span(a.cols); ++c)
            if (std::fabs(a.data[r][c]) > best) best = std::fabs(a.data[r][c]);
    return best;
}

// Returns -1 for a non-square matrix, otherwise 1 or 0 for exact symmetry without tolerance. An
// empty square matrix counts as symmetric.
int is_hermitian(const mat& a) {
    if (a.rows != a.cols) return -1;
    const int n = span(a.rows);
    // The loops include the diagonal, where only a NaN can differ from itself, so a NaN anywhere
    // in the block gives 0.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!(a.data[i][j] == a.data[j][i])) return 0;
    return 1;
}

}  // namespace nq::la

using namespace nq::la;

mat mat_init(int rows, int cols) {
    mat m;
    init(m, rows, cols);
    return m;
}

mat mat_zeros(int rows, int cols) { return mat_init(rows, cols); }

mat mat_eye(int rows, int cols) {
    mat m;
    eye(m, rows, cols);
    return m;
}

mat vec_zeros(int n) { return mat_init(n, 1); }
mat vec_init(int n) { return mat_init(n, 1); }

// values is read row by row and must hold rows * cols floats. In a 2x3 matrix the second row
// starts at values[3].
void mat_set_value(mat* A, const float* values) {
    if (A == nullptr || values == nullptr || A->rows <= 0 || A->cols <= 0) return;
    const int rows = span(A->rows), cols = span(A->cols);
    // The stride is the stored column count and not the clamped one, so rows stay aligned with the
    // source even if the header is wider than the storage.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) A->data[r][c] = values[r * A->cols + c];
}

// i counts from 1, and an index outside the matrix yields a 0x0 result.
mat mat_get_Mrow_i(int i, mat A) {
    mat row;
    if (!in_block(i, A.rows)) {
        init(row, 0, 0);
        return row;
    }
    init(row, 1, A.cols);
    for (int c = 0; c < span(A.cols); ++c) row.data[0][c] = A.data[i - 1][c];
    return row;
}

// j counts from 1 as well; the column comes back as a vector with A's row count.
mat mat_get_Mcol_j(int j, mat A) {
    mat col;
    if (!in_block(j, A.cols)) {
        init(col, 0, 0);
        return col;
    }
    init(col, A.rows, 1);
    for (int r = 0; r < span(A.rows); ++r) col.data[r][0] = A.data[r][j - 1];
    return col;
}

// The setters may write past A's counts (within the storage), as callers
// fill a matrix before fixing its size.
void mat_set_Mrow_i(int i, mat* A, mat row) {
    // row.cols decides how many entries are written, and A's own counts are left as they are.
    if (A == nullptr || i < 1 || i > kMax) return;
    for (int c = 0; c < span(row.cols); ++c) A->data[i - 1][c] = row.data[0][c];
}

void mat_set_Mcol_j(int j, mat* A, mat col) {
    if (A == nullptr || j < 1 || j > kMax) return;
    for (int r = 0; r < span(col.rows); ++r) A->data[r][j - 1] = col.data[r][0];
}

// Indices count from 1. Unlike the setters, the exchange requires both to lie within A's counts
// and otherwise does nothing.
void swap_row(mat* A, int i, int j) {
    if (A == nullptr || !in_block(i, A->rows) || !in_block(j, A->rows)) return;
    for (int c = 0; c < span(A->cols); ++c) std::swap(A->data[i - 1][c], A->data[j - 1][c]);
}

void swap_col(mat* A, int i, int j) {
    if (A == nullptr || !in_block(i, A->cols) || !in_block(j, A->cols)) return;
    for (int r = 0; r < span(A->rows); ++r) std::swap(A->data[r][i - 1], A->data[r][j - 1]);
}

int mat_is_hermitian(mat A) { return is_hermitian(A); }

// Counts and the block compared bit for bit (so -0 differs from +0); slots
// outside the block are not part of the matrix and may be uninitialised in a
// caller's record, so they are not read.
int mat_is_equal(mat A, mat B) {
    // The stored counts are compared unclamped, so a 0x3 and a 0x4 matrix differ although neither
    // holds an element.
    if (A.rows != B.rows || A.cols != B.cols) return 0;
    const int rows = span(A.rows), cols = span(A.cols);
    for (int r = 0; r < rows; ++r)
        if (std::memcmp(A.data[r], B.data[r], sizeof(float) * static_cast<size_t>(cols)) != 0) return 0;
    return 1;
}

float mat_find_abs_max(mat A) { return abs_max(A); }

float mat_find_abs_min(mat A) {
    // This starting value is also the result for an empty matrix.
    float best = 1e10f;
    for (int r = 0; r < span(A.rows); ++r)
        for (int c = 0; c < span(A.cols); ++c)
            if (std::fabs(A.data[r][c]) < best) best = std::fabs(A.data[r][c]);
    return best;
}

void mat_print(mat A) {
    std::printf("Mat = \n");
    for (int r = 0; r < span(A.rows); ++r) {
        std::printf("\t");
        for (int c = 0; c < span(A.cols); ++c) std::printf("%lf,\t", static_cast<double>(A.data[r][c]));
        std::printf("\n");
    }
}
