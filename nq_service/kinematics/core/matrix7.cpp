// 7x7 matrix operations used by the seven-joint arithmetic.
#include "kinematics/core/small_matrix.h"
#include "nq_kinematics.h"

Matrix_dim7 unit_matrix_dim7(int16_t n) { return nq::identity_of<Matrix_dim7>(n); }
Matrix_dim7 matrix_t_dim7(Matrix_dim7 a) { return nq::transpose_of(a); }
Matrix_dim7 matrix_m_dim7(Matrix_dim7 a, Matrix_dim7 b) { return nq::product_of(a, b); }
Matrix_dim7 matrix_a_dim7(Matrix_dim7 a, Matrix_dim7 b, int op) { return nq::sum_of(a, b, op); }
Matrix_dim7 matrix_m_num_dim7(Matrix_dim7 a, float s) { return nq::scaled_of(a, s); }
Matrix_dim7 matrix_inv_dim7(Matrix_dim7 a) { return nq::inverse_of(a); }

// Inverse of [1 0 0; l T u; 0 0 1] where T (rows and columns 1..5) is
// tridiagonal, l sits at (1, 0) and u at (5, 6). The inverse is
// [1 0 0; -T^-1 l, T^-1, -T^-1 u; 0 0 1]; T^-1 comes from the cofactors of a
// tridiagonal matrix (leading minors theta, trailing minors phi).
Matrix_dim7 simp_matrix_inv77(Matrix_dim7 m) {
    float diag[7], up[7], low[7];  // indices 1..5
    for (int i = 1; i <= 5; ++i) {
        diag[i] = m.data[i][i];
        up[i] = m.data[i][i + 1];
        low[i] = m.data[i][i - 1];
    }
    float theta[7], phi[8];
    theta[0] = 1.0f;
    theta[1] = diag[1];
    for (int k = 2; k <= 5; ++k) theta[k] = diag[k] * theta[k - 1] - low[k] * up[k - 1] * theta[k - 2];
    phi[6] = 1.0f;
    phi[5] = diag[5];
    for (int k = 4; k >= 1; --k) phi[k] = diag[k] * phi[k + 1] - up[k] * low[k + 1] * phi[k + 2];
    const float rdet = 1.0f / theta[5];

    auto cofactor = [&](int i, int j) {
        if (i == j) return theta[i - 1] * phi[i + 1];
        float chain = 1.0f;
        if (i < j) {
            for (int k = i; k < j; ++k) chain *= up[k];
            chain *= theta[i - 1] * phi[j + 1];
        } else {
            for (int k = j + 1; k <= i; ++k) chain *= low[k];
            chain *= theta[j - 1] * phi[i + 1];
        }
        return ((i + j) % 2 == 0) ? chain : -chain;
    };

    Matrix_dim7 r = nq::identity_of<Matrix_dim7>(7);
    for (int i = 1; i <= 5; ++i) {
        r.data[i][i] = 0.0f;
        for (int j = 1; j <= 5; ++j) r.data[i][j] = cofactor(i, j) * rdet;
        r.data[i][0] = -(cofactor(i, 1) * low[1]) * rdet;
        r.data[i][6] = -(cofactor(i, 5) * up[5]) * rdet;
    }
    return r;
}
