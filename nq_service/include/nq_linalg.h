// General dense matrices of at most 20x20 floats: construction, access,
// arithmetic, vector operations, decompositions, conversions to and from the
// 4x4 / 7x7 kinematics matrices and pose differences.
//
// Every matrix is passed and returned by value; nothing is allocated.
// Row and column access takes 1-based indices. Counts above 20 are clamped to
// the storage; indices outside the block leave the matrix alone.
#ifndef NQ_LINALG_H
#define NQ_LINALG_H

#include "nq_types.h"

#define NQ_MAT_MAX 20

typedef struct {
    int rows;
    int cols;
    float data[NQ_MAT_MAX][NQ_MAT_MAX];
} mat;

#ifdef __cplusplus
static_assert(sizeof(mat) == 1608, "mat layout");
#endif

// Construction
NQ_API mat mat_init(int rows, int cols);
NQ_API mat mat_zeros(int rows, int cols);
NQ_API mat mat_eye(int rows, int cols);
NQ_API mat vec_zeros(int n);
NQ_API mat vec_init(int n);
NQ_API void mat_set_value(mat* A, const float* values);

// Access and exchange (1-based)
NQ_API mat mat_get_Mrow_i(int i, mat A);
NQ_API mat mat_get_Mcol_j(int j, mat A);
NQ_API void mat_set_Mrow_i(int i, mat* A, mat row);
NQ_API void mat_set_Mcol_j(int j, mat* A, mat col);
NQ_API void swap_row(mat* A, int i, int j);
NQ_API void swap_col(mat* A, int i, int j);

// Tests and extremes
NQ_API int mat_is_hermitian(mat A);
NQ_API int mat_is_equal(mat A, mat B);
NQ_API float mat_find_abs_max(mat A);
NQ_API float mat_find_abs_min(mat A);

// Arithmetic: incompatible counts give a 0x0 result
NQ_API mat mat_mult(mat A, mat B);
NQ_API mat mat_T(mat A);
NQ_API mat mat_add(mat A, mat B);
NQ_API mat mat_sub(mat A, mat B);
NQ_API mat mat_kM(float k, mat A);

// Column vectors
NQ_API float vec_norm2(mat v);
NQ_API float vec_normInf(mat v);
NQ_API float vec_dot(mat a, mat b);
NQ_API mat vec_add(mat a, mat b);
NQ_API mat vec_sub(mat a, mat b);
NQ_API mat vec_minus(mat a);
NQ_API mat vec_kV(float k, mat v);
NQ_API mat vec3x3_cross(mat a, mat b);
NQ_API mat vec_to_skew(mat v);
NQ_API mat skew_to_vec(mat S);

// Utility
NQ_API void merge_sort(int descending, float* values, int n);
NQ_API void mat_print(mat A);

// Decompositions and derived quantities
NQ_API mat mat_diag(mat A);
NQ_API void mat_qr(mat* Q, mat* R, mat A);
NQ_API int mat_eig(int max_iter, mat* values, float tol, mat A);
NQ_API int mat_hermitian_eig(int max_iter, mat* values, mat* vectors, float tol, mat A);
NQ_API void mat_svd(mat* U, mat* S, mat* V, mat A);
NQ_API int mat_inv(mat* out, mat A);
NQ_API mat mat_pinv_svd(mat A);
NQ_API mat mat_pinv(mat A);
NQ_API float mat_cond(mat A);
NQ_API float mat_det(mat A);
NQ_API int mat_rank(int transpose, float tol, mat A);
NQ_API int mat_lu(mat* L, mat* U, float tol, mat A);

// Conversions and pose differences
NQ_API mat matrix_to_mat(Matrix m);
NQ_API mat matrix_more_to_mat(Matrix_dim7 m);
NQ_API Matrix mat_to_matrix(mat a);
NQ_API Matrix_dim7 mat_to_matrix_more(mat a);
NQ_API mat mat_T2R(mat T);
NQ_API mat mat_T2p(mat T);
NQ_API mat mat_homogen_trans_inv(mat T);
NQ_API float mat_trace(mat a);
NQ_API mat vec_add_scalar(mat v, float s);
NQ_API int vec_is_zeros(mat v);
NQ_API mat vec_vex(mat R);
NQ_API mat vec_Tdiff(mat T1, mat T2);
NQ_API mat vec_angle_axis_diff(mat T1, mat T2);
NQ_API mat utils_angle_axis_diff(mat T1, mat T2);
NQ_API int utils_is_zero_vec(mat v);
NQ_API void marr_m(const float* a, const float* b, float* out);
NQ_API void array_cross(const float* a, const float* b, float* out);

#endif  // NQ_LINALG_H
